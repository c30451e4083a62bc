// What the library needs of the operating system, behind one portable interface: window
// handles as integers, screen metrics, the system's message font, the ANSI code page's lead
// bytes, driver-interface libraries, the random source, and the window layer that shows
// forms for real.
//
// Contract in short:
//  - On Windows these are the Win32 calls (platform/win32/system.cpp; the driver call sits
//    beside the structured-exception guard in platform/win32/sehGuard.cpp). Natively
//    (platform/posix/system.cpp) there is no window system: every window query fails, no
//    font is found, no library loads, and forms are shown only through a modal runner that
//    a test installs.
//  - IsLeadByte is the one lead-byte rule of the library: the system's ANSI code page on
//    Windows, GBK (the code page of the library's own texts) natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/form.h"

namespace tav {

// Fills buffer with count bytes, each uniform over 0..255, from the system's own generator;
// never seeded by the library.
void OsRandomBytes(void* buffer, std::size_t count);

}  // namespace tav

namespace tav::os {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

bool IsWindow(std::uintptr_t window);
// The window's rectangle in screen coordinates; false for 0 or a handle that is no window.
bool GetWindowRect(std::uintptr_t window, Rect& rect);
// The desktop work area of the primary monitor; false when the system does not say.
bool GetWorkArea(Rect& rect);
// (0, 0, width, height) of the primary screen.
Rect PrimaryScreen();
void SetForegroundWindow(std::uintptr_t window);

// The screen's pixels per inch, which the forms' 96-per-inch layouts are scaled to.
int ScreenPixelsPerInch();
// What the frame and caption of a form with its BorderStyle and BorderIcons add to its
// client area.
struct Extent {
  int cx = 0, cy = 0;
};
Extent FormFrameExtent(const TCustomForm& form);

// The system's message font. On success `handle` is a font made from it, which the caller
// owns and gives back with DeleteFont.
bool QueryMessageFont(TFont& font, std::uintptr_t& handle);
void DeleteFont(std::uintptr_t handle);

// True when c starts a double-byte character (see the contract above).
bool IsLeadByte(unsigned char c);

// How a driver-interface library's ShowProperties call went.
enum class DriverCall {
  NotLoaded,  // the library did not load
  NoEntry,    // it has no ShowProperties
  Called,     // ShowProperties returned
  Faulted,    // ShowProperties raised a structured exception, which was caught
};
// Loads the library by the name as given, calls its ShowProperties(owner) and always frees
// it again.
DriverCall CallDriverShowProperties(const std::string& library, std::uintptr_t owner);

// Installs the modal runner and the file dialog runner that show real windows (once;
// later calls do nothing). Natively nothing is installed.
void InstallWindowLayer();

}  // namespace tav::os
