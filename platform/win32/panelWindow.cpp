// Panels (and every control of no other kind) and group boxes: containers.
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

// A group box never paints its inside; the page's face colour shows there.
class GroupBoxPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  bool EraseBackground(HDC dc) override {
    RECT r;
    GetClientRect(hwnd(), &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    return true;
  }
};

bool IsGroup(const TControl& control) { return IsA<TGroupBox>(control) || IsA<TRadioGroup>(control); }
bool Always(const TControl&) { return true; }

}  // namespace

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd) return SendMessageA(root, message, wParam, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const WindowKind kGroupBoxKind = {&IsGroup, "BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT, true, false,
                                  &NewPeer<GroupBoxPeer>};
const WindowKind kPanelKind = {&Always, kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, false, false,
                               &NewPeer<WindowPeer>};

}  // namespace tav::win32
