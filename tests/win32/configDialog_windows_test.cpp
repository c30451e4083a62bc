// The settings dialog as real windows under a window system: EditConfigFile run modally on
// this thread and driven by thread timers that its modal loop dispatches (a "robot" that
// plays the user step by step), with a watchdog that closes everything and fails the test
// rather than letting it hang.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TAVKey70.h"
#include "forms/frmBase.h"
#include "forms/frmConfigProperties.h"
#include "platform/system.h"
#include "platform/win32/windowLayer.h"
#include "dialogRobot.h"
#include "store/configDialog.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"
#include "tests/native/configBuilder.h"
#include "tests/native/libraryState.h"

namespace {

using namespace tavtest;

// ---------------------------------------------------------------------------------------
// Fixture

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tav::os::InstallWindowLayer(); }
  // The path points into this test's own folder, where no file exists until a test writes one. The
  // owner variable is removed because the environment belongs to the process and would carry a
  // driver's record over from an earlier test.
  void SetUp() override {
    ResetLibraryState();
    tav::ConfigFilePath = folder.File("TAVKey70.cfg");
    SetEnvironmentVariableA("TAV_TEST_DRIVER_OWNER", nullptr);
  }
  // Runs after a failed test body too, so a dialog or window layer object left behind is charged
  // to the test that left it.
  void TearDown() override {
    ResetLibraryState();
    EXPECT_EQ(FindDialog(), nullptr) << "the dialog's window is gone";
    EXPECT_EQ(tav::win32::LiveObjectCount(), 0);
  }

  // Runs the dialog with the robot's steps; the robot must finish before the dialog closes.
  bool Run(std::vector<Step> steps, std::uintptr_t parent = 0, int page = 0) {
    // The dialog's own result is passed back: true goes with OK, false with the other ways of
    // closing. parent is a window handle as an integer, 0 for none; page 0 is the database page
    // and page 1 the driver page.
    return RunWith(std::move(steps), [&] { return tav::EditConfigFile(tav::ConfigFilePath, tav::ConfigImage, parent, page); });
  }

  // The tests lean on this pattern: odd slots are on and even slots off, so drv1.dll starts
  // checked and drv2.dll unchecked. The texts all differ, so a mix-up between fields or slots
  // shows.
  static ConfigBuilder FullFile() {
    ConfigBuilder b(0x5A);
    b.Tag("8000").Kind(1, "ORA Oracle").Credentials(1, "srv", "db", "sa", "secret");
    b.Kind(2, "MSS Microsoft SQL Server").Credentials(2, "srv2", "db2", "u2", "p2");
    for (int slot = 1; slot <= 32; ++slot) {
      b.Slot(slot, "drv" + std::to_string(slot) + ".dll", slot % 2 ? 0xFFFFFFFF : 0);
    }
    return b;
  }
  std::string FileBytes() const { return tavtest::ReadAll(tav::ConfigFilePath); }
  // Built from the file on disk rather than from tav::ConfigImage, so a check on it proves that
  // the value was written and not just changed in memory.
  tav::ImageBytes Saved() const { return ConfigBuilder(0).Raw(0, FileBytes().substr(0, 4096)).Image(); }

  TempFolder folder;
};

// The test drivers leave their notes in environment variables. They are read through the Win32
// call because the C runtime's getenv works on a copy that SetEnvironmentVariableA does not
// update. A result of 0 covers a variable that is not set, which is how a driver that was not
// called shows up.
std::string DriverNote(const char* variable) {
  char text[MAX_PATH] = {};
  return GetEnvironmentVariableA(variable, text, sizeof text) ? text : "(not called)";
}
std::string DriverOwner() { return DriverNote("TAV_TEST_DRIVER_OWNER"); }
std::string DriverName() { return DriverNote("TAV_TEST_DRIVER_NAME"); }

// ---------------------------------------------------------------------------------------
// Opening, OK and the ways of cancelling

TEST_F(DialogTest, NewFileOpensEmptyWithThePageControlFocusedAndOkCreatesIt) {
  const bool ok = Run({
      Check([](HWND d) {
        EXPECT_EQ(FocusName(d), "PageControl");
        EXPECT_EQ(Text(d), "参数设置");
        EXPECT_EQ(GetWindow(d, GW_OWNER), nullptr);
        EXPECT_EQ(Text(d, "edSrvName"), "");
        EXPECT_EQ(Text(d, "edDBName"), "");
        EXPECT_EQ(Text(d, "edUserName"), "");
        // The box shows eight asterisks here, where no password is stored, and also when the file
        // holds "secret", so the mask does not give away the length. The steps below clear it
        // before typing a new one.
        EXPECT_EQ(Text(d, "edUserPwd"), "********");
        EXPECT_EQ(SendMessageA(Control(d, "edUserPwd"), EM_GETPASSWORDCHAR, 0, 0), '*');
        for (const char* row : {"edUserCard", "edPrn", "edShutDown", "edBill", "edMoneyDrawer", "edICCard", "edRingBox"}) {
          EXPECT_EQ(Text(d, row), "") << row;
        }
        EXPECT_FALSE(Checked(d, "cbRingBox"));
        EXPECT_EQ(SendMessageA(Control(d, "PageControl"), TCM_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(IsWindowVisible(Control(d, "TabSheet1")));
        EXPECT_FALSE(IsWindowVisible(Control(d, "TabSheet3")));
        // No maximise or minimise box, and the frame is fixed.
        const LONG style = GetWindowLongA(d, GWL_STYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME));
        RECT client;
        GetClientRect(d, &client);
        EXPECT_EQ(client.right, 449);
        EXPECT_EQ(client.bottom, 262);
      }),
      Type("edSrvName", "192.168.1.5"),
      Type("edUserName", "收银员"),
      Clear("edUserPwd"),
      Type("edUserPwd", "x"),
      Click("btnOk"),
  });
  EXPECT_TRUE(ok);
  ASSERT_TRUE(std::filesystem::exists(tav::ConfigFilePath));
  // No step chose a database kind or filled edDBName, so a new file gets the SQL Server kind by
  // default and an empty database name.
  EXPECT_EQ(tav::ReadDBRecord(1, Saved()),
            (tav::DBRecordTexts{"MSS Microsoft SQL Server", "192.168.1.5", "", "收银员", "x"}));
}

TEST_F(DialogTest, EveryWayButOkClosesAsCancelAndWritesNothing) {
  struct Way {
    const char* what;
    std::vector<Step> close;
  } ways[] = {
      {"Cancel button", {Click("btnCancel")}},
      {"Esc in an edit box", {Alt('s'), Key(VK_ESCAPE)}},
      {"Esc on the page control", {Key(VK_ESCAPE)}},
      {"Alt+C", {Alt('c')}},
      {"close box", {CloseWith(WM_CLOSE)}},
      {"system menu Close", {CloseWith(WM_SYSCOMMAND, SC_CLOSE)}},
  };
  for (auto& way : ways) {
    SCOPED_TRACE(way.what);
    FullFile().WriteTo(tav::ConfigFilePath);
    const std::string before = FileBytes();
    // A text and a check box are both changed first, one on each page, so that a way of closing
    // that stored anything would show in the byte comparison.
    std::vector<Step> steps = {Type("edSrvName", "changed"), Click("cbUserCard")};
    steps.insert(steps.end(), way.close.begin(), way.close.end());
    EXPECT_FALSE(Run(std::move(steps)));
    EXPECT_EQ(FileBytes(), before);
    // The copy in memory must stay as it was too, or a later read from it would return a value the
    // file does not hold.
    EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).server, "srv");
  }
}

TEST_F(DialogTest, OkByKeyboardToo) {
  // Nothing is edited in these rounds; the result of Run alone tells whether the keys reached OK.
  struct Way {
    const char* what;
    std::vector<Step> ok;
  } ways[] = {
      {"Alt+O", {Alt('o')}},
      // From the page control backwards: Cancel, then OK.
      {"Enter on the focused OK button", {Key(VK_TAB, kShift), Key(VK_TAB, kShift), Key(VK_RETURN)}},
  };
  for (auto& way : ways) {
    SCOPED_TRACE(way.what);
    FullFile().WriteTo(tav::ConfigFilePath);
    EXPECT_TRUE(Run(way.ok));
  }
}

TEST_F(DialogTest, OkWithoutChangesKeepsWhatWasNotEditedByteForByte) {
  const ConfigBuilder file = FullFile();
  file.WriteTo(tav::ConfigFilePath);
  EXPECT_TRUE(Run({
      Check([](HWND d) {
        EXPECT_EQ(Text(d, "edSrvName"), "srv");
        EXPECT_EQ(Text(d, "edDBName"), "db");
        EXPECT_EQ(Text(d, "edUserName"), "sa");
        EXPECT_EQ(Text(d, "edUserPwd"), "********");
        EXPECT_EQ(Text(d, "edUserCard"), "drv1.dll");
        EXPECT_TRUE(Checked(d, "cbUserCard"));
        EXPECT_FALSE(Checked(d, "cbPrn"));
      }),
      Click("btnOk"),
  }));
  const std::string saved = FileBytes();
  EXPECT_EQ(tav::ReadDBRecord(1, Saved()), (tav::DBRecordTexts{"ORA Oracle", "srv", "db", "sa", "secret"}));
  // Compared are bytes 0 to 1055 and everything from 1184 on. The 128 bytes between them may
  // change on saving, so record 1 is checked by its texts above instead.
  EXPECT_TRUE(tavtest::SameBytes(saved.substr(0, 1024 + 32), file.Bytes().substr(0, 1024 + 32)));
  EXPECT_TRUE(tavtest::SameBytes(saved.substr(1024 + 160), file.Bytes().substr(1024 + 160)));
}

TEST_F(DialogTest, PasswordRules) {
  // What counts is whether the box was edited, not what it shows. The untouched mask and eight
  // typed asterisks look alike, yet the first keeps "secret" and the second is stored as the new
  // password.
  struct Case {
    const char* what;
    std::vector<Step> edit;
    std::string stored;
  } cases[] = {
      {"untouched", {}, "secret"},
      {"focused only", {Alt('w')}, "secret"},
      {"typed again as eight asterisks", {Clear("edUserPwd"), Type("edUserPwd", "********")}, "********"},
      {"emptied", {Clear("edUserPwd")}, ""},
      {"new", {Clear("edUserPwd"), Type("edUserPwd", "n3w")}, "n3w"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    FullFile().WriteTo(tav::ConfigFilePath);
    std::vector<Step> steps = c.edit;
    steps.push_back(Click("btnOk"));
    // Fatal on failure, because without a successful OK the file would still hold the old password
    // and the check below would say nothing about the rule.
    ASSERT_TRUE(Run(std::move(steps)));
    EXPECT_EQ(tav::ReadDBRecord(1, Saved()).password, c.stored);
  }
}

TEST_F(DialogTest, DriverPageInFrontAndBothPagesStored) {
  FullFile().WriteTo(tav::ConfigFilePath);
  EXPECT_TRUE(Run(
      {
          Check([](HWND d) {
            EXPECT_EQ(SendMessageA(Control(d, "PageControl"), TCM_GETCURSEL, 0, 0), 1);
            // IsWindowVisible is true when the window and all its parents are visible, so asking
            // one box on a page also tells whether that page is the one shown.
            EXPECT_TRUE(IsWindowVisible(Control(d, "edRingBox")));
            EXPECT_FALSE(IsWindowVisible(Control(d, "edSrvName")));
            EXPECT_EQ(FocusName(d), "PageControl");
          }),
          Click("cbUserCard"),  // clears it; the name stays
          Alt('b'),
          Check([](HWND d) {
            EXPECT_EQ(SendMessageA(Control(d, "PageControl"), TCM_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(IsWindowVisible(Control(d, "edSrvName")));
            EXPECT_FALSE(IsWindowVisible(Control(d, "edRingBox")));
          }),
          Type("edDBName", "2"),
          Alt('v'),
          Check([](HWND d) { EXPECT_TRUE(IsWindowVisible(Control(d, "edRingBox"))); }),
          Key(VK_TAB, kCtrl),
          Check([](HWND d) { EXPECT_EQ(SendMessageA(Control(d, "PageControl"), TCM_GETCURSEL, 0, 0), 0); }),
          Click("btnOk"),
      },
      0, 1));
  const tav::ImageBytes saved = Saved();
  // Type adds to what the box holds: "db" followed by "2" gives "db2". The edit was made on the
  // page behind the one the dialog opened with, and is stored all the same.
  EXPECT_EQ(tav::ReadDBRecord(1, saved).database, "db2");
  // Clearing a check box turns the slot off but keeps its name, so the driver can be switched on
  // again without looking it up. Slot 3, which was not touched, stays on.
  EXPECT_EQ(tav::ReadDriverSlot(1, saved), (tav::DriverSlotValue{"drv1.dll", false}));
  EXPECT_EQ(tav::ReadDriverSlot(3, saved), (tav::DriverSlotValue{"drv3.dll", true}));
}

// ---------------------------------------------------------------------------------------
// Keys

TEST_F(DialogTest, EnterMovesOnLikeTabAndInsertsNothing) {
  FullFile().WriteTo(tav::ConfigFilePath);
  // The focus goes from edSrvName to edDBName, edUserName, edUserPwd and btnOk, one box for each
  // Enter. The walk changes to Tab at btnOk, since Enter there would press the button. Two
  // Shift+Tabs from btnCancel then lead back to edUserPwd.
  EXPECT_FALSE(Run({
      Alt('s'),
      Check([](HWND d) { EXPECT_EQ(FocusName(d), "edSrvName"); }),
      Key(VK_RETURN),
      Check([](HWND d) {
        EXPECT_EQ(FocusName(d), "edDBName");
        EXPECT_EQ(Text(d, "edSrvName"), "srv") << "no character reached the box";
      }),
      Char('\r'),  // a bare character Enter, as some keyboards send it
      Check([](HWND d) { EXPECT_EQ(FocusName(d), "edUserName"); }),
      Key(VK_RETURN), Key(VK_RETURN),
      Check([](HWND d) { EXPECT_EQ(FocusName(d), "btnOk"); }),
      Key(VK_TAB),
      Check([](HWND d) { EXPECT_EQ(FocusName(d), "btnCancel"); }),
      Key(VK_TAB, kShift), Key(VK_TAB, kShift),
      Check([](HWND d) { EXPECT_EQ(FocusName(d), "edUserPwd"); }),
      Char('q'),
      // Entering a box by keyboard selects its text, so typing replaces it.
      Check([](HWND d) { EXPECT_EQ(Text(d, "edUserPwd"), "q") << "other characters pass"; }),
      Key(VK_ESCAPE),
  }));
}

TEST_F(DialogTest, AcceleratorsOfLabelsFocusTheirBoxes) {
  FullFile().WriteTo(tav::ConfigFilePath);
  struct Case {
    char letter;
    const char* box;
  } cases[] = {{'s', "edSrvName"}, {'d', "edDBName"}, {'U', "edUserName"}, {'w', "edUserPwd"}};
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back(Alt(c.letter));
    // c is captured by value: the step runs inside Run, after this loop and its reference are
    // gone.
    steps.push_back(Check([c](HWND d) { EXPECT_EQ(FocusName(d), c.box) << c.letter; }));
  }
  steps.push_back(Click("btnCancel"));
  EXPECT_FALSE(Run(std::move(steps)));
}

TEST_F(DialogTest, TabWalksTheDriverPageWithRowFourSetupBeforeBrowse) {
  FullFile().WriteTo(tav::ConfigFilePath);
  const std::vector<std::string> expected = {
      "cbUserCard", "edUserCard", "btnUserCardBrowse", "btnUserCardSetup", "cbPrn", "edPrn", "btnPrnBrowse",
      "btnPrnSetup", "cbShutDown", "edShutDown", "btnShutDownBrowse", "btnShutDownSetup", "cbBill", "edBill",
      "btnBillSetup", "btnBillBrowse", "cbMoneyDrawer", "edMoneyDrawer", "btnMoneyDrawerBrowse",
      "btnMoneyDrawerSetup", "cbICCard", "edICCard", "btnICCardBrowse", "btnICCardSetup", "cbRingBox",
      "edRingBox", "btnRingBoxBrowse", "btnRingBoxSetup", "btnOk", "btnCancel", "PageControl"};
  // Filled by the steps and compared as a whole after the dialog has closed, so a failure prints
  // the full order and not just the first control out of place. It must outlive Run, as the steps
  // hold a reference to it.
  std::vector<std::string> seen;
  std::vector<Step> steps;
  // The focus starts on the page control. Seven rows of four controls, OK, Cancel and the page
  // control itself make 31 Tabs, one full round that ends where it began.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    steps.push_back(Key(VK_TAB));
    steps.push_back(Check([&seen](HWND d) { seen.push_back(FocusName(d)); }));
  }
  steps.push_back(Click("btnCancel"));
  EXPECT_FALSE(Run(std::move(steps), 0, 1));
  EXPECT_EQ(seen, expected);
}

// ---------------------------------------------------------------------------------------
// What the boxes take

TEST_F(DialogTest, BoxesTakeWholeCharactersUpToTheFieldsSize) {
  // Sizes count bytes in the system code page, where a Chinese character takes two. The name boxes
  // hold 16 bytes: eight such characters fit, and the ninth is refused as a whole instead of
  // leaving half a character. After 15 bytes a two-byte character is refused, but a single "p"
  // still fits.
  EXPECT_TRUE(Run({
      Type("edSrvName", "服务器服务器服务器"),  // nine characters, 18 bytes: the ninth is refused
      Check([](HWND d) { EXPECT_EQ(Text(d, "edSrvName"), "服务器服务器服务"); }),
      Type("edDBName", "abcdefghijklmno数"),   // 15 + 2 bytes: the last one is refused
      Check([](HWND d) { EXPECT_EQ(Text(d, "edDBName"), "abcdefghijklmno"); }),
      Type("edDBName", "p"),
      Check([](HWND d) { EXPECT_EQ(Text(d, "edDBName"), "abcdefghijklmnop"); }),
      [](HWND d) {  // a paste that does not fit is refused whole, never cut
        // EM_REPLACESEL hands over the text in one piece, as a paste does, unlike Type. The two
        // texts are 19 and 20 bytes long, over the limit of 16; a cut would leave their beginning
        // in the box, so the empty box proves the refusal.
        SendMessageA(Control(d, "edUserName"), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a-paste-of-twenty-b"));
        EXPECT_EQ(Text(d, "edUserName"), "");
        SendMessageA(Control(d, "edUserName"), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("收银员收银员收银员收"));
        EXPECT_EQ(Text(d, "edUserName"), "");
        SendMessageA(Control(d, "edUserName"), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("fits"));
        EXPECT_EQ(Text(d, "edUserName"), "fits");
        return true;
      },
      Alt('v'),
      Type("edPrn", "打印机驱动程序接口库文件名称很长"),  // 16 characters, 32 bytes
      Check([](HWND d) { EXPECT_EQ(Text(d, "edPrn"), "打印机驱动程序接口库文件名称"); }),
      Click("btnOk"),
  }));
  const tav::ImageBytes saved = Saved();
  EXPECT_EQ(tav::ReadDBRecord(1, saved).server, "服务器服务器服务");
  EXPECT_EQ(tav::ReadDBRecord(1, saved).database, "abcdefghijklmnop");
  EXPECT_EQ(tav::ReadDBRecord(1, saved).login, "fits");
  // The 14 characters make 28 bytes. The driver box stops before the fifteenth, which would bring
  // it to 30.
  EXPECT_EQ(tav::ReadDriverSlot(2, saved).name, "打印机驱动程序接口库文件名称");
}

// ---------------------------------------------------------------------------------------
// Setup and Browse

// Row n's Setup button, written out here rather than taken from the dialog's table, so that
// a table that gives a button another row shows up.
constexpr const char* kSetupButtons[] = {"btnUserCardSetup", "btnPrnSetup",        "btnShutDownSetup", "btnBillSetup",
                                         "btnMoneyDrawerSetup", "btnICCardSetup", "btnRingBoxSetup"};

// The row number is part of the file name, so the name a driver records tells which row's library
// was opened.
std::string RowDriver(int row) { return "tavtestdrv_row" + std::to_string(row) + ".dll"; }

TEST_F(DialogTest, EveryRowsSetupOpensItsOwnRowsLibraryWithTheOwnerAndUnloadsIt) {
  ConfigBuilder file = FullFile();
  // Every row its own library; Setup works whether or not the row's check box is set.
  for (int row = 1; row <= 7; ++row) file.Slot(row, RowDriver(row), row % 2 ? 0 : 0xFFFFFFFF);
  file.WriteTo(tav::ConfigFilePath);
  EXPECT_TRUE(Run(
      {
          [](HWND d) {
            for (int row = 1; row <= 7; ++row) {
              SCOPED_TRACE(kSetupButtons[row - 1]);
              // Both notes are cleared before each click; otherwise a button that opened nothing
              // could pass on what the row before it left.
              SetEnvironmentVariableA("TAV_TEST_DRIVER_OWNER", nullptr);
              SetEnvironmentVariableA("TAV_TEST_DRIVER_NAME", nullptr);
              // SendMessageA returns after the button's handler has run, so the notes and the
              // loaded modules can be checked on the next lines.
              SendMessageA(Control(d, kSetupButtons[row - 1]), BM_CLICK, 0, 0);
              EXPECT_EQ(DriverName(), RowDriver(row));
              EXPECT_EQ(DriverOwner(), "0") << "no parent window: the driver gets 0";
              // GetModuleHandleA finds a library that is already loaded and does not load it or
              // add a reference, so the check itself does not disturb the result.
              EXPECT_EQ(GetModuleHandleA(RowDriver(row).c_str()), nullptr) << "unloaded after the call";
            }
            EXPECT_EQ(FindDialog(), d) << "the dialog stays open";
            return true;
          },
          Click("btnOk"),
      },
      0, 1));
}

TEST_F(DialogTest, DriversThatFailLeaveTheDialogUsable) {
  // The first two drivers are entered and record the owner before they fail, so "0" is expected;
  // with the others no driver code gets as far as recording, and the variable stays unset.
  struct Case {
    const char* library;
    const char* owner;  // what the driver recorded
  } cases[] = {
      {"tavtestdrv_raise.dll", "0"},
      {"tavtestdrv_fault.dll", "0"},
      {"tavtestdrv_noentry.dll", "(not called)"},
      {"no-such-driver.dll", "(not called)"},
      {"not-a-library.dll", "(not called)"},
      {"", "(not called)"},
  };
  { std::ofstream("not-a-library.dll") << "this is text, not a program"; }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    // Slot 2 is the row of btnPrnSetup; the later Slot call replaces the drv2.dll that FullFile
    // put there.
    FullFile().Slot(2, c.library, 0xFFFFFFFF).WriteTo(tav::ConfigFilePath);
    SetEnvironmentVariableA("TAV_TEST_DRIVER_OWNER", nullptr);
    EXPECT_TRUE(Run({
        [&c](HWND d) {
          SendMessageA(Control(d, "btnPrnSetup"), BM_CLICK, 0, 0);
          EXPECT_EQ(DriverOwner(), c.owner);
          if (*c.library) {
            EXPECT_EQ(GetModuleHandleA(c.library), nullptr);
          }
          EXPECT_EQ(FindDialog(), d);
          return true;
        },
        Type("edShutDown", "after.dll"),  // still usable
        Click("btnOk"),
    }, 0, 1));
    // The box held "drv3.dll" and Type added "after.dll". The joined name in the file shows that
    // editing, OK and saving still work after the failed driver.
    EXPECT_EQ(tav::ReadDriverSlot(3, Saved()).name, "drv3.dllafter.dll");
  }
  std::filesystem::remove("not-a-library.dll");
}

// A host program's window.
class HostWindow {
 public:
  // Shown, in front and active from the start, so that a test can tell whether the dialog gives
  // these states back when it closes.
  HostWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavTestHost";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "TavTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 640, 420, nullptr,
                           nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
  }
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists. With two hosts alive at once, the class therefore stays until the last one is
  // destroyed. A test may already have destroyed hwnd; DestroyWindow then just fails.
  ~HostWindow() {
    DestroyWindow(hwnd);
    UnregisterClassA("TavTestHost", GetModuleHandleA(nullptr));
  }
  HWND hwnd;
};

TEST_F(DialogTest, OverAHostWindowItIsOwnedCentredAndGivesTheHostBack) {
  HostWindow host;
  FullFile().Slot(1, "tavtestdrv_record.dll", 0xFFFFFFFF).WriteTo(tav::ConfigFilePath);
  EXPECT_FALSE(Run(
      {
          [&host](HWND d) {
            EXPECT_EQ(GetWindow(d, GW_OWNER), host.hwnd);
            EXPECT_FALSE(IsWindowEnabled(host.hwnd)) << "the host is disabled while the dialog runs";
            RECT h, r;
            GetWindowRect(host.hwnd, &h);
            GetWindowRect(d, &r);
            // The division drops the remainder, and the dialog must round the same way. With the
            // host at 120 and 640 wide, a dialog 455 wide would start at 120 + 185 / 2 = 212.
            EXPECT_EQ(r.left, h.left + ((h.right - h.left) - (r.right - r.left)) / 2);
            EXPECT_EQ(r.top, h.top + ((h.bottom - h.top) - (r.bottom - r.top)) / 2);
            SendMessageA(Control(d, "btnUserCardSetup"), BM_CLICK, 0, 0);
            // The driver gets the host's window as its owner, not the dialog's; the note holds the
            // handle as a decimal number.
            EXPECT_EQ(DriverOwner(), std::to_string(reinterpret_cast<UINT_PTR>(host.hwnd)));
            return true;
          },
          Click("btnCancel"),
      },
      reinterpret_cast<std::uintptr_t>(host.hwnd), 1));
  // The host has to be enabled again before the dialog's window is destroyed. While it is disabled
  // Windows cannot activate it and would pick another window.
  EXPECT_TRUE(IsWindowEnabled(host.hwnd));
  EXPECT_EQ(GetActiveWindow(), host.hwnd);
}

TEST_F(DialogTest, AStaleParentHandleCountsAsNone) {
  // Outlives the inner block on purpose: the handle is not 0, but its window is gone by the time
  // the dialog opens.
  HWND stale;
  {
    HostWindow gone;
    stale = gone.hwnd;
  }
  FullFile().Slot(1, "tavtestdrv_record.dll", 0xFFFFFFFF).WriteTo(tav::ConfigFilePath);
  EXPECT_FALSE(Run(
      {
          [](HWND d) {
            EXPECT_EQ(GetWindow(d, GW_OWNER), nullptr);
            RECT work, r;
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            GetWindowRect(d, &r);
            // With no valid parent the dialog is centred on the work area, the screen without the
            // taskbar, instead of on a window.
            EXPECT_EQ(r.left, work.left + ((work.right - work.left) - (r.right - r.left)) / 2);
            SendMessageA(Control(d, "btnUserCardSetup"), BM_CLICK, 0, 0);
            EXPECT_EQ(DriverOwner(), "0");
            return true;
          },
          Click("btnCancel"),
      },
      reinterpret_cast<std::uintptr_t>(stale), 1));
}

// Answers the open-file dialog once it is up: types a path and presses its OK button.
Step PickInFileDialog(std::string path, std::string* title) {
  // Returns false as long as there is no file dialog, and true once the path is entered and OK is
  // on its way. path is copied into the step, but title is written through the pointer, so the
  // caller's string must live until the robot is done.
  return [path, title](HWND) {
    // "#32770" is the window class Windows uses for its own dialogs, the file dialog among them.
    HWND files = FindThreadWindow("#32770");
    if (!files) return false;
    *title = Text(files);
    // The file name box: a combo box's edit in the explorer-style dialog, else an edit.
    HWND name = GetDlgItem(files, cmb13);
    if (!name) name = GetDlgItem(files, edt1);
    SetWindowTextA(name, path.c_str());
    // Posted, not sent, so that this step returns before the file dialog handles the command and
    // begins to close.
    PostMessageA(files, WM_COMMAND, IDOK, 0);
    return true;
  };
}

Step WaitForNoFileDialog() {
  // Needed after a pick or a cancel: both only post their command, so the next check could
  // otherwise look at the box before Browse has taken the result.
  return [](HWND) { return FindThreadWindow("#32770") == nullptr; };
}

Step CancelFileDialog() {
  return [](HWND) {
    HWND files = FindThreadWindow("#32770");
    if (files) PostMessageA(files, WM_COMMAND, IDCANCEL, 0);
    // Like the pick, false until the file dialog is there to be cancelled.
    return files != nullptr;
  };
}

// Browse hands the foreground to the host and then to the dialog, so that the dialog, not
// its host, ends in front once the file dialog has gone.
TEST_F(DialogTest, AfterBrowseTheDialogNotItsHostIsInFront) {
  HostWindow host;
  FullFile().WriteTo(tav::ConfigFilePath);
  EXPECT_FALSE(Run(
      {
          Click("btnPrnBrowse"),
          CancelFileDialog(),
          WaitForNoFileDialog(),
          Check([](HWND d) {
            EXPECT_EQ(GetForegroundWindow(), d);
            EXPECT_EQ(GetActiveWindow(), d);
            EXPECT_EQ(Text(d, "edPrn"), "drv2.dll") << "a cancelled pick leaves the box alone";
          }),
          Click("btnCancel"),
      },
      reinterpret_cast<std::uintptr_t>(host.hwnd), 1));
}

TEST_F(DialogTest, BrowseStoresTheBareNameOfAFileThatFits) {
  // Both files are really created, since the file dialog is given their full paths. Their content
  // does not matter: Browse takes over a name and does not need a working library.
  const std::string shortName = folder.File("kitchen.dll");
  const std::string longName = folder.File("a-driver-library-name-too-long.dll");  // 34 bytes
  { std::ofstream(shortName) << "x"; }
  { std::ofstream(longName) << "x"; }
  FullFile().WriteTo(tav::ConfigFilePath);
  std::string title1, title2;
  EXPECT_TRUE(Run(
      {
          Click("btnPrnBrowse"),
          PickInFileDialog(shortName, &title1),
          WaitForNoFileDialog(),
          Check([](HWND d) {
            // The full path was entered; what reaches the box is the part after the last folder.
            EXPECT_EQ(Text(d, "edPrn"), "kitchen.dll");
            EXPECT_FALSE(Checked(d, "cbPrn")) << "Browse leaves the check box alone";
          }),
          Click("btnBillBrowse"),
          PickInFileDialog(longName, &title2),
          WaitForNoFileDialog(),
          Check([](HWND d) { EXPECT_EQ(Text(d, "edBill"), "drv4.dll") << "a name the slot cannot hold is not taken"; }),
          Click("btnOk"),
      },
      0, 1));
  // Filled in by the pick steps while the dialog ran, one for each row's Browse.
  EXPECT_EQ(title1, "驱动接口");
  EXPECT_EQ(title2, "驱动接口");
  // Slot 2 was off in FullFile and is still off, with the new name stored beside it. Slot 4 keeps
  // its old name although OK was pressed.
  EXPECT_EQ(tav::ReadDriverSlot(2, Saved()), (tav::DriverSlotValue{"kitchen.dll", false}));
  EXPECT_EQ(tav::ReadDriverSlot(4, Saved()).name, "drv4.dll");
}

TEST_F(DialogTest, AnErrorInsideAHandlerEndsTheRunWithNothingWritten) {
  FullFile().WriteTo(tav::ConfigFilePath);
  const std::string before = FileBytes();
  // The file dialog fails the way any handler might; the error must not cross the system's
  // window procedure; it leaves the routine once the windows are gone, and the export that
  // ran it reports a failure.
  tav::FileDialogRunner previous =
      tav::SetFileDialogRunner([](tav::TOpenDialog&) -> bool { throw std::runtime_error("no file dialog"); });
  // The robot is set up by hand here because Run calls EditConfigFile directly, while this test
  // needs the export that turns the error into a return value. It must exist before the call,
  // which blocks until the dialog is gone. No step closes the dialog; the error from Browse does.
  Robot robot({Type("edSrvName", "changed"), Alt('v'), Click("btnPrnBrowse")});
  EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE);
  // Put back at once, before the checks, so that later tests get the real file dialog again.
  tav::SetFileDialogRunner(previous);
  EXPECT_TRUE(robot.Finished());
  EXPECT_FALSE(robot.timedOut);
  EXPECT_EQ(FileBytes(), before);
}

// ---------------------------------------------------------------------------------------
// Font, the quit message, resources

TEST_F(DialogTest, ControlsShowTheSystemMessageFont) {
  NONCLIENTMETRICSA metrics{};
  // The system reads cbSize to learn which layout the caller expects, so it must be set before the
  // call.
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
  EXPECT_FALSE(Run({
      [&metrics](HWND d) {
        // One control of each kind: edit box, label, button, check box and page control. Each has
        // to be given the font separately, so a kind that was forgotten would show its default.
        for (const char* name : {"edSrvName", "Label1", "btnOk", "cbUserCard", "PageControl"}) {
          LOGFONTA shown{};
          auto font = reinterpret_cast<HFONT>(SendMessageA(Control(d, name), WM_GETFONT, 0, 0));
          EXPECT_NE(font, nullptr) << name;
          // WM_GETFONT gives 0 for a control that uses the system default, and there is then no
          // font to describe.
          if (!font) continue;
          GetObjectA(font, sizeof shown, &shown);
          EXPECT_STREQ(shown.lfFaceName, metrics.lfMessageFont.lfFaceName) << name;
          EXPECT_EQ(shown.lfHeight, metrics.lfMessageFont.lfHeight) << name;
          EXPECT_EQ(shown.lfCharSet, metrics.lfMessageFont.lfCharSet) << name;
          EXPECT_EQ(shown.lfItalic, metrics.lfMessageFont.lfItalic) << name;
        }
        return true;
      },
      Click("btnCancel"),
  }));
  EXPECT_EQ(tav::SystemMessageFont().font.Name, metrics.lfMessageFont.lfFaceName);
  EXPECT_NE(tav::SystemMessageFont().handle, 0u);
}

TEST_F(DialogTest, AQuitMessageEndsTheDialogAndIsPostedAgain) {
  // WM_QUIT arrives in the dialog's own modal loop, though it is meant for the host's. The dialog
  // must end and post it again, or the host's loop would never learn that it should stop.
  EXPECT_FALSE(Run({[](HWND) {
    PostQuitMessage(7);
    return true;
  }}));
  MSG msg;
  // PM_REMOVE takes the message off the queue as well as checking it; left there, it would end the
  // next test's dialog as soon as it opened. The exit code 7 must have survived the second
  // posting.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(std::filesystem::exists(tav::ConfigFilePath));
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  // count carries the address of the caller's int; TRUE keeps the enumeration going to the next
  // window.
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int ThreadWindowCount() {
  int count = 0;
  // Covers this thread's top-level windows, including hidden helpers, so the number is useful for
  // comparing before and after and not by itself.
  EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(DialogTest, ManyOpenCancelCyclesLeaveNoObjectsBehind) {
  FullFile().WriteTo(tav::ConfigFilePath);
  auto cycle = [this](int page) { return Run({Click("cbPrn"), Click("btnCancel")}, 0, page); };
  cycle(0);  // the first run makes what lives for the whole load (the shared font)
  // Taken after the first run, so the shared font is already in the figures and they can be
  // compared exactly. One object lost in each cycle would add 200.
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  const int windows = ThreadWindowCount();
  for (int i = 0; i < 200; ++i) {
    // Fatal, with the cycle's number, so the test stops at the first bad cycle instead of
    // repeating the same failure up to 200 times. Even cycles open the database page and odd ones
    // the driver page.
    ASSERT_FALSE(cycle(i % 2)) << i;
    ASSERT_EQ(tav::win32::LiveObjectCount(), 0) << i;
  }
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
  EXPECT_EQ(ThreadWindowCount(), windows);
}

// Shown windows that take no input (the thread's hidden helper windows do not count).
BOOL CALLBACK CountDisabled(HWND hwnd, LPARAM count) {
  if (IsWindowVisible(hwnd) && !IsWindowEnabled(hwnd)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST_F(DialogTest, DestroyingTheHostWhileTheDialogRunsEndsItAsAFailureAndLeavesNothing) {
  for (int page : {0, 1}) {  // ShowConfigProperties' page and ShowDriverProperties'
    SCOPED_TRACE(page);
    FullFile().WriteTo(tav::ConfigFilePath);
    const std::string before = FileBytes();
    HostWindow other;  // another window of the host, disabled while the dialog runs
    auto host = std::make_unique<HostWindow>();
    // Counts both hosts, so exactly one window fewer is expected once the parent has been
    // destroyed.
    const int windows = ThreadWindowCount();
    // As a log-off timer of the host would: the host goes, and its owned dialog with it. The
    // export reports the failure; nothing the user typed is saved.
    Robot robot({
        Type("edSrvName", "changed"),
        Click("cbPrn"),
        [&](HWND) {
          // The dialog disables the thread's other windows too, not just its parent; this one must
          // be released as well when the dialog ends abnormally.
          EXPECT_FALSE(IsWindowEnabled(other.hwnd));
          // Windows destroys owned windows along with their owner, so the dialog's window
          // disappears under its modal loop while this step is still running.
          DestroyWindow(host->hwnd);
          return true;
        },
    });
    const HWND parent = host->hwnd;
    // Called through the exports, one for each page, because it is their return value that tells a
    // host of the failure.
    EXPECT_EQ(page == 0 ? ShowConfigProperties(parent) : ShowDriverProperties(parent), TAVKEY70_FALSE);
    EXPECT_FALSE(robot.timedOut) << "the dialog did not end when its host went";
    EXPECT_TRUE(robot.Finished());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(FindDialog(), nullptr);
    EXPECT_EQ(ThreadWindowCount(), windows - 1) << "only the host went";
    int disabled = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountDisabled, reinterpret_cast<LPARAM>(&disabled));
    // The surviving host must take input again; left disabled, it would look frozen to the user.
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(tav::win32::LiveObjectCount(), 0);
  }
  // The next call works as ever.
  EXPECT_TRUE(Run({Type("edSrvName", "next"), Click("btnOk")}));
  // "srv" from the last round's file plus "next": the "changed" typed in the broken runs was
  // dropped, and the dialog opens, edits and saves normally again.
  EXPECT_EQ(tav::ReadDBRecord(1, Saved()).server, "srvnext");
}

}  // namespace
