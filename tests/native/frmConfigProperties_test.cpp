// The settings form without a window system: its shape as the form is built from its
// table, the language template it records, and Browse with a stand-in file dialog. The
// dialog routine that fills, runs and stores the form is tested in configDialog_test.cpp.
#include "forms/frmConfigProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config_builder.h"
#include "libraryState.h"
#include "translate/unitTranslate.h"

namespace {

using tav::TConfigPropertiesForm;
using tavtest::TempFolder;

// The form has no owner, so the returned pointer is what frees it. Going through CreateForm
// matters for the language tests at the end: creating the form is what records the template or
// applies the edited texts.
std::unique_ptr<TConfigPropertiesForm> NewDialog() {
  return std::unique_ptr<TConfigPropertiesForm>(tav::CreateForm<TConfigPropertiesForm>(nullptr));
}

// Looks a component up by name and checks its type in one step. An unknown name and a component of
// another class both end as a null pointer after the cast, and both throw, so a test stops with
// the name in its message instead of following a null pointer.
template <class T>
T& Get(const tav::TComponent& form, const std::string& name) {
  auto* found = dynamic_cast<T*>(form.FindComponent(name));
  if (!found) throw std::runtime_error("no " + name);
  return *found;
}

// ---------------------------------------------------------------------------------------
// Shape

TEST(ConfigPropertiesForm, OwnsItsComponentsInTheTranslatorsOrder) {
  // This order is visible outside the form: the recorded language template further down runs
  // through the components in the same sequence. Moving an entry here goes together with moving
  // its lines in kTemplate.
  const std::vector<std::string> expected = {
      "btnOk", "btnCancel", "PageControl", "TabSheet1", "GroupBox1", "Label1", "Label2", "Label3",
      "Label4", "edSrvName", "edDBName", "edUserName", "edUserPwd", "TabSheet3", "cbUserCard",
      "edUserCard", "edPrn", "cbPrn", "cbShutDown", "edShutDown", "btnShutDownBrowse",
      "btnShutDownSetup", "btnBillBrowse", "edBill", "cbBill", "cbMoneyDrawer", "edMoneyDrawer",
      "btnMoneyDrawerBrowse", "btnMoneyDrawerSetup", "btnICCardBrowse", "edICCard", "cbICCard",
      "btnUserCardBrowse", "btnUserCardSetup", "btnPrnBrowse", "btnPrnSetup", "btnBillSetup",
      "btnICCardSetup", "cbRingBox", "edRingBox", "btnRingBoxBrowse", "btnRingBoxSetup",
      "ImageList", "OpenDialog"};
  auto form = NewDialog();
  std::vector<std::string> owned;
  for (std::size_t i = 0; i < form->ComponentCount(); ++i) owned.push_back(form->Components(i)->Name());
  EXPECT_EQ(owned, expected);
}

TEST(ConfigPropertiesForm, FormSettings) {
  auto form = NewDialog();
  EXPECT_EQ(form->ClassName(), "TConfigPropertiesForm");
  EXPECT_EQ(form->Caption(), "参数设置");
  EXPECT_EQ(form->ClientWidth(), 449);
  EXPECT_EQ(form->ClientHeight(), 262);
  // 449 of client width plus 6 of frame. With 25 added to the client height of 262, the form
  // measures 455 by 287, the size used in the centring cases of the base form tests.
  EXPECT_EQ(form->Width(), 455) << "outer size with the dialog frame";
  EXPECT_EQ(form->Left(), 388);
  EXPECT_EQ(form->Top(), 192);
  EXPECT_EQ(form->BorderStyle, tav::TBorderStyle::Dialog);
  EXPECT_EQ(form->BorderIcons, tav::biSystemMenu);
  EXPECT_TRUE(form->KeyPreview);
  EXPECT_EQ(form->ActiveControl(), form->PageControl);
  EXPECT_EQ(form->PageControl->ActivePageIndex(), 0);
}

// An empty parent in the table stands for the form itself. Positions are relative to the direct
// parent, so the labels and boxes of the first page count from the corner of GroupBox1 and not
// from the page.
TEST(ConfigPropertiesForm, ControlsPlacesAndSettings) {
  struct Case {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* caption;
  } cases[] = {
      {"btnOk", "", 352, 8, 89, 25, "确定(&O)"},
      {"btnCancel", "", 352, 40, 89, 25, "取消(&C)"},
      {"PageControl", "", 8, 8, 337, 246, ""},
      {"GroupBox1", "TabSheet1", 16, 8, 297, 153, ""},
      {"Label1", "GroupBox1", 24, 24, 90, 12, "服务器名称(&S)："},
      {"Label4", "GroupBox1", 24, 120, 78, 12, "登录密码(&W)："},
      {"edSrvName", "GroupBox1", 128, 20, 145, 20, ""},
      {"edUserPwd", "GroupBox1", 128, 116, 145, 20, ""},
      {"cbUserCard", "TabSheet3", 8, 14, 89, 17, "员工卡："},
      {"cbICCard", "TabSheet3", 8, 154, 105, 17, "储值卡/一卡通："},
      {"edRingBox", "TabSheet3", 120, 180, 145, 20, ""},
      {"btnRingBoxBrowse", "TabSheet3", 272, 178, 25, 25, ""},
      {"btnRingBoxSetup", "TabSheet3", 296, 178, 25, 25, ""},
      {"btnBillSetup", "TabSheet3", 296, 94, 25, 25, ""},
  };
  auto form = NewDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up as TControl, the common base, because the table mixes buttons, labels, boxes and
    // check boxes.
    const auto& control = Get<tav::TControl>(*form, c.name);
    EXPECT_EQ(control.Parent()->Name(), *c.parent ? c.parent : "ConfigPropertiesForm");
    EXPECT_EQ(control.Left(), c.left);
    EXPECT_EQ(control.Top(), c.top);
    EXPECT_EQ(control.Width(), c.width);
    EXPECT_EQ(control.Height(), c.height);
    EXPECT_EQ(control.Caption(), c.caption);
  }
  // The leading blank belongs to the caption. It is also why the template holds the two tab
  // captions in quotes: without them the blank would be lost on reading.
  EXPECT_EQ(Get<tav::TTabSheet>(*form, "TabSheet1").Caption(), " 数据库(&B)");
  EXPECT_EQ(Get<tav::TTabSheet>(*form, "TabSheet3").Caption(), " 驱动接口(&V)");
  // Pages are addressed by position, not by the number in their name: index 1 is TabSheet3.
  EXPECT_EQ(form->PageControl->Pages(0)->Name(), "TabSheet1");
  EXPECT_EQ(form->PageControl->Pages(1)->Name(), "TabSheet3");
  // The index points into the list of image resources checked below, so 1 selects kIconDriver.
  EXPECT_EQ(form->PageControl->Pages(1)->ImageIndex(), 1);

  EXPECT_EQ(form->btnOk->ModalResult, tav::mrOk);
  EXPECT_FALSE(form->btnOk->Cancel);
  EXPECT_FALSE(form->btnOk->Default);
  EXPECT_FALSE(static_cast<bool>(form->btnOk->OnClick)) << "OK only closes the dialog";
  EXPECT_EQ(form->btnCancel->ModalResult, tav::mrCancel);
  EXPECT_TRUE(form->btnCancel->Cancel);
  EXPECT_EQ(form->btnOk->Glyph(), tav::kGlyphOk);
  EXPECT_EQ(form->btnCancel->Glyph(), tav::kGlyphCancel);

  // This has to be an ASSERT, since the next line follows the pointer.
  ASSERT_NE(form->PageControl->Images(), nullptr);
  EXPECT_EQ(form->PageControl->Images()->ImageResources, (std::vector<int>{tav::kIconDatabase, tav::kIconDriver}));

  EXPECT_EQ(form->OpenDialog->Title, "驱动接口");
  EXPECT_EQ(form->OpenDialog->Filter, "驱动接口(*.dll)|*.dll");
  // The whole set of flags is compared, so an additional option fails the test just as a missing
  // one does.
  EXPECT_EQ(form->OpenDialog->Options, tav::ofHideReadOnly | tav::ofPathMustExist | tav::ofFileMustExist |
                                           tav::ofEnableSizing | tav::ofDontAddToRecent);
  EXPECT_EQ(form->OpenDialog->InitialDir, "");
  EXPECT_EQ(form->OpenDialog->DefaultExt, "");
}

TEST(ConfigPropertiesForm, BoxesTakeOnlyWhatTheFileHolds) {
  auto form = NewDialog();
  // The four boxes of the database page share one limit, and the password box alone hides what is
  // typed.
  for (tav::TEdit* edit : {form->edSrvName, form->edDBName, form->edUserName, form->edUserPwd}) {
    EXPECT_EQ(edit->MaxLength(), 16) << edit->Name();
    EXPECT_EQ(edit->PasswordChar(), edit == form->edUserPwd ? '*' : '\0') << edit->Name();
  }
  for (const auto& row : form->DriverRows()) {
    // The same limit of 28 decides in the Browse tests whether a picked name is taken over or
    // refused.
    EXPECT_EQ(row.edit->MaxLength(), 28) << row.edit->Name();
    EXPECT_EQ(row.edit->PasswordChar(), '\0');
  }
}

TEST(ConfigPropertiesForm, LabelsFocusTheirRowsEditBox) {
  // A label cannot take the focus itself, so the shortcut letter in its caption needs a box to
  // pass it on to.
  auto form = NewDialog();
  EXPECT_EQ(Get<tav::TLabel>(*form, "Label1").FocusControl(), form->edSrvName);
  EXPECT_EQ(Get<tav::TLabel>(*form, "Label2").FocusControl(), form->edDBName);
  EXPECT_EQ(Get<tav::TLabel>(*form, "Label3").FocusControl(), form->edUserName);
  EXPECT_EQ(Get<tav::TLabel>(*form, "Label4").FocusControl(), form->edUserPwd);
}

// Walks the tab stops of a page, as Tab does, from its first control.
std::vector<std::string> TabWalk(TConfigPropertiesForm& form, int page, const char* first, int steps) {
  // The page is selected before the walk because the expected lists hold controls of the active
  // page and never those of the other one.
  form.PageControl->SetActivePageIndex(page);
  std::vector<std::string> names;
  tav::TWinControl* current = &Get<tav::TWinControl>(form, first);
  for (int i = 0; i < steps; ++i) {
    // The name is noted before the step, so steps counts the starting control too. The walk of
    // eight on the first page ends on PageControl again and so shows that the ring closes after
    // seven stops.
    names.push_back(current->Name());
    current = form.FindNextControl(current, true, true);
  }
  return names;
}

TEST(ConfigPropertiesForm, TabOrderOfBothPages) {
  auto form = NewDialog();
  EXPECT_EQ(TabWalk(*form, 0, "PageControl", 8),
            (std::vector<std::string>{"PageControl", "edSrvName", "edDBName", "edUserName", "edUserPwd",
                                      "btnOk", "btnCancel", "PageControl"}));
  // Seven rows of four controls and the two buttons of the form make 30 names. The walk starts at
  // the first check box, so PageControl does not appear. The tab order is independent of the order
  // in which the form owns its components.
  EXPECT_EQ(TabWalk(*form, 1, "cbUserCard", 30),
            (std::vector<std::string>{
                "cbUserCard", "edUserCard", "btnUserCardBrowse", "btnUserCardSetup",
                "cbPrn", "edPrn", "btnPrnBrowse", "btnPrnSetup",
                "cbShutDown", "edShutDown", "btnShutDownBrowse", "btnShutDownSetup",
                "cbBill", "edBill", "btnBillSetup", "btnBillBrowse",  // Setup before Browse
                "cbMoneyDrawer", "edMoneyDrawer", "btnMoneyDrawerBrowse", "btnMoneyDrawerSetup",
                "cbICCard", "edICCard", "btnICCardBrowse", "btnICCardSetup",
                "cbRingBox", "edRingBox", "btnRingBoxBrowse", "btnRingBoxSetup",
                "btnOk", "btnCancel"}));
}

// The handler's name in the table is the button's name with Click added. The Setup button of the
// ICCard row is the exception: its handler is spelt with a single C, and the test fixes that
// spelling.
TEST(ConfigPropertiesForm, TableNamesEveryClickHandler) {
  std::vector<std::pair<std::string, std::string>> wired;
  for (const auto& decl : tav::kConfigPropertiesComponents) {
    if (decl.onClick) wired.emplace_back(decl.name, decl.handlerName);
  }
  // Seven driver rows with a Browse and a Setup button each give 14; btnOk and btnCancel have no
  // handler in the table.
  ASSERT_EQ(wired.size(), 14u);
  for (const auto& [button, handler] : wired) {
    const std::string expected = button == "btnICCardSetup" ? "btnICardSetupClick" : button + "Click";
    EXPECT_EQ(handler, expected);
  }
}

TEST(ConfigPropertiesForm, PicturesAreSixteenSquareWithATransparentBackground) {
  std::vector<std::vector<std::uint32_t>> seen;
  for (int id : {tav::kGlyphOk, tav::kGlyphCancel, tav::kGlyphBrowse, tav::kGlyphSetup, tav::kIconDatabase,
                 tav::kIconDriver}) {
    SCOPED_TRACE(id);
    const auto pixels = tav::GlyphPixels(id);
    // 16 by 16 pixels, one 32-bit value for each, with the alpha in the top byte. This is an
    // ASSERT because pixels[0] is read further down.
    ASSERT_EQ(pixels.size(), 256u);
    int transparent = 0;
    for (std::uint32_t p : pixels) {
      EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 0xFF) << "alpha is all or nothing";
      // The comparison counts as 1 or 0, so the sum is the number of fully transparent pixels.
      transparent += (p >> 24) == 0;
    }
    EXPECT_GT(transparent, 40) << "the background shows through";
    // The two limits mirror each other: more than 40 pixels must be transparent and, since 256 -
    // 216 = 40, more than 40 must be opaque.
    EXPECT_LT(transparent, 216) << "there is a picture";
    EXPECT_EQ(pixels[0] >> 24, 0u) << "the top left corner is background";
    // Comparing with the pictures seen so far covers each pair once.
    for (const auto& other : seen) EXPECT_NE(pixels, other) << "each picture is its own";
    seen.push_back(pixels);
  }
  // Both the id for no picture and an id that names none give an empty vector, so a caller can
  // test for that before drawing.
  EXPECT_TRUE(tav::GlyphPixels(tav::kGlyphNone).empty());
  EXPECT_TRUE(tav::GlyphPixels(99).empty());
}

// ---------------------------------------------------------------------------------------
// Browse and Setup, with a file dialog that plays the user

class FileDialogUser {
 public:
  // Installs itself as the runner of file dialogs and keeps the one it replaces. The runner
  // captures this, so the object must stay where it is and outlive the clicks it answers.
  // previous_ is declared last, so the counter and the strings are already initialised when the
  // runner is installed.
  explicit FileDialogUser(std::function<bool(tav::TOpenDialog&)> pick)
      : previous_(tav::SetFileDialogRunner([this, pick](tav::TOpenDialog& d) {
          ++runs;
          // The proposed name and the title are copied before pick runs, because pick overwrites
          // FileName with the user's choice.
          proposed = d.FileName;
          title = d.Title;
          return pick(d);
        })) {}
  // Putting the earlier runner back keeps one test's user out of the next. Where two of these
  // objects overlap, they have to go in the reverse order of their creation.
  ~FileDialogUser() { tav::SetFileDialogRunner(previous_); }
  int runs = 0;
  std::string proposed, title;

 private:
  tav::FileDialogRunner previous_;
};

// Acts as a user who confirms: the path goes into the dialog and true reports the pick.
bool Picks(tav::TOpenDialog& d, const std::string& path) {
  d.FileName = path;
  return true;
}

TEST(BrowseDriver, StoresTheBareNameOfAPickThatFits) {
  // The limit of 28 counts bytes, not characters. The long Chinese name has 16 characters and
  // ".dll", 20 in all, yet it is refused: at two bytes for each Chinese character in GBK it
  // already takes 36. A name of exactly 28 bytes is stored and one of 29 leaves the old text in
  // place.
  struct Case {
    const char* before;
    bool picked;
    std::string path;
    std::string after;
  } cases[] = {
      {"old.dll", true, "C:\\drivers\\printer.dll", "printer.dll"},
      {"", true, "D:\\a\\b\\c\\Kitchen Printer.DLL", "Kitchen Printer.DLL"},
      {"old.dll", false, "C:\\drivers\\ignored.dll", "old.dll"},          // cancelled
      {"old.dll", true, "C:\\x\\" + std::string(28, 'n'), std::string(28, 'n')},
      {"old.dll", true, "C:\\x\\" + std::string(29, 'n'), "old.dll"},     // would be stored cut
      {"old.dll", true, "C:\\x\\打印机驱动程序接口库文件名称很长.dll", "old.dll"},
      {"", true, "C:\\x\\厨房打印.dll", "厨房打印.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new form for each case, so that no text or check mark is carried over from the case
    // before.
    auto form = NewDialog();
    // Index 1 is the row that btnPrnBrowse belongs to, as in the list of buttons in the next test.
    auto& row = form->DriverRows()[1];
    row.edit->SetText(c.before);
    row.check->SetChecked(false);
    // When the case is a cancelled dialog, the && stops before Picks: FileName stays as proposed
    // and the runner returns false.
    FileDialogUser user([&](tav::TOpenDialog& d) { return c.picked && Picks(d, c.path); });
    Get<tav::TBitBtn>(*form, "btnPrnBrowse").Click();
    EXPECT_EQ(user.runs, 1);
    EXPECT_EQ(user.proposed, c.before) << "the dialog proposes the box's text";
    EXPECT_EQ(user.title, "驱动接口");
    EXPECT_EQ(row.edit->Text(), c.after);
    EXPECT_FALSE(row.check->Checked()) << "Browse leaves the check box alone";
    EXPECT_EQ(form->ModalResult(), tav::mrNone) << "a row button does not close the dialog";
  }
}

TEST(BrowseDriver, EachRowsButtonFillsItsOwnRow) {
  // The buttons stand in the order of DriverRows, so one index serves for both. This is neither
  // the order of ownership nor that of the language template.
  const char* browse[] = {"btnUserCardBrowse", "btnPrnBrowse", "btnShutDownBrowse", "btnBillBrowse",
                          "btnMoneyDrawerBrowse", "btnICCardBrowse", "btnRingBoxBrowse"};
  for (int n = 0; n < 7; ++n) {
    auto form = NewDialog();
    FileDialogUser user([&](tav::TOpenDialog& d) { return Picks(d, "C:\\d\\row" + std::to_string(n) + ".dll"); });
    Get<tav::TBitBtn>(*form, browse[n]).Click();
    // All seven boxes are looked at after a click, so a button that fills a wrong row shows up
    // both as an empty box and as an unexpected text.
    for (int m = 0; m < 7; ++m) {
      EXPECT_EQ(form->DriverRows()[m].edit->Text(), m == n ? "row" + std::to_string(n) + ".dll" : "")
          << browse[n] << " row " << m;
    }
  }
}

// The name is what follows the last backslash, slash or colon, and a path that ends in a separator
// has an empty name. The path must be read from its start in GBK characters: searching backwards
// for 0x5C would cut "\x81\x5C" in half. In the case with two 0x5C in a row, the first belongs to
// the character and the second separates. A lead byte at the very end is kept as it is.
TEST(BareFileName, TakesWholeCharactersOnly) {
  // Some literals below are split after an escape because a hex escape takes in all hex digits
  // that follow: "\x5Ca" would be read as a single, too large value.
  struct Case {
    std::string path, name;
  } cases[] = {
      {"C:\\drivers\\printer.dll", "printer.dll"},
      {"printer.dll", "printer.dll"},
      {"C:printer.dll", "printer.dll"},
      {"\\\\server\\share\\x.dll", "x.dll"},
      {"C:/mixed\\seps/x.dll", "x.dll"},
      {"C:\\folder\\", ""},
      {"", ""},
      {"C:\\驱动\\厨房.dll", "厨房.dll"},
      // A GBK character whose trail byte is 0x5C ('\') is part of the name.
      {"C:\\d\\\x81\x5C" "a.dll", "\x81\x5C" "a.dll"},
      {"C:\\\x81\x5C\\b.dll", "b.dll"},
      {"C:\\d\\tail\x81", "tail\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(tav::BareFileName(c.path), c.name) << c.path;
}

// ---------------------------------------------------------------------------------------
// The language template

class LanguageFiles : public tavtest::LibraryState {
 protected:
  void SetUp() override {
    // The base class sets up the library's shared state before the translator is loaded into it.
    LibraryState::SetUp();
    std::ofstream(folder.File("tavusr70.ini")) << "[语言设置]\r\n系统语言=EN\r\n";
    // The stream closes at once and leaves an empty file, so the lines found later were written by
    // creating the form.
    std::ofstream(folder.File("TAVKey70.lng"));
    // Comes after both files are written: the language file is read at this moment, and a later
    // change on disk goes unseen until the translator is loaded again.
    tav::LoadTranslatorAtLoadTime(folder.path().string() + "/");
  }
  std::vector<std::string> Lines() const {
    std::istringstream in(tavtest::ReadAll(folder.File("TAVKey70.lng")));
    std::vector<std::string> lines;
    // getline splits at the line feed and leaves the carriage return, which is taken off here.
    // Blank lines are kept as empty strings, so a stray one in the file breaks the comparison with
    // the template.
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  TempFolder folder;
};

// Empty texts are recorded too, which gives a translator a line to fill in for each of them.
// Within a component Hint comes before Caption or Text. PageControl has a Hint alone, ImageList
// has no line at all, and OpenDialog contributes its Filter and Title at the end.
const std::vector<std::string> kTemplate = {
    "[TConfigPropertiesForm]",
    "Caption=参数设置",
    "Hint=",
    "btnOk.Hint=",
    "btnOk.Caption=确定(&O)",
    "btnCancel.Hint=",
    "btnCancel.Caption=取消(&C)",
    "PageControl.Hint=",
    "TabSheet1.Hint=",
    "TabSheet1.Caption=\" 数据库(&B)\"",
    "GroupBox1.Hint=",
    "GroupBox1.Caption=",
    "Label1.Hint=",
    "Label1.Caption=服务器名称(&S)：",
    "Label2.Hint=",
    "Label2.Caption=数据库名称(&D)：",
    "Label3.Hint=",
    "Label3.Caption=登录用户名(&U)：",
    "Label4.Hint=",
    "Label4.Caption=登录密码(&W)：",
    "edSrvName.Hint=",
    "edSrvName.Text=",
    "edDBName.Hint=",
    "edDBName.Text=",
    "edUserName.Hint=",
    "edUserName.Text=",
    "edUserPwd.Hint=",
    "edUserPwd.Text=",
    "TabSheet3.Hint=",
    "TabSheet3.Caption=\" 驱动接口(&V)\"",
    "cbUserCard.Hint=",
    "cbUserCard.Caption=员工卡：",
    "edUserCard.Hint=",
    "edUserCard.Text=",
    "edPrn.Hint=",
    "edPrn.Text=",
    "cbPrn.Hint=",
    "cbPrn.Caption=厨房打印机：",
    "cbShutDown.Hint=",
    "cbShutDown.Caption=自动关机：",
    "edShutDown.Hint=",
    "edShutDown.Text=",
    "btnShutDownBrowse.Hint=",
    "btnShutDownBrowse.Caption=",
    "btnShutDownSetup.Hint=",
    "btnShutDownSetup.Caption=",
    "btnBillBrowse.Hint=",
    "btnBillBrowse.Caption=",
    "edBill.Hint=",
    "edBill.Text=",
    "cbBill.Hint=",
    "cbBill.Caption=打印餐单：",
    "cbMoneyDrawer.Hint=",
    "cbMoneyDrawer.Caption=钱箱接口：",
    "edMoneyDrawer.Hint=",
    "edMoneyDrawer.Text=",
    "btnMoneyDrawerBrowse.Hint=",
    "btnMoneyDrawerBrowse.Caption=",
    "btnMoneyDrawerSetup.Hint=",
    "btnMoneyDrawerSetup.Caption=",
    "btnICCardBrowse.Hint=",
    "btnICCardBrowse.Caption=",
    "edICCard.Hint=",
    "edICCard.Text=",
    "cbICCard.Hint=",
    "cbICCard.Caption=储值卡/一卡通：",
    "btnUserCardBrowse.Hint=",
    "btnUserCardBrowse.Caption=",
    "btnUserCardSetup.Hint=",
    "btnUserCardSetup.Caption=",
    "btnPrnBrowse.Hint=",
    "btnPrnBrowse.Caption=",
    "btnPrnSetup.Hint=",
    "btnPrnSetup.Caption=",
    "btnBillSetup.Hint=",
    "btnBillSetup.Caption=",
    "btnICCardSetup.Hint=",
    "btnICCardSetup.Caption=",
    "cbRingBox.Hint=",
    "cbRingBox.Caption=语音盒：",
    "edRingBox.Hint=",
    "edRingBox.Text=",
    "btnRingBoxBrowse.Hint=",
    "btnRingBoxBrowse.Caption=",
    "btnRingBoxSetup.Hint=",
    "btnRingBoxSetup.Caption=",
    "OpenDialog.Filter=驱动接口(*.dll)|*.dll",
    "OpenDialog.Title=驱动接口",
};

TEST_F(LanguageFiles, FirstCreationRecordsTheCompleteTemplateAndLooksUnchanged) {
  auto form = NewDialog();
  // The comparison covers order and completeness, so a new component on the form needs its lines
  // in kTemplate as well.
  EXPECT_EQ(Lines(), kTemplate);
  EXPECT_EQ(form->Caption(), "参数设置");
  EXPECT_EQ(form->btnOk->Caption(), "确定(&O)");
}

TEST_F(LanguageFiles, LaterCreationsApplyTheEditedTexts) {
  // The first creation fills the empty file; the form itself is dropped at once, for the file is
  // what counts here.
  NewDialog();
  const std::string recorded = tavtest::ReadAll(folder.File("TAVKey70.lng"));
  NewDialog();
  EXPECT_EQ(tavtest::ReadAll(folder.File("TAVKey70.lng")), recorded) << "the second creation writes nothing";

  std::string edited = tavtest::ReadAll(folder.File("TAVKey70.lng"));
  auto replace = [&](const std::string& from, const std::string& to) {
    // The first match is the one replaced, so the searched text must be long enough to hit the
    // intended line. "Caption=参数设置" finds the form's own caption near the top.
    const auto at = edited.find(from);
    // A failed ASSERT leaves this lambda and not the whole test; the replacement is skipped and
    // the test goes on, marked as failed.
    ASSERT_NE(at, std::string::npos) << from;
    edited.replace(at, from.size(), to);
  };
  replace("Caption=参数设置", "Caption=Settings");
  replace("btnOk.Caption=确定(&O)", "btnOk.Caption=OK(&O)");
  replace("TabSheet3.Caption=\" 驱动接口(&V)\"", "TabSheet3.Caption=\" Drivers(&V)\"");
  replace("OpenDialog.Title=驱动接口", "OpenDialog.Title=Driver");
  // The file gets a backslash and the letter n, two ordinary characters on one line. Applying the
  // text turns them into the CR LF that the Hint is compared with below.
  replace("Label4.Hint=", "Label4.Hint=first\\nsecond");
  { std::ofstream(folder.File("TAVKey70.lng"), std::ios::binary) << edited; }
  // The language file is read when the library loads.
  tav::FreeTranslator();
  // The edited text is on disk by now because the stream above lives in a block of its own, which
  // closes it. Loading earlier could read an incomplete file.
  tav::LoadTranslatorAtLoadTime(folder.path().string() + "/");

  auto form = NewDialog();
  EXPECT_EQ(form->Caption(), "Settings");
  EXPECT_EQ(form->btnOk->Caption(), "OK(&O)");
  EXPECT_EQ(Get<tav::TTabSheet>(*form, "TabSheet3").Caption(), " Drivers(&V)");
  EXPECT_EQ(form->OpenDialog->Title, "Driver");
  EXPECT_EQ(Get<tav::TLabel>(*form, "Label4").Hint(), "first\r\nsecond");
  // A line left as it was recorded still yields the original caption.
  EXPECT_EQ(form->btnCancel->Caption(), "取消(&C)");
  EXPECT_EQ(tavtest::ReadAll(folder.File("TAVKey70.lng")), edited) << "nothing is recorded again";
}

}  // namespace
