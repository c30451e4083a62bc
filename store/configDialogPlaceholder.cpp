// Stands in for the settings form until it exists: every prompt counts as cancelled.
#include "store/configDialog.h"

namespace tav {

bool RunConfigPropertiesDialog(std::uintptr_t, int, const DBRecordTexts&) { return false; }

}  // namespace tav
