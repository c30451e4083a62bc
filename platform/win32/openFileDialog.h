// TOpenDialog as the system's common open-file dialog.
#pragma once

#include "platform/fileDialogs.h"

namespace tav::win32 {

// GetOpenFileNameA for the dialog, owned by the dialog's form when that is shown; the file
// dialog runner of the window layer.
bool RunOpenFileDialog(TOpenDialog& dialog);

}  // namespace tav::win32
