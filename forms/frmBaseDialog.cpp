// Placeholder until the module's own work lands: no start-up or shut-down work yet.
#include "lib/modules.h"

namespace tav {
void frmBaseDialog_Start() {}
void frmBaseDialog_Stop() {}
}  // namespace tav
