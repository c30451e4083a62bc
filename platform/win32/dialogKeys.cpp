// The keys of a shown form, handled by the layer rather than by IsDialogMessage so that they
// follow the components: Tab and Shift+Tab walk the tab order, Ctrl+Tab switches pages,
// Esc presses the Cancel button, Enter a focused push button, and accelerators go to the
// control whose caption has them.
#include <cctype>

#include "platform/system.h"
#include "platform/win32/formWindow.h"

namespace tav::win32 {
namespace {

constexpr char kAcceleratorPrefix = '&';

}  // namespace

char Accelerator(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (os::IsLeadByte(static_cast<unsigned char>(caption[i]))) {
      ++i;
    } else if (caption[i] == kAcceleratorPrefix) {
      if (caption[i + 1] != kAcceleratorPrefix) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
      }
      ++i;  // "&&" is a plain '&'
    }
  }
  return 0;
}

TWinControl* FormWindow::ActiveControl() {
  SyncActiveControl();
  return form_.ActiveControl();
}

void FormWindow::SyncActiveControl() {
  HWND focus = GetFocus();
  for (HWND w = focus; w && w != hwnd_; w = GetParent(w)) {
    if (WindowPeer* p = PeerOf(w)) {
      if (auto* win = dynamic_cast<TWinControl*>(p->control()); win && win != form_.ActiveControl()) {
        syncing_ = true;
        form_.SetActiveControl(win);
        syncing_ = false;
      }
      return;
    }
  }
}

TButton* FormWindow::CancelButton() const {
  for (const auto& p : peers_) {
    auto* button = dynamic_cast<TButton*>(p->control());
    if (button && button->Cancel && button->Showing() && IsWindowEnabled(p->hwnd())) return button;
  }
  return nullptr;
}

void FormWindow::SwitchPage(bool forward) {
  for (const auto& p : peers_) {
    if (p->SwitchPage(forward)) return;
  }
}

// A key the layer handles itself returns true and is not dispatched.
bool FormWindow::PreTranslate(MSG& msg) {
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_TAB:
          if (ctrl) {
            SwitchPage(!shift);
          } else if (TWinControl* current = ActiveControl()) {
            form_.SelectNext(current, !shift, true);
          } else if (TWinControl* first = form_.FindNextControl(nullptr, !shift, true)) {
            form_.SetActiveControl(first);
          }
          return true;
        case VK_ESCAPE:
          if (TButton* cancel = CancelButton()) cancel->Click();
          return true;
        case VK_RETURN:
          // A focused push button is pressed by Enter; elsewhere Enter becomes a character
          // for the form's key preview.
          if (auto* button = dynamic_cast<TButton*>(ActiveControl())) {
            button->Click();
            return true;
          }
          return false;
        default:
          return false;
      }
    case WM_CHAR: {
      TWinControl* active = ActiveControl();
      char c = static_cast<char>(msg.wParam);
      if (form_.KeyPreview) {
        form_.KeyPress(c);
        if (c == '\0') return true;
        msg.wParam = static_cast<unsigned char>(c);
      }
      // Controls that take no characters let them work as accelerators, as in dialogs.
      if (!dynamic_cast<TCustomEdit*>(active) && static_cast<unsigned char>(c) > ' ' &&
          static_cast<unsigned char>(c) < 0x80) {
        return DialogChar(c);
      }
      return false;
    }
    case WM_SYSCHAR:
      return DialogChar(static_cast<char>(msg.wParam));
    default:
      return false;
  }
}

bool FormWindow::DialogChar(char typed) {
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
  if (!c) return false;
  for (const auto& p : peers_) {
    TControl* control = p->control();
    if (!control || !control->Showing() || !IsWindowEnabled(p->hwnd())) continue;
    if (p->TakeAccelerator(c)) return true;
  }
  return false;
}

}  // namespace tav::win32
