// Placeholder until the module's own work lands: no start-up or shut-down work yet.
#include "lib/modules.h"

namespace tav {
void unitTranslate_Start() {}
void unitTranslate_Stop() {}
}  // namespace tav
