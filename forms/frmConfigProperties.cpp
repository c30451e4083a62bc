// Placeholder until the module's own work lands: no start-up or shut-down work yet.
#include "lib/modules.h"

namespace tav {
void frmConfigProperties_Start() {}
void frmConfigProperties_Stop() {}
}  // namespace tav
