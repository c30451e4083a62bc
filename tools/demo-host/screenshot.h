// Pictures of windows as the screen shows them, saved as 24-bit BMP files (scripts/demo.sh
// turns them into PNG).
#pragma once

#include <windows.h>

#include <string>

namespace demo {

// The window's outer rectangle as it is on the screen; false when it could not be saved.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace demo
