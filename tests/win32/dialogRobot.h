// Driving the settings dialog's real windows from the thread that runs it: thread timers,
// which its modal loop dispatches, run a robot's steps one per tick, and a watchdog closes
// whatever is open and marks the run as timed out, so that no test can hang.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dllTestSupport.h"
#include "forms/frmConfigProperties.h"
#include "platform/win32/windowLayer.h"

namespace tavtest {

// ---------------------------------------------------------------------------------------
// Finding windows

struct ThreadWindowSearch {
  const char* className;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ThreadWindowSearch*>(param);
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpA(name, search->className) == 0 && IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

inline HWND FindThreadWindow(const char* className) {
  ThreadWindowSearch search{className};
  EnumThreadWindows(GetCurrentThreadId(), &MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND FindDialog() { return FindThreadWindow(kDialogClass); }

inline int ControlId(const std::string& name) {
  for (std::size_t i = 0; i < tav::kConfigPropertiesComponents.size(); ++i) {
    if (name == tav::kConfigPropertiesComponents[i].name) return tav::win32::kFirstControlId + static_cast<int>(i);
  }
  ADD_FAILURE() << "no component " << name;
  return -1;
}

struct ChildSearch {
  int id;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchId(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (GetDlgCtrlID(hwnd) == search->id) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

inline HWND Control(HWND dialog, const std::string& name) {
  ChildSearch search{ControlId(name)};
  EnumChildWindows(dialog, &MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::string Text(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

inline std::string Text(HWND dialog, const std::string& name) { return Text(Control(dialog, name)); }

inline bool Checked(HWND dialog, const std::string& name) {
  return SendMessageA(Control(dialog, name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline std::string FocusName(HWND dialog) {
  HWND focus = GetFocus();
  for (const auto& decl : tav::kConfigPropertiesComponents) {
    if (Control(dialog, decl.name) == focus && focus) return decl.name;
  }
  return focus == dialog ? "(dialog)" : "(elsewhere)";
}

// ---------------------------------------------------------------------------------------
// The robot

class Robot {
 public:
  // A step returns true when it is done, false to be tried again on the next tick.
  using Step = std::function<bool(HWND dialog)>;

  explicit Robot(std::vector<Step> steps, DWORD watchdogMs = 20000)
      : steps_(std::move(steps)), watchdogMs_(watchdogMs), start_(GetTickCount()) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 10, &Tick);
  }
  ~Robot() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
    ReleaseModifiers();
    // The watchdog's quit message, if it had to send one, must not reach the next test.
    MSG quit;
    if (timedOut) while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  }
  bool Finished() const { return next_ == steps_.size(); }
  bool timedOut = false;

  static void ReleaseModifiers() {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_CONTROL] = keys[VK_MENU] = 0;
    keys[VK_LSHIFT] = keys[VK_LCONTROL] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Robot* self = current_;
    if (!self || self->busy_) return;
    self->busy_ = true;
    if (GetTickCount() - self->start_ > self->watchdogMs_) {
      self->timedOut = true;
      // Whatever is open goes: file dialogs first, then the settings dialog; a loop that
      // runs on with no dialog to show is ended by a quit message.
      HWND files = FindThreadWindow("#32770");
      HWND dialog = FindDialog();
      if (files) PostMessageA(files, WM_COMMAND, IDCANCEL, 0);
      if (dialog) PostMessageA(dialog, WM_CLOSE, 0, 0);
      if (!files && !dialog) PostQuitMessage(0);
    } else if (HWND dialog = FindDialog(); dialog && self->next_ < self->steps_.size()) {
      ReleaseModifiers();
      if (self->steps_[self->next_](dialog)) ++self->next_;
    }
    self->busy_ = false;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  DWORD watchdogMs_;
  DWORD start_;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
  static inline Robot* current_ = nullptr;
};

using Step = Robot::Step;

// Runs call, which shows the dialog, with the robot's steps and gives back what it returned.
// The robot must finish before the dialog closes; a caller that expects no dialog passes
// sawDialog and learns whether the steps ran instead.
template <class Call>
auto RunWith(std::vector<Step> steps, Call call, bool* sawDialog = nullptr) {
  Robot robot(std::move(steps));
  const auto result = call();
  EXPECT_FALSE(robot.timedOut) << "the watchdog had to close the dialog";
  if (sawDialog) *sawDialog = robot.Finished();
  else EXPECT_TRUE(robot.Finished()) << "the dialog closed before the robot was done";
  return result;
}

// Steps. Clicks and keys are posted, so that they arrive through the dialog's own loop as
// the user's would, and a click that opens another modal window does not block the robot.
inline Step Click(const std::string& name) {
  return [name](HWND d) {
    PostMessageA(Control(d, name), BM_CLICK, 0, 0);
    return true;
  };
}

enum Modifier { kNone = 0, kShift = 1, kCtrl = 2 };

inline Step Key(UINT vk, int modifiers = kNone) {
  return [vk, modifiers](HWND d) {
    BYTE keys[256];
    GetKeyboardState(keys);
    if (modifiers & kShift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    if (modifiers & kCtrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    HWND target = GetFocus() ? GetFocus() : d;
    PostMessageA(target, WM_KEYDOWN, vk, 1);
    return true;
  };
}

// Alt with a letter.
inline Step Alt(char letter) {
  return [letter](HWND d) {
    HWND target = GetFocus() ? GetFocus() : d;
    PostMessageA(target, WM_SYSCHAR, static_cast<unsigned char>(letter), 1 << 29);
    return true;
  };
}

inline Step Char(char c) {
  return [c](HWND d) {
    HWND target = GetFocus() ? GetFocus() : d;
    PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
    return true;
  };
}

// Types text (GBK) into a box character by character, as the keyboard does.
inline void TypeInto(HWND box, const std::string& gbk) {
  // Typing goes where the caret is; the tests type at the end.
  const int length = GetWindowTextLengthW(box);
  SendMessageW(box, EM_SETSEL, length, length);
  std::wstring wide(gbk.size() + 1, L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), static_cast<int>(wide.size()))));
  for (wchar_t c : wide) SendMessageW(box, WM_CHAR, c, 1);
}

inline Step Type(const std::string& name, const std::string& gbk) {
  return [name, gbk](HWND d) {
    TypeInto(Control(d, name), gbk);
    return true;
  };
}

// Selects everything in a box and deletes it, as Ctrl+A, Del would.
inline Step Clear(const std::string& name) {
  return [name](HWND d) {
    HWND box = Control(d, name);
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageW(box, WM_CHAR, L'\b', 1);
    return true;
  };
}

inline Step Check(std::function<void(HWND)> check) {
  return [check](HWND d) {
    check(d);
    return true;
  };
}

inline Step CloseWith(UINT message, WPARAM wParam = 0) {
  return [message, wParam](HWND d) {
    PostMessageA(d, message, wParam, 0);
    return true;
  };
}


}  // namespace tavtest
