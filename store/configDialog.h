// The one place where the store hands over to the settings form.
#pragma once

#include <cstdint>

#include "store/unitKeyFile.h"

namespace tav {

// Shows the settings form modally over parentWnd (0 for none) with page `page` in front (0:
// database, 1: driver interfaces), filled from `record1`, the plain values of record 1 as
// the dialog starts (kind, server, database, login, password), and from slots 1 to 7 of
// ConfigImage. When the user confirms, it writes record 1 and slots 1 to 7 into ConfigImage
// and returns true; the caller then saves the file. Any other close returns false and leaves
// ConfigImage alone. Errors are thrown to the caller.
bool RunConfigPropertiesDialog(std::uintptr_t parentWnd, int page, const DBRecordTexts& record1);

}  // namespace tav
