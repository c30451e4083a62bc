// The settings dialog through TAVKey70.dll as a host program meets it: the dialog exports
// before a path is set, InitConfigFile on a missing file, and the language template that
// the dialog records beside the host program when the language is "EN". This program lives
// in a folder of its own (with its own copy of the library), because the language files lie
// beside the host program and must not meet the other tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogRobot.h"
#include "dllTestSupport.h"
#include "tests/native/configBuilder.h"

namespace {

using namespace tavtest;

// Both exports take only an owner window, so the configuration path has to come from an earlier
// InitConfigFile call. Without one they return 0 and open no dialog, and the scripted click on
// btnOk finds nothing to act on.
TEST(DialogExports, WithoutAPathShowNothing) {
  Dll dll;
  // Starts true so that the first EXPECT_FALSE holds only if RunWith has written its answer.
  bool saw = true;
  EXPECT_EQ(RunWith({Click("btnOk")}, [&] { return dll.ShowConfigProperties()(nullptr); }, &saw), 0);
  EXPECT_FALSE(saw);
  EXPECT_EQ(RunWith({Click("btnOk")}, [&] { return dll.ShowDriverProperties()(nullptr); }, &saw), 0);
  EXPECT_FALSE(saw);
}

// The index counts from zero: 0 is the database page, 1 the driver page, and -1 means that no tab
// is selected.
int ShownPage(HWND dialog) { return static_cast<int>(SendMessageA(Control(dialog, "PageControl"), TCM_GETCURSEL, 0, 0)); }

// The steps build on each other: Cancel must leave no file, OK creates it, and the two Show
// exports then work on the path that InitConfigFile was given, since they receive none themselves.
TEST(DialogExports, InitConfigFileOnAMissingFileCreatesItOnOkAndEachShowExportOpensItsOwnPage) {
  TempFolder folder;
  const std::string path = folder.File("new.cfg");
  Dll dll;
  // InitConfigFile takes a path and no window, so its dialog must stand without an owner.
  EXPECT_EQ(RunWith({Check([](HWND d) { EXPECT_EQ(GetWindow(d, GW_OWNER), nullptr); }), Click("btnCancel")},
                    [&] { return dll.InitConfigFile()(path.c_str()); }),
            0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The order follows a user's way through the dialog: the server name on the first page, Alt+V to
  // bring up the driver page, then the driver's name and its check box. The result -1 is the
  // library's true.
  EXPECT_EQ(RunWith({Type("edSrvName", "db-host"), Alt('v'), Type("edRingBox", "ring.dll"), Click("cbRingBox"),
                     Click("btnOk")},
                    [&] { return dll.InitConfigFile()(path.c_str()); }),
            -1);
  ASSERT_TRUE(std::filesystem::exists(path));
  // Each buffer is one byte larger than the field in the configuration file, 32 bytes for a
  // database text and 28 for a driver name, which leaves room for the closing zero of a full
  // field.
  char kind[33], server[33], database[33], login[33], password[33], driver[29];
  ASSERT_EQ(dll.ReadDB()(1, kind, server, database, login, password), -1);
  // The script never touches the kind, so this text is what the library itself stores for a new
  // file.
  EXPECT_STREQ(kind, "MSS Microsoft SQL Server");
  EXPECT_STREQ(server, "db-host");
  // Slot 7 is the ring box. ReadDriver gives an empty name for a slot that is switched off, so
  // reading the name back proves that the check box was saved as well as the text.
  ASSERT_EQ(dll.ReadDriver()(7, driver), -1);
  EXPECT_STREQ(driver, "ring.dll");
  // The exports over the file that now exists: each opens on its own page; OK saves,
  // Cancel does not.
  EXPECT_EQ(RunWith({Check([](HWND d) { EXPECT_EQ(ShownPage(d), 1) << "the driver page"; }), Click("btnOk")},
                    [&] { return dll.ShowDriverProperties()(nullptr); }),
            -1);
  EXPECT_EQ(RunWith({Check([](HWND d) { EXPECT_EQ(ShownPage(d), 0) << "the database page"; }), Click("btnCancel")},
                    [&] { return dll.ShowConfigProperties()(nullptr); }),
            0);
}

// The language files beside this program, removed again at the end.
class LanguageFiles : public ::testing::Test {
 protected:
  // Runs before the test body builds its Dll, which matters because the library reads the language
  // file while loading. The streams are temporaries, so each file is closed again at the end of
  // its statement.
  void SetUp() override {
    std::ofstream(ProgramFolder() + "tavusr70.ini", std::ios::binary) << "[语言设置]\r\n系统语言=EN\r\n";
    // Leaves a language file of zero bytes: it exists but holds no key, which is the state from
    // which the library records its template.
    std::ofstream(ProgramFolder() + "TAVKey70.lng", std::ios::binary);
    // With a configuration file in place, InitConfigFile returns -1 without opening a dialog, and
    // the tests can go straight to ShowConfigProperties.
    ConfigBuilder(0).Tag("8000").Kind(1, "MSS Microsoft SQL Server").Credentials(1, "", "", "", "").WriteTo(config.File("c.cfg"));
  }
  void TearDown() override {
    std::filesystem::remove(ProgramFolder() + "tavusr70.ini");
    std::filesystem::remove(ProgramFolder() + "TAVKey70.lng");
  }
  std::string Language() const { return ReadAll(ProgramFolder() + "TAVKey70.lng"); }
  // Splits the file at its line ends and drops the CR of each, so "a\r\nb\r\n" gives "a" and "b",
  // with no empty entry for the final line end.
  std::vector<std::string> LanguageLines() const {
    std::istringstream in(Language());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  TempFolder config;
};

// Compared as a whole, so the order of the keys counts as much as their texts. The tab captions
// begin with a blank and stand in quotes; the quotes belong to the file only and are gone when the
// text reaches the tab.
const std::vector<std::string> kTemplate = {
    "[TConfigPropertiesForm]", "Caption=参数设置", "Hint=", "btnOk.Hint=", "btnOk.Caption=确定(&O)",
    "btnCancel.Hint=", "btnCancel.Caption=取消(&C)", "PageControl.Hint=", "TabSheet1.Hint=",
    "TabSheet1.Caption=\" 数据库(&B)\"", "GroupBox1.Hint=", "GroupBox1.Caption=", "Label1.Hint=",
    "Label1.Caption=服务器名称(&S)：", "Label2.Hint=", "Label2.Caption=数据库名称(&D)：", "Label3.Hint=",
    "Label3.Caption=登录用户名(&U)：", "Label4.Hint=", "Label4.Caption=登录密码(&W)：", "edSrvName.Hint=",
    "edSrvName.Text=", "edDBName.Hint=", "edDBName.Text=", "edUserName.Hint=", "edUserName.Text=",
    "edUserPwd.Hint=", "edUserPwd.Text=", "TabSheet3.Hint=", "TabSheet3.Caption=\" 驱动接口(&V)\"",
    "cbUserCard.Hint=", "cbUserCard.Caption=员工卡：", "edUserCard.Hint=", "edUserCard.Text=", "edPrn.Hint=",
    "edPrn.Text=", "cbPrn.Hint=", "cbPrn.Caption=厨房打印机：", "cbShutDown.Hint=", "cbShutDown.Caption=自动关机：",
    "edShutDown.Hint=", "edShutDown.Text=", "btnShutDownBrowse.Hint=", "btnShutDownBrowse.Caption=",
    "btnShutDownSetup.Hint=", "btnShutDownSetup.Caption=", "btnBillBrowse.Hint=", "btnBillBrowse.Caption=",
    "edBill.Hint=", "edBill.Text=", "cbBill.Hint=", "cbBill.Caption=打印餐单：", "cbMoneyDrawer.Hint=",
    "cbMoneyDrawer.Caption=钱箱接口：", "edMoneyDrawer.Hint=", "edMoneyDrawer.Text=", "btnMoneyDrawerBrowse.Hint=",
    "btnMoneyDrawerBrowse.Caption=", "btnMoneyDrawerSetup.Hint=", "btnMoneyDrawerSetup.Caption=",
    "btnICCardBrowse.Hint=", "btnICCardBrowse.Caption=", "edICCard.Hint=", "edICCard.Text=", "cbICCard.Hint=",
    "cbICCard.Caption=储值卡/一卡通：", "btnUserCardBrowse.Hint=", "btnUserCardBrowse.Caption=",
    "btnUserCardSetup.Hint=", "btnUserCardSetup.Caption=", "btnPrnBrowse.Hint=", "btnPrnBrowse.Caption=",
    "btnPrnSetup.Hint=", "btnPrnSetup.Caption=", "btnBillSetup.Hint=", "btnBillSetup.Caption=",
    "btnICCardSetup.Hint=", "btnICCardSetup.Caption=", "cbRingBox.Hint=", "cbRingBox.Caption=语音盒：",
    "edRingBox.Hint=", "edRingBox.Text=", "btnRingBoxBrowse.Hint=", "btnRingBoxBrowse.Caption=",
    "btnRingBoxSetup.Hint=", "btnRingBoxSetup.Caption=", "OpenDialog.Filter=驱动接口(*.dll)|*.dll",
    "OpenDialog.Title=驱动接口",
};

// The buffer is zeroed first, so a tab that does not exist gives an empty string.
std::string TabText(HWND tabs, int index) {
  char text[128] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(LanguageFiles, FirstCreationRecordsTheTemplateAndTheNextLoadAppliesItsTexts) {
  const std::string path = config.File("c.cfg");
  {
    // The inner block ends this Dll before the file is edited, so that the second one below starts
    // with a load of its own.
    Dll dll;
    ASSERT_EQ(dll.InitConfigFile()(path.c_str()), -1);
    EXPECT_EQ(RunWith({Check([](HWND d) {
                         EXPECT_EQ(Text(d), "参数设置") << "the recording run shows the form's own texts";
                         EXPECT_EQ(Text(d, "btnOk"), "确定(&O)");
                       }),
                       Click("btnCancel")},
                      [&] { return dll.ShowConfigProperties()(nullptr); }),
              0);
    // Checked while the library is still loaded: the template must be on disk by the time the
    // dialog has closed, not only after unloading.
    EXPECT_EQ(LanguageLines(), kTemplate);
  }
  std::string edited = Language();
  // Each search text includes its key, so a caption cannot be replaced under another control. The
  // first pair has no control name before it and relies on find taking the first match, the form's
  // own caption at the top of the section.
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Caption=参数设置", "Caption=Settings"},
           {"btnOk.Caption=确定(&O)", "btnOk.Caption=OK(&O)"},
           {"TabSheet3.Caption=\" 驱动接口(&V)\"", "TabSheet3.Caption=\" Drivers(&V)\""},
           {"Label1.Caption=服务器名称(&S)：", "Label1.Caption=&Server:"}}) {
    const auto at = edited.find(from);
    // Stops the test here, because replace would throw when given npos as its position.
    ASSERT_NE(at, std::string::npos) << from;
    edited.replace(at, from.size(), to);
  }
  { std::ofstream(ProgramFolder() + "TAVKey70.lng", std::ios::binary) << edited; }
  Dll dll;  // the language file is read when the library loads
  ASSERT_EQ(dll.InitConfigFile()(path.c_str()), -1);
  EXPECT_EQ(RunWith({Check([](HWND d) {
                       EXPECT_EQ(Text(d), "Settings");
                       EXPECT_EQ(Text(d, "btnOk"), "OK(&O)");
                       EXPECT_EQ(Text(d, "Label1"), "&Server:");
                       EXPECT_EQ(TabText(Control(d, "PageControl"), 1), " Drivers(&V)");
                     }),
                     Alt('s'),  // the translated accelerator works
                     Check([](HWND d) { EXPECT_EQ(FocusName(d), "edSrvName"); }),
                     Click("btnCancel")},
                    [&] { return dll.ShowConfigProperties()(nullptr); }),
            0);
  EXPECT_EQ(Language(), edited) << "a run that finds every key writes nothing";
}

// The size of text's lines (CR LF between them) in the window's font, measured line by line:
// the widest line and one line height per line.
SIZE LinesSize(HWND window, const std::string& text) {
  HDC dc = GetDC(window);
  // A fresh DC carries the system font, so the window's own font must be selected or the widths
  // would not match what the control draws. The old font goes back in before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE total{0, 0};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A CR left on the line would be measured as a character and could widen the result.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
    total.cx = std::max(total.cx, size.cx);
    // The height comes from the font and not from the measured text, so an empty line counts in
    // full. "First\r\nSecond line" gives the width of "Second line" and twice tmHeight.
    total.cy += metrics.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return total;
}

// Measures the whole window, borders included. Right and bottom lie just outside the rectangle, so
// the plain differences are the width and height.
SIZE WindowSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The language file keeps one value per line, so a line break is stored as a backslash and an n,
// and the library turns it into CR LF for the window. Labels are checked for their size, buttons
// for their style.
TEST_F(LanguageFiles, AValueOfTwoLinesGivesACaptionOfTwoLines) {
  struct Case {
    const char* name;
    const char* stored;   // as the language file holds it
    const char* caption;  // as the window shows it
  };
  const std::vector<Case> labels = {
      {"Label1", "First\\nSecond line", "First\r\nSecond line"},
      {"Label2", "A longer first line\\nB", "A longer first line\r\nB"},
      {"Label3", "One line only", "One line only"},
      {"Label4", "Three\\nlines\\nhere", "Three\r\nlines\r\nhere"},
  };
  const std::vector<Case> buttons = {
      {"cbUserCard", "Staff card\\nreader:", "Staff card\r\nreader:"},
      {"cbPrn", "Kitchen printer:", "Kitchen printer:"},
      {"btnOk", "OK\\nsave", "OK\r\nsave"},
  };
  std::string file = "[TConfigPropertiesForm]\r\n";
  for (const auto& rows : {labels, buttons}) {
    // Label1 becomes the single file line Label1.Caption=First\nSecond line, where \n is still two
    // characters.
    for (const Case& c : rows) file += std::string(c.name) + ".Caption=" + c.stored + "\r\n";
  }
  { std::ofstream(ProgramFolder() + "TAVKey70.lng", std::ios::binary) << file; }
  const std::string path = config.File("c.cfg");
  Dll dll;
  ASSERT_EQ(dll.InitConfigFile()(path.c_str()), -1);
  EXPECT_EQ(RunWith({Check([&](HWND d) {
                       for (const Case& c : labels) {
                         HWND label = Control(d, c.name);
                         EXPECT_EQ(Text(label), c.caption) << c.name;
                         const SIZE want = LinesSize(label, c.caption), got = WindowSize(label);
                         EXPECT_EQ(got.cx, want.cx) << c.name << ": as wide as its widest line";
                         EXPECT_EQ(got.cy, want.cy) << c.name << ": one line height per line";
                       }
                       for (const Case& c : buttons) {
                         HWND button = Control(d, c.name);
                         EXPECT_EQ(Text(button), c.caption) << c.name;
                         // A Windows button breaks its caption into lines only with BS_MULTILINE.
                         // The style is checked in both directions: btnOk must have it, and cbPrn
                         // with its one line must not.
                         const bool twoLines = std::string(c.caption).find('\n') != std::string::npos;
                         EXPECT_EQ((GetWindowLongA(button, GWL_STYLE) & BS_MULTILINE) != 0, twoLines) << c.name;
                       }
                     }),
                     Click("btnCancel")},
                    [&] { return dll.ShowConfigProperties()(nullptr); }),
            0);
}

}  // namespace
