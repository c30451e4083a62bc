// No window system natively: windows never exist, fonts are not found, libraries do not
// load, and forms are shown only through a modal runner that a test installs.
#include "platform/system.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace tav {

void OsRandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    const ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace tav

namespace tav::os {

bool IsWindow(std::uintptr_t) { return false; }
bool GetWindowRect(std::uintptr_t, Rect&) { return false; }
bool GetWorkArea(Rect&) { return false; }
Rect PrimaryScreen() { return {}; }
void SetForegroundWindow(std::uintptr_t) {}

int ScreenPixelsPerInch() { return 96; }

// The classic dialog frame: 3 pixels on each side and a 19-pixel caption.
Extent FormFrameExtent(const TCustomForm&) { return {6, 25}; }

bool QueryMessageFont(TFont&, std::uintptr_t&) { return false; }
void DeleteFont(std::uintptr_t) {}

// GBK, the code page of the library's own texts.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

DriverCall CallDriverShowProperties(const std::string&, std::uintptr_t) { return DriverCall::NotLoaded; }

void InstallWindowLayer() {}

}  // namespace tav::os
