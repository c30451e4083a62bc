#include "autoRun.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "TAVKey70.h"
#include "screenshot.h"

namespace demo {

namespace {

// The run is driven by one thread timer. Timers are dispatched by any message loop of the
// thread, the dialog's modal loop included: so the same tick that started a dialog call from
// the main loop later drives the dialog from inside that call.
constexpr UINT kTickMs = 300;
constexpr int kDialogWaitTicks = 40;

enum class Phase { Start, Main, DatabaseDialog, DriverDialog, Done };

struct Run {
  HWND main = nullptr;
  std::string outDir;
  AutoRunHooks hooks;
  Phase phase = Phase::Start;
  int step = 0;
  int waited = 0;
  HWND dialog = nullptr;
  int picture = 0;
};
Run g_run;

void Log(const char* text) {
  std::printf("[auto] %s\n", text);
  std::fflush(stdout);
}

void Picture(HWND window, const char* name) {
  char file[MAX_PATH];
  std::snprintf(file, sizeof file, "%s\\%02d-%s.bmp", g_run.outDir.c_str(), ++g_run.picture, name);
  std::printf("[auto] picture %s: %s\n", file, SaveWindowPicture(window, file) ? "saved" : "FAILED");
  std::fflush(stdout);
}

std::string ClassOf(HWND w) {
  char name[64] = {};
  ::GetClassNameA(w, name, sizeof name);
  return name;
}

std::string TextOf(HWND w) {
  char text[256] = {};
  ::GetWindowTextA(w, text, sizeof text);
  return text;
}

// The visible descendants of the dialog that pass `keep`, top to bottom, then left to right:
// the order in which the user sees the rows, whatever order the windows were made in.
BOOL CALLBACK CollectVisible(HWND w, LPARAM p) {
  if (::IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

template <class Keep>
std::vector<HWND> VisibleControls(HWND dialog, Keep keep) {
  std::vector<HWND> all, found;
  ::EnumChildWindows(dialog, CollectVisible, reinterpret_cast<LPARAM>(&all));
  std::copy_if(all.begin(), all.end(), std::back_inserter(found), keep);
  std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
    RECT ra{}, rb{};
    ::GetWindowRect(a, &ra);
    ::GetWindowRect(b, &rb);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  return found;
}

std::vector<HWND> Edits(HWND dialog) {
  return VisibleControls(dialog, [](HWND w) { return ::lstrcmpiA(ClassOf(w).c_str(), "Edit") == 0; });
}

std::vector<HWND> CheckBoxes(HWND dialog) {
  return VisibleControls(dialog, [](HWND w) {
    const LONG type = ::GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK;
    return ::lstrcmpiA(ClassOf(w).c_str(), "Button") == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
  });
}

HWND ButtonStartingWith(HWND dialog, const char* caption) {
  auto found = VisibleControls(dialog, [caption](HWND w) {
    return ::lstrcmpiA(ClassOf(w).c_str(), "Button") == 0 && TextOf(w).rfind(caption, 0) == 0;
  });
  return found.empty() ? nullptr : found.front();
}

// Types text into an edit box the way a user does after selecting all it holds: the box
// then counts as changed, which matters for the password box.
void TypeInto(HWND edit, const char* text) {
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  for (const char* p = text; *p; ++p) ::SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

void TypeIntoRow(HWND dialog, std::size_t row, const char* text) {
  std::vector<HWND> edits = Edits(dialog);
  if (row < edits.size())
    TypeInto(edits[row], text);
  else
    Log("edit box not found");
}

void ClickCheckBox(HWND dialog, std::size_t row) {
  std::vector<HWND> boxes = CheckBoxes(dialog);
  if (row < boxes.size())
    ::SendMessageA(boxes[row], BM_CLICK, 0, 0);
  else
    Log("check box not found");
}

// A click on the tab, as the mouse makes it, so that the page control hears of the change
// exactly as from a user.
void ClickTab(HWND dialog, int index) {
  auto tabs = VisibleControls(dialog, [](HWND w) { return ::lstrcmpiA(ClassOf(w).c_str(), WC_TABCONTROLA) == 0; });
  if (tabs.empty()) return Log("tab control not found");
  RECT item{};
  if (!::SendMessageA(tabs.front(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item))) return Log("tab not found");
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageA(tabs.front(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(tabs.front(), WM_LBUTTONUP, 0, at);
}

void Press(HWND dialog, const char* caption) {
  HWND button = ButtonStartingWith(dialog, caption);
  if (!button) return Log("button not found");
  ::SendMessageA(button, BM_CLICK, 0, 0);
  // Sent messages do not wake a GetMessage loop; a posted one does, so the modal loop sees
  // its result at once.
  ::PostMessageA(dialog, WM_NULL, 0, 0);
}

// One step per tick while a dialog is open, so that it repaints between steps.
bool FindDialog() {
  HWND found = ::FindWindowA(nullptr, "参数设置");
  if (found && ::IsWindowVisible(found)) {
    g_run.dialog = found;
    return true;
  }
  if (++g_run.waited == kDialogWaitTicks) Log("the settings dialog did not appear");
  return false;
}

void DatabaseDialogStep() {
  HWND d = g_run.dialog;
  switch (g_run.step) {
    case 0:
      if (!FindDialog()) return;
      break;
    case 1: Picture(d, "database-page"); break;
    case 2:
      TypeIntoRow(d, 0, "DEMO-SQL01");  // server
      TypeIntoRow(d, 2, "demo");        // login
      TypeIntoRow(d, 3, "Demo#2024");   // password
      break;
    case 3: Picture(d, "database-edited"); break;
    case 4: ClickTab(d, 1); break;
    case 5: Picture(d, "driver-page"); break;
    case 6:
      ClickCheckBox(d, 3);  // bill printer: on
      TypeIntoRow(d, 3, "tavbill2.dll");
      ClickCheckBox(d, 6);  // voice box: on
      TypeIntoRow(d, 6, "tavring.dll");
      ClickCheckBox(d, 1);  // kitchen printer: off
      break;
    case 7: Picture(d, "driver-edited"); break;
    case 8: Press(d, "确定"); break;
    default: return;
  }
  ++g_run.step;
}

void DriverDialogStep() {
  switch (g_run.step) {
    case 0:
      if (!FindDialog()) return;
      break;
    case 1: Picture(g_run.dialog, "driver-dialog"); break;
    case 2: Press(g_run.dialog, "取消"); break;
    default: return;
  }
  ++g_run.step;
}

void EnterDialog(Phase phase) {
  g_run.phase = phase;
  g_run.step = 0;
  g_run.waited = 0;
  g_run.dialog = nullptr;
}

// The host's side: runs from the first tick and calls the dialogs, which return when the
// nested ticks have closed them.
void MainSequence() {
  g_run.phase = Phase::Main;
  Picture(g_run.main, "host");

  EnterDialog(Phase::DatabaseDialog);
  const int ok = ShowConfigProperties(g_run.main);
  g_run.phase = Phase::Main;
  g_run.hooks.reportCall("ShowConfigProperties (edited, OK)", ok);
  g_run.hooks.refresh();
  Picture(g_run.main, "host-after-ok");

  EnterDialog(Phase::DriverDialog);
  const int cancelled = ShowDriverProperties(g_run.main);
  g_run.phase = Phase::Main;
  g_run.hooks.reportCall("ShowDriverProperties (cancelled)", cancelled);

  g_run.phase = Phase::Done;
  ::PostQuitMessage(0);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  switch (g_run.phase) {
    case Phase::Start:
      // A few ticks first, so that the main window has been shown and painted.
      if (++g_run.waited >= 3) MainSequence();
      break;
    case Phase::DatabaseDialog: DatabaseDialogStep(); break;
    case Phase::DriverDialog: DriverDialogStep(); break;
    case Phase::Main:
    case Phase::Done: break;
  }
}

}  // namespace

void StartAutoRun(HWND mainWindow, const std::string& outDir, AutoRunHooks hooks) {
  g_run.main = mainWindow;
  g_run.outDir = outDir;
  g_run.hooks = std::move(hooks);
  ::SetTimer(nullptr, 0, kTickMs, Tick);
}

}  // namespace demo
