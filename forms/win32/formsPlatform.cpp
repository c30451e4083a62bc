// The forms' needs met by Win32 and the window layer.
#include "forms/formsPlatform.h"

#include <windows.h>

#include <memory>

#include "forms/glyphs.h"
#include "platform/win32/sehGuard.h"
#include "platform/win32/windowLayer.h"

namespace tav::os {
namespace {

HWND AsWindow(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// The message font's structure up to and including lfMessageFont: 340 bytes in its ANSI
// form, accepted by every system that knows the later member too.
constexpr UINT kMetricsSize = 340;
// Stops the build if the structure's layout no longer ends the font at byte 340.
static_assert(offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA) == kMetricsSize);

using ShowPropertiesFn = void(__stdcall*)(HWND owner);

// CallEntry receives a single untyped pointer, so the function and its argument travel together in
// this.
struct DriverCallContext {
  ShowPropertiesFn entry;
  HWND owner;
};

void CallEntry(void* context) {
  auto* call = static_cast<DriverCallContext*>(context);
  call->entry(call->owner);
}

// Run by unique_ptr only for a module that did load.
struct LibraryFree {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};

}  // namespace

bool IsWindow(std::uintptr_t window) { return window && ::IsWindow(AsWindow(window)); }

// On failure rect keeps its old contents.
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

// Falls back to 96, the standard Windows density, when there is no screen context or no usable
// value.
int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return ppi > 0 ? ppi : 96;
}

Extent FormFrameExtent(const TCustomForm& form) {
  const SIZE size = win32::FormFrameExtent(form);
  return {size.cx, size.cy};
}

// On success the caller owns the font behind handle and releases it with DeleteFont. Both outputs
// are written only after the font exists, so a failure leaves them untouched.
bool QueryMessageFont(TFont& font, std::uintptr_t& handle) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kMetricsSize;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0)) return false;
  const LOGFONTA& lf = metrics.lfMessageFont;
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) return false;
  font.Name = lf.lfFaceName;
  // The sign is kept: a negative height means character height, so -12 at 96 pixels per inch is 9
  // points.
  font.Height = lf.lfHeight;
  font.Charset = lf.lfCharSet;
  // FW_BOLD is 700, so a semibold 600 is reported as not bold, while the created font keeps its
  // exact weight.
  font.Styles = static_cast<std::uint8_t>((lf.lfWeight >= FW_BOLD ? TFont::Bold : 0) |
                                          (lf.lfItalic ? TFont::Italic : 0) |
                                          (lf.lfUnderline ? TFont::Underline : 0) |
                                          (lf.lfStrikeOut ? TFont::StrikeOut : 0));
  handle = reinterpret_cast<std::uintptr_t>(made);
  return true;
}

void DeleteFont(std::uintptr_t handle) { DeleteObject(reinterpret_cast<HGDIOBJ>(handle)); }

// The answer depends on the system's ANSI code page, so the same byte can differ between machines.
bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c); }

// The library stays loaded only for this call: module is released on every return path, after the
// dialog function has come back.
DriverCall CallDriverShowProperties(const std::string& library, std::uintptr_t owner) {
  std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree> module(LoadLibraryA(library.c_str()));
  if (!module) return DriverCall::NotLoaded;
  // The export must have exactly this name, including case; a decorated one such as
  // _ShowProperties@4 gives NoEntry.
  auto entry = reinterpret_cast<ShowPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "ShowProperties")));
  if (!entry) return DriverCall::NoEntry;
  DriverCallContext call{entry, AsWindow(owner)};
  return win32::CallGuarded(&CallEntry, &call) ? DriverCall::Called : DriverCall::Faulted;
}

// Passes the function itself, so the window layer can ask for a picture by id.
void InstallWindowLayer() { win32::InstallWindowLayer(&GlyphPixels); }

}  // namespace tav::os
