#include "autoRun.h"

#include <commctrl.h>

#include <cstdio>
#include <string_view>

#include "TAVKey70.h"
#include "forms/frmConfigProperties.h"
#include "platform/win32/windowLayer.h"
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

// The dialog's controls by what they are, not by their texts, which change with the language:
// the window layer gives a control's window the id 100 + the control's index among the
// form's components.
constexpr int IdOf(std::string_view name) {
  for (std::size_t i = 0; i < tav::kConfigPropertiesComponents.size(); ++i) {
    if (name == tav::kConfigPropertiesComponents[i].name) return tav::win32::kFirstControlId + static_cast<int>(i);
  }
  throw "no component of that name";  // a compile-time error: the ids are constants
}

// The form's class name is its window's class.
constexpr const char* kDialogClass = "TConfigPropertiesForm";
constexpr int kOk = IdOf("btnOk");
constexpr int kCancel = IdOf("btnCancel");
constexpr int kPages = IdOf("PageControl");
// The database page's boxes, top to bottom: server, database, login, password.
constexpr int kDatabaseEdits[] = {IdOf("edSrvName"), IdOf("edDBName"), IdOf("edUserName"), IdOf("edUserPwd")};
// The driver page's rows, slot 1 to 7.
constexpr int kDriverEdits[] = {IdOf("edUserCard"),    IdOf("edPrn"),    IdOf("edShutDown"), IdOf("edBill"),
                                IdOf("edMoneyDrawer"), IdOf("edICCard"), IdOf("edRingBox")};
constexpr int kDriverChecks[] = {IdOf("cbUserCard"),    IdOf("cbPrn"),    IdOf("cbShutDown"), IdOf("cbBill"),
                                 IdOf("cbMoneyDrawer"), IdOf("cbICCard"), IdOf("cbRingBox")};

struct ChildSearch {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK MatchId(HWND w, LPARAM p) {
  auto* search = reinterpret_cast<ChildSearch*>(p);
  if (::GetDlgCtrlID(w) != search->id) return TRUE;
  search->found = w;
  return FALSE;
}

// The controls sit inside the pages and the group box, not directly in the dialog.
HWND Control(HWND dialog, int id) {
  ChildSearch search{id};
  ::EnumChildWindows(dialog, MatchId, reinterpret_cast<LPARAM>(&search));
  if (!search.found) Log("control not found");
  return search.found;
}

// Types text into an edit box the way a user does after selecting all it holds: the box
// then counts as changed, which matters for the password box.
void TypeInto(HWND edit, const char* text) {
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  for (const char* p = text; *p; ++p) ::SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

void TypeIntoBox(HWND dialog, int id, const char* text) {
  if (HWND edit = Control(dialog, id)) TypeInto(edit, text);
}

void ClickCheckBox(HWND dialog, int id) {
  if (HWND box = Control(dialog, id)) ::SendMessageA(box, BM_CLICK, 0, 0);
}

// A click on the tab, as the mouse makes it, so that the page control hears of the change
// exactly as from a user.
void ClickTab(HWND dialog, int index) {
  HWND tabs = Control(dialog, kPages);
  if (!tabs) return;
  RECT item{};
  if (!::SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item))) return Log("tab not found");
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(tabs, WM_LBUTTONUP, 0, at);
}

void Press(HWND dialog, int id) {
  HWND button = Control(dialog, id);
  if (!button) return;
  ::SendMessageA(button, BM_CLICK, 0, 0);
  // Sent messages do not wake a GetMessage loop; a posted one does, so the modal loop sees
  // its result at once.
  ::PostMessageA(dialog, WM_NULL, 0, 0);
}

// The settings dialog is the visible window of the form's class that the host's main window
// owns, on this thread: its caption is in the user's language.
BOOL CALLBACK MatchDialog(HWND w, LPARAM p) {
  char name[64] = {};
  ::GetClassNameA(w, name, sizeof name);
  if (::lstrcmpA(name, kDialogClass) != 0 || !::IsWindowVisible(w) || ::GetWindow(w, GW_OWNER) != g_run.main) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

// One step per tick while a dialog is open, so that it repaints between steps.
bool FindDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&found));
  if (found) {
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
      TypeIntoBox(d, kDatabaseEdits[0], "DEMO-SQL01");  // server
      TypeIntoBox(d, kDatabaseEdits[2], "demo");        // login
      TypeIntoBox(d, kDatabaseEdits[3], "Demo#2024");   // password
      break;
    case 3: Picture(d, "database-edited"); break;
    case 4: ClickTab(d, 1); break;
    case 5: Picture(d, "driver-page"); break;
    case 6:
      ClickCheckBox(d, kDriverChecks[3]);  // bill printer: on
      TypeIntoBox(d, kDriverEdits[3], "tavbill2.dll");
      ClickCheckBox(d, kDriverChecks[6]);  // voice box: on
      TypeIntoBox(d, kDriverEdits[6], "tavring.dll");
      ClickCheckBox(d, kDriverChecks[1]);  // kitchen printer: off
      break;
    case 7: Picture(d, "driver-edited"); break;
    case 8: Press(d, kOk); break;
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
    case 2: Press(g_run.dialog, kCancel); break;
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
