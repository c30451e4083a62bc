// Placeholder until the module's own work lands: no start-up or shut-down work yet.
#include "lib/modules.h"

namespace tav {
void frmBase_Start() {}
void frmBase_Stop() {}
}  // namespace tav
