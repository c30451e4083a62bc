// The operating system's side of the library on Windows: the Win32 calls behind
// platform/system.h.
#include "platform/system.h"

#include <windows.h>

#include <stdexcept>

#include "platform/win32/formWindow.h"
#include "platform/win32/openFileDialog.h"
#include "platform/win32/windowLayer.h"

// RtlGenRandom is exported by advapi32 under this name; it is the system's own generator
// and needs no provider handle, so nothing has to be opened at load or closed at unload.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace tav {

void OsRandomBytes(void* buffer, std::size_t count) {
  if (count > 0 && !SystemFunction036(buffer, static_cast<ULONG>(count)))
    throw std::runtime_error("system random source failed");
}

}  // namespace tav

namespace tav::os {
namespace {

HWND AsWindow(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// The message font's structure up to and including lfMessageFont: 340 bytes in its ANSI
// form, accepted by every system that knows the later member too.
constexpr UINT kMetricsSize = 340;
static_assert(offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA) == kMetricsSize);

}  // namespace

bool IsWindow(std::uintptr_t window) { return window && ::IsWindow(AsWindow(window)); }

bool GetWindowRect(std::uintptr_t window, Rect& rect) {
  RECT r;
  if (!::GetWindowRect(AsWindow(window), &r)) return false;
  rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

bool GetWorkArea(Rect& rect) {
  RECT r;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return false;
  rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

Rect PrimaryScreen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void SetForegroundWindow(std::uintptr_t window) { ::SetForegroundWindow(AsWindow(window)); }

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return ppi > 0 ? ppi : 96;
}

Extent FormFrameExtent(const TCustomForm& form) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, win32::FormStyle(form), FALSE, win32::FormExStyle(form));
  return {r.right - r.left, r.bottom - r.top};
}

bool QueryMessageFont(TFont& font, std::uintptr_t& handle) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kMetricsSize;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0)) return false;
  const LOGFONTA& lf = metrics.lfMessageFont;
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) return false;
  font.Name = lf.lfFaceName;
  font.Height = lf.lfHeight;
  font.Charset = lf.lfCharSet;
  font.Styles = static_cast<std::uint8_t>((lf.lfWeight >= FW_BOLD ? TFont::Bold : 0) |
                                          (lf.lfItalic ? TFont::Italic : 0) |
                                          (lf.lfUnderline ? TFont::Underline : 0) |
                                          (lf.lfStrikeOut ? TFont::StrikeOut : 0));
  handle = reinterpret_cast<std::uintptr_t>(made);
  return true;
}

void DeleteFont(std::uintptr_t handle) { DeleteObject(reinterpret_cast<HGDIOBJ>(handle)); }

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c); }

void InstallWindowLayer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetModalRunner([](TCustomForm& form) { return win32::RunModal(form); });
  SetFileDialogRunner([](TOpenDialog& dialog) { return win32::RunOpenFileDialog(dialog); });
}

}  // namespace tav::os
