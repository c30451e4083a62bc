// The modal run of a form on the calling thread: the rest of the thread (and the owner) is
// disabled, messages are pumped until the form's ModalResult is set, and the activation
// goes back where it was.
#include <algorithm>
#include <vector>

#include "platform/win32/formWindow.h"

namespace tav::win32 {
namespace {

class DisabledWindows {
 public:
  DisabledWindows(HWND except, HWND owner) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
    // The owner may belong to another thread of the host.
    if (owner && std::find(windows_.begin(), windows_.end(), owner) == windows_.end()) Disable(owner);
  }
  ~DisabledWindows() { Restore(); }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;
  void Restore() {
    for (HWND w : windows_) {
      if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    windows_.clear();
  }

 private:
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM self) {
    auto* me = reinterpret_cast<DisabledWindows*>(self);
    if (hwnd != me->except_ && IsWindowVisible(hwnd)) me->Disable(hwnd);
    return TRUE;
  }
  void Disable(HWND w) {
    if (!IsWindowEnabled(w)) return;
    EnableWindow(w, FALSE);
    windows_.push_back(w);
  }
  HWND except_;
  std::vector<HWND> windows_;
};

}  // namespace

int FormWindow::Run() {
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  HWND previouslyActive = GetActiveWindow();
  int result = mrCancel;
  {
    DisabledWindows disabled(hwnd_, owner);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // The foreground is not always ours to take (another program may hold it), but the
    // thread's own active window and focus always are.
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    if (TWinControl* first = form_.ActiveControl(); first && first->CanFocus()) {
      if (WindowPeer* p = PeerOf(first)) ::SetFocus(p->hwnd());
    } else if (TWinControl* next = form_.FindNextControl(nullptr, true, true)) {
      form_.SetActiveControl(next);
    }
    while (form_.ModalResult() == mrNone && !error_) {
      MSG msg;
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        // The host's own loop must still see the quit message.
        PostQuitMessage(static_cast<int>(msg.wParam));
        form_.SetModalResult(mrCancel);
        break;
      }
      if (got == -1) {
        form_.SetModalResult(mrCancel);
        break;
      }
      bool handled = false;
      Guard([&] { handled = PreTranslate(msg); return LRESULT{0}; });
      if (!handled) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    result = form_.ModalResult();
    // Enabled again before the form's window goes away, or the system hands the
    // activation to some other program's window.
    disabled.Restore();
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND back = previouslyActive && IsWindow(previouslyActive) && previouslyActive != hwnd_ ? previouslyActive : owner;
  if (back && IsWindow(back)) {
    SetActiveWindow(back);
    SetForegroundWindow(back);
  }
  return result;
}

}  // namespace tav::win32
