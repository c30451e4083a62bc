#include "platform/win32/buttonWindow.h"

#include "platform/win32/windowKinds.h"

namespace tav::win32 {

void ButtonPeer::Command(UINT code) {
  if (code == BN_CLICKED) button().Click();
}

namespace {

// Only a caption with a line break asks for several lines: a long single line stays one line
// (cut at the window's edge) rather than wrapping into a window that is one line high.
DWORD LinesStyle(const std::string& caption) {
  return caption.find('\n') != std::string::npos ? BS_MULTILINE : 0;
}

}  // namespace

DWORD ButtonPeer::ControlStyle() const { return LinesStyle(control_->Caption()); }

void ButtonPeer::TextShown(const std::string& text) {
  const LONG style = GetWindowLongA(hwnd(), GWL_STYLE);
  const LONG wanted = (style & ~BS_MULTILINE) | static_cast<LONG>(LinesStyle(text));
  if (wanted == style) return;
  SetWindowLongA(hwnd(), GWL_STYLE, wanted);
  InvalidateRect(hwnd(), nullptr, TRUE);
}

bool ButtonPeer::TakeAccelerator(char c) {
  if (!CaptionAccelerates(c)) return false;
  button().Click();
  return true;
}

const WindowKind kButtonKind = {&IsA<TButton>, "BUTTON", BS_PUSHBUTTON, 0, false, false, &NewPeer<ButtonPeer>};

}  // namespace tav::win32
