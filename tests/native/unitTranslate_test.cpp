/*
 * These tests drive TTranslator over hand-built forms and compare the bytes of the language file
 * and the texts of the components afterwards. Each file-based test writes a settings file that
 * selects the language and, where needed, a language file into a temporary folder, and only then
 * builds the translator, because the language is read at construction and the file at
 * LoadLanguageFile. With language EN and a loaded file, a missing key is recorded from the
 * component and a present key is applied to it. The test form and kTemplate mirror each other, so
 * changing a component there means changing its lines in the template.
 */
#include "translate/unitTranslate.h"

#include <gtest/gtest.h>

#include "libraryState.h"
#include "unprivileged.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/files.h"

namespace tav {
namespace {

// ---------------------------------------------------------------------------------------
// A form with one component of every kind the translator knows, and the awkward cases

// A control made of controls: it owns its parts, so they get a section of their own.
struct TComposite : TWinControl {
  // The nesting is two levels deep on purpose: the edit and the box are owned by the composite and
  // land in [TTestForm.compo], while boxLabel is owned by the box and lands in
  // [TTestForm.compo.box]. The radio button leaves no lines in either section.
  explicit TComposite(TComponent* owner) : TWinControl(owner) {
    auto* part = new TEdit(this);
    part->SetName("part");
    part->SetText("inner");
    (new TRadioButton(this))->SetName("choice");
    auto* box = new TGroupBox(this);
    box->SetName("box");
    box->SetCaption("盒");
    auto* boxLabel = new TLabel(box);
    boxLabel->SetName("boxLabel");
    boxLabel->SetCaption("内");
  }
  TAV_CLASS_NAME(TComposite)
};

// A label whose caption setter adds a label beside it, owned by its own owner.
struct TGrowingLabel : TLabel {
  // Setting the text, not constructing the label, is what adds the sibling. The owner therefore
  // still has one component when the translator starts and gains the second in the middle of the
  // walk.
  explicit TGrowingLabel(TComponent* owner) : TLabel(owner) {}
  void SetText(const std::string& text) override {
    TLabel::SetText(text);
    (new TLabel(Owner()))->SetName("grown");
  }
  TAV_CLASS_NAME(TGrowingLabel)
};

// Components are created in the order in which kTemplate expects their keys. Moving an Add call
// changes the recorded file and breaks the byte comparison.
struct TTestForm : TForm {
  // The owner passed here, not any visual parent, decides which section of the language file the
  // component's keys belong to.
  template <class T>
  T* Add(TComponent* owner, const char* name) {
    T* c = new T(owner);
    c->SetName(name);
    return c;
  }

  explicit TTestForm(TComponent* owner = nullptr) : TForm(owner) {
    SetCaption("测试窗体");
    SetHint("form hint");
    lbl = Add<TLabel>(this, "lbl");
    lbl->SetCaption("标签");
    lbl->SetHint("lh");
    pages = Add<TPageControl>(this, "pages");
    sheet = Add<TTabSheet>(this, "sheet");
    // The sheet is attached to the page control but owned by the form, so its keys stand in
    // [TTestForm] and not in a section for pages.
    sheet->SetPageControl(pages);
    // The leading blank makes the recorded value need quotes; without them the blank would be
    // trimmed when the file is read back.
    sheet->SetCaption(" 页(&P)");
    memo = Add<TMemo>(this, "memo");
    // Memo text has no break after the last line, so it is stored as m1\nm2. The item lists below
    // do end in a break and are stored as a\nb\n.
    memo->SetLines({"m1", "m2"});
    edit = Add<TEdit>(this, "edit");
    edit->SetText("e");
    list = Add<TListBox>(this, "list");
    list->Items() = TStringList{"a", "b"};
    group = Add<TGroupBox>(this, "group");
    group->SetCaption("组");
    check = Add<TCheckBox>(this, "check");
    check->SetCaption("勾");
    radios = Add<TRadioGroup>(this, "radios");
    radios->SetCaption("选");
    radios->Items() = TStringList{"x", "y"};
    bitbtn = Add<TBitBtn>(this, "bitbtn");
    bitbtn->SetCaption("确定(&O)");
    button = Add<TButton>(this, "button");
    button->SetCaption("按钮");
    open = Add<TOpenDialog>(this, "open");
    open->Filter = "驱动接口(*.dll)|*.dll";
    open->Title = "驱动接口";
    save = Add<TSaveDialog>(this, "save");
    save->Filter = "f";
    save->Title = "t";
    combo = Add<TComboBox>(this, "combo");
    combo->SetText("c");
    combo->Items() = TStringList{"i1", "i2"};
    // An image list has no text, so it leaves no line in the template; it checks that such a
    // component is passed over.
    Add<TImageList>(this, "images");
    // The radio button has a caption and owns a label with a caption, yet neither appears in the
    // template: the translator skips the button together with what it owns.
    radio = Add<TRadioButton>(this, "radio");
    radio->SetCaption("r");
    radioLabel = Add<TLabel>(radio, "radioLabel");
    radioLabel->SetCaption("rl");
    Add<TWinControl>(this, "panel");
    // Keys are added at the end of their own section, not of the file: subLabel's lines stand
    // above [TTestForm.compo] although this component is created earlier.
    Add<TComposite>(this, "compo");
    // A form owned by another form opens no section of its own. That is why subLabel is recorded
    // in [TTestForm] and sub itself adds no keys.
    sub = Add<TForm>(this, "sub");
    sub->SetCaption("子窗体");
    subLabel = Add<TLabel>(sub, "subLabel");
    subLabel->SetCaption("子标签");
    // With an empty name the keys begin with the dot, as .Hint and .Caption.
    nameless = Add<TLabel>(this, "");
    nameless->SetCaption("无名");
  }
  TAV_CLASS_NAME(TTestForm)

  TLabel* lbl;
  TPageControl* pages;
  TTabSheet* sheet;
  TMemo* memo;
  TEdit* edit;
  TListBox* list;
  TGroupBox* group;
  TCheckBox* check;
  TRadioGroup* radios;
  TBitBtn* bitbtn;
  TButton* button;
  TOpenDialog* open;
  TSaveDialog* save;
  TComboBox* combo;
  TRadioButton* radio;
  TLabel* radioLabel;
  TForm* sub;
  TLabel* subLabel;
  TLabel* nameless;
};

// Every text of a component and of everything it owns, one per line, to compare whole forms.
std::string Texts(TComponent& c, const std::string& indent = "") {
  // The indent grows by two blanks for each level of ownership, so two dumps are equal only if the
  // trees have the same shape as well as the same texts.
  std::string out = indent + c.Name() + ":";
  // The casts are independent tests, not alternatives: a list box passes both this one and its own
  // below, while an image list passes none and shows just its name.
  if (auto* control = dynamic_cast<TControl*>(&c))
    out += " text=[" + control->Text() + "] hint=[" + control->Hint() + "]";
  if (auto* l = dynamic_cast<TListBox*>(&c)) out += " items=[" + l->Items().Text() + "]";
  if (auto* r = dynamic_cast<TRadioGroup*>(&c)) out += " items=[" + r->Items().Text() + "]";
  if (auto* b = dynamic_cast<TComboBox*>(&c)) out += " items=[" + b->Items().Text() + "]";
  if (auto* d = dynamic_cast<TOpenDialog*>(&c)) out += " filter=[" + d->Filter + "] title=[" + d->Title + "]";
  out += "\n";
  for (std::size_t i = 0; i < c.ComponentCount(); ++i) out += Texts(*c.Components(i), indent + "  ");
  return out;
}

// What the first run over the test form records into an empty language file.
const std::string kTemplate =
    "[TTestForm]\r\n"
    "Caption=测试窗体\r\n"
    "Hint=form hint\r\n"
    "lbl.Hint=lh\r\n"
    "lbl.Caption=标签\r\n"
    "pages.Hint=\r\n"
    "sheet.Hint=\r\n"
    "sheet.Caption=\" 页(&P)\"\r\n"
    "memo.Hint=\r\n"
    "memo.Text=m1\\nm2\r\n"
    "edit.Hint=\r\n"
    "edit.Text=e\r\n"
    "list.Hint=\r\n"
    "list.Items=a\\nb\\n\r\n"
    "group.Hint=\r\n"
    "group.Caption=组\r\n"
    "check.Hint=\r\n"
    "check.Caption=勾\r\n"
    "radios.Hint=\r\n"
    "radios.Caption=选\r\n"
    "radios.Items=x\\ny\\n\r\n"
    "bitbtn.Hint=\r\n"
    "bitbtn.Caption=确定(&O)\r\n"
    "button.Hint=\r\n"
    "button.Caption=按钮\r\n"
    "open.Filter=驱动接口(*.dll)|*.dll\r\n"
    "open.Title=驱动接口\r\n"
    "save.Filter=f\r\n"
    "save.Title=t\r\n"
    "combo.Hint=\r\n"
    "combo.Text=c\r\n"
    "combo.Items=i1\\ni2\\n\r\n"
    "panel.Hint=\r\n"
    "compo.Hint=\r\n"
    "subLabel.Hint=\r\n"
    "subLabel.Caption=子标签\r\n"
    ".Hint=\r\n"
    ".Caption=无名\r\n"
    "\r\n"
    "[TTestForm.compo]\r\n"
    "part.Hint=\r\n"
    "part.Text=inner\r\n"
    "box.Hint=\r\n"
    "box.Caption=盒\r\n"
    "\r\n"
    "[TTestForm.compo.box]\r\n"
    "boxLabel.Hint=\r\n"
    "boxLabel.Caption=内\r\n";

// ---------------------------------------------------------------------------------------
// Files beside a pretended host program

class TranslatorTest : public tavtest::LibraryState {
 protected:
  void SetUp() override {
    LibraryState::SetUp();
    // This must be a writable array, since mkdtemp replaces the XXXXXX in place. The folder it
    // makes has mode 0700; the chmod below opens it so that the child process running as another
    // user can reach the language file.
    char pattern[] = "/tmp/tav-lng-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The trailing slash is part of the value, because file names are appended to folder_
    // directly.
    folder_ = std::string(pattern) + "/";
    ::chmod(pattern, 0755);
  }
  void TearDown() override {
    LibraryState::TearDown();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  std::string LanguagePath() const { return folder_ + kLanguageFileName; }
  // Binary mode keeps the given line ends byte for byte. The stream is a temporary, so the file is
  // closed and complete when the statement ends and a translator may read it at once.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ + name, std::ios::binary) << bytes;
  }
  // Replaces the whole settings file. An empty language still writes the key, which differs from a
  // missing key: it yields an empty language and not the default CN.
  void WriteSettings(const std::string& language) const {
    // Section 语言设置 and key 系统语言, in GBK.
    WriteFile(kUserSettingsFileName, "[\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3]\r\n"
                                     "\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4=" + language + "\r\n");
  }
  void WriteLanguageFile(const std::string& bytes) const { WriteFile(kLanguageFileName, bytes); }
  // Returns an empty string for a missing file as well as for an empty one, so tests that care
  // about the difference ask FileExists.
  std::string LanguageFileBytes() const {
    std::ifstream in(LanguagePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A translator as the library sets it up at load.
  std::unique_ptr<TTranslator> Loaded() const {
    // Both files must be in place before this call; a settings file written later would not change
    // the language of this translator.
    auto t = std::make_unique<TTranslator>(folder_);
    t->LoadLanguageFile(LanguagePath());
    return t;
  }

  std::string folder_;
};

using tavtest::RunUnprivileged;

// ---------------------------------------------------------------------------------------
// The language

TEST_F(TranslatorTest, ReadsTheLanguageFromTheUserSettingsFile) {
  struct Case {
    const char* what;
    std::string settings;  // nullopt-like: "<none>" means no file
    std::string language;
  };
  const std::string section = "[\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3]\r\n";
  const std::string key = "\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4";
  // CN is the default when the file, section or key cannot be found, while a value that is found
  // is taken as it stands, including lowercase en and the empty value. The garbage case gives its
  // length of 6 because its first byte is NUL and would otherwise end the string.
  const Case cases[] = {
      {"no file", "<none>", "CN"},
      {"no section", "[other]\r\n" + key + "=EN\r\n", "CN"},
      {"no key", section + "other=EN\r\n", "CN"},
      {"EN", section + key + "=EN\r\n", "EN"},
      {"en", section + key + "=en\r\n", "en"},
      {"empty", section + key + "=\r\n", ""},
      {"garbage", std::string("\0\xFF[\n=\n", 6), "CN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((folder_ + kUserSettingsFileName).c_str());
    if (c.settings != "<none>") WriteFile(kUserSettingsFileName, c.settings);
    TTranslator translator(folder_);
    EXPECT_EQ(translator.Language(), c.language);
    EXPECT_EQ(translator.LanguageFile(), nullptr);  // construction loads no language file
  }
}

TEST_F(TranslatorTest, LoadingAMissingLanguageFileChangesNothing) {
  TTranslator translator(folder_);
  translator.LoadLanguageFile(LanguagePath());
  EXPECT_EQ(translator.LanguageFile(), nullptr);
  EXPECT_FALSE(files::FileExists(LanguagePath()));

  WriteLanguageFile("");
  translator.LoadLanguageFile(LanguagePath());
  ASSERT_NE(translator.LanguageFile(), nullptr);
  // A failed load keeps the file loaded before instead of dropping it, so the path checked below
  // is still the first one.
  translator.LoadLanguageFile(folder_ + "other.lng");
  ASSERT_NE(translator.LanguageFile(), nullptr);
  EXPECT_EQ(translator.LanguageFile()->FileName(), LanguagePath());
}

// ---------------------------------------------------------------------------------------
// Recording and applying

TEST_F(TranslatorTest, TheFirstRunRecordsEveryTextInOrderAndTheFormLooksUnchanged) {
  WriteSettings("EN");
  // The file has to exist, even if empty: the translator records into a loaded file and does not
  // create one.
  WriteLanguageFile("");
  auto translator = Loaded();
  TTestForm form;
  // Taken before translating, as the reference for the claim that recording leaves the form's own
  // texts alone.
  const std::string declared = Texts(form);
  translator->TranslateForm(form);
  EXPECT_EQ(LanguageFileBytes(), kTemplate);

  // A form reached through ownership uses the section it is handed, where the outer form
  // has just recorded "Caption" and "Hint": it takes those.
  EXPECT_EQ(form.sub->Caption(), "测试窗体");
  EXPECT_EQ(form.sub->Hint(), "form hint");
  // Puts back the two texts that sub took from the outer form, so that the comparison below covers
  // everything else.
  form.sub->SetCaption("子窗体");
  form.sub->SetHint("");
  EXPECT_EQ(Texts(form), declared);
}

TEST_F(TranslatorTest, TheSecondRunAppliesTheRecordedTextsAndWritesNothing) {
  WriteSettings("EN");
  WriteLanguageFile("");
  // Translator and form are both temporaries and gone after this statement, so the second run can
  // get its texts from nothing but the file.
  Loaded()->TranslateForm(*std::make_unique<TTestForm>());
  const std::string recorded = LanguageFileBytes();

  auto translator = Loaded();
  TTestForm first, second;
  translator->TranslateForm(first);
  translator->TranslateForm(second);
  EXPECT_EQ(LanguageFileBytes(), recorded);
  // The two forms are compared with each other and not with the declared texts, because sub takes
  // the outer form's caption and hint in both.
  EXPECT_EQ(Texts(first), Texts(second));
  EXPECT_EQ(first.sheet->Caption(), " 页(&P)");  // the leading blank survives the file
  EXPECT_EQ(first.list->Items(), (TStringList{"a", "b"}));
  EXPECT_EQ(first.memo->Text(), "m1\r\nm2");
}

TEST_F(TranslatorTest, EditedTextsAreApplied) {
  WriteSettings("EN");
  WriteLanguageFile(kTemplate);
  std::string edited = kTemplate;
  // Replaces the first match only, so each pattern must be long enough to be unique: a bare
  // "Caption=" would hit the form's own key. The assertion leaves just this lambda, and the test
  // goes on after a failed match.
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = edited.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    edited.replace(at, from.size(), to);
  };
  // In the file this is a backslash followed by n, which is applied as a CR LF pair.
  replace("Caption=测试窗体", "Caption=Test\\nForm");
  // A key with an empty value counts as present, so it clears the hint; a missing key would be
  // recorded from the component instead.
  replace("lbl.Hint=lh", "lbl.Hint=");
  replace("lbl.Caption=标签", "lbl.Caption=Label");
  replace("pages.Hint=", "pages.Hint=Pages");
  replace("sheet.Caption=\" 页(&P)\"", "sheet.Caption= &Page");
  replace("memo.Text=m1\\nm2", "memo.Text=one\\ntwo\\nthree");
  replace("edit.Text=e", "edit.Text=E");
  // The last item needs no break after it: A\nB gives the same two items as A\nB\n would. An empty
  // value, as for radios below, gives a list with no items.
  replace("list.Items=a\\nb\\n", "list.Items=A\\nB");
  replace("radios.Items=x\\ny\\n", "radios.Items=");
  replace("bitbtn.Caption=确定(&O)", "bitbtn.Caption=&OK");
  replace("open.Filter=驱动接口(*.dll)|*.dll", "open.Filter=Drivers (*.dll)|*.dll");
  replace("save.Title=t", "save.Title=Save");
  replace("combo.Text=c", "combo.Text=C");
  replace("combo.Items=i1\\ni2\\n", "combo.Items=I1\\nI2\\nI3\\n");
  replace("part.Text=inner", "part.Text=Inner");
  replace("boxLabel.Caption=内", "boxLabel.Caption=In\\N");
  replace(".Caption=无名", ".Caption=Nameless");
  // Keys for the radio button and what it owns are never read.
  edited += "[TTestForm]\r\nradio.Caption=R\r\nradio.Hint=R\r\n"
            "[TTestForm.radio]\r\nradioLabel.Caption=RL\r\n";
  // The section appended above repeats [TTestForm], and of a repeated section the first counts.
  // The radio keys are therefore put into the first one too; otherwise the test would pass merely
  // because the second was ignored.
  replace("panel.Hint=", "radio.Caption=R\r\nradio.Hint=R\r\npanel.Hint=");
  WriteLanguageFile(edited);

  TTestForm form;
  Loaded()->TranslateForm(form);
  EXPECT_EQ(LanguageFileBytes(), edited);  // every key was there: nothing written
  EXPECT_EQ(form.Caption(), "Test\r\nForm");
  EXPECT_EQ(form.lbl->Hint(), "");
  EXPECT_EQ(form.lbl->Caption(), "Label");
  EXPECT_EQ(form.pages->Hint(), "Pages");
  EXPECT_EQ(form.sheet->Caption(), "&Page");  // unquoted blanks are trimmed
  EXPECT_EQ(form.memo->Lines(), (TStringList{"one", "two", "three"}));
  EXPECT_EQ(form.edit->Text(), "E");
  EXPECT_EQ(form.list->Items(), (TStringList{"A", "B"}));
  EXPECT_EQ(form.radios->Items().Count(), 0u);
  EXPECT_EQ(form.bitbtn->Caption(), "&OK");
  EXPECT_EQ(form.open->Filter, "Drivers (*.dll)|*.dll");
  EXPECT_EQ(form.save->Title, "Save");
  EXPECT_EQ(form.combo->Text(), "C");
  EXPECT_EQ(form.combo->Items(), (TStringList{"I1", "I2", "I3"}));
  EXPECT_EQ(dynamic_cast<TEdit*>(form.FindComponent("compo")->FindComponent("part"))->Text(), "Inner");
  // Index 0 is enough here because the box owns a single component.
  EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("compo")->FindComponent("box")->Components(0))
                ->Caption(),
            "In\\N");  // only a lowercase n is a line break
  EXPECT_EQ(form.nameless->Caption(), "Nameless");
  EXPECT_EQ(form.radio->Caption(), "r");
  EXPECT_EQ(form.radio->Hint(), "");
  EXPECT_EQ(form.radioLabel->Caption(), "rl");
}

TEST_F(TranslatorTest, OtherLanguagesReadAndWriteNothing) {
  std::string edited = kTemplate;
  // One caption in the file must differ from the form's, or applying the file would leave no trace
  // for the comparison below to find.
  edited.replace(edited.find("lbl.Caption=标签"), std::string("lbl.Caption=标签").size(),
                 "lbl.Caption=Label");
  // The language is compared with EN exactly, so lowercase en is as inactive as CN or the empty
  // value.
  for (const char* language : {"CN", "en", ""}) {
    SCOPED_TRACE(language);
    WriteSettings(language);
    WriteLanguageFile(edited);
    TTestForm form;
    const std::string declared = Texts(form);
    Loaded()->TranslateForm(form);
    EXPECT_EQ(Texts(form), declared);
    EXPECT_EQ(LanguageFileBytes(), edited);
  }
  // Empty language file, language CN: nothing recorded either.
  WriteSettings("CN");
  WriteLanguageFile("");
  TTestForm form;
  Loaded()->TranslateForm(form);
  EXPECT_EQ(LanguageFileBytes(), "");
}

TEST_F(TranslatorTest, WithoutALanguageFileNothingIsReadOrCreated) {
  // The language is EN so that the missing file is the one reason for doing nothing. The direct
  // calls below check that the lower entry points hold to this as well as TranslateForm.
  WriteSettings("EN");
  auto translator = Loaded();
  TTestForm form;
  const std::string declared = Texts(form);
  translator->TranslateForm(form);
  translator->TranslateComponent(*form.lbl, "TTestForm");
  translator->WriteDefault("TTestForm", "k", "v");
  EXPECT_EQ(Texts(form), declared);
  EXPECT_FALSE(files::FileExists(LanguagePath()));
}

TEST_F(TranslatorTest, EachKindGetsItsKeysInOrder) {
  struct Case {
    const char* what;
    // Builds the component under the form it is given, since each case runs with a fresh form,
    // translator and empty file.
    std::function<TComponent*(TForm&)> make;
    std::string recorded;  // the lines after the section line
  };
  // Returns the base pointer, which lets the cases create different classes behind one function
  // type.
  auto named = [](TComponent* c) {
    c->SetName("c");
    return c;
  };
  const Case cases[] = {
      {"page control", [&](TForm& f) { return named(new TPageControl(&f)); }, "c.Hint=\r\n"},
      {"open dialog", [&](TForm& f) { return named(new TOpenDialog(&f)); }, "c.Filter=\r\nc.Title=\r\n"},
      {"save dialog", [&](TForm& f) { return named(new TSaveDialog(&f)); }, "c.Filter=\r\nc.Title=\r\n"},
      {"combo box", [&](TForm& f) { return named(new TComboBox(&f)); }, "c.Hint=\r\nc.Text=\r\nc.Items=\r\n"},
      {"image list", [&](TForm& f) { return named(new TImageList(&f)); }, ""},
      {"plain component", [&](TForm& f) { return named(new TComponent(&f)); }, ""},
      {"radio button", [&](TForm& f) { return named(new TRadioButton(&f)); }, ""},
      {"nameless label", [&](TForm& f) { return new TLabel(&f); }, ".Hint=\r\n.Caption=\r\n"},
      {"memo", [&](TForm& f) { return named(new TMemo(&f)); }, "c.Hint=\r\nc.Text=\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings("EN");
    WriteLanguageFile("");
    auto translator = Loaded();
    TForm form(nullptr);
    TComponent* component = c.make(form);
    translator->TranslateComponent(*component, "S");
    // A component without keys must leave the file wholly empty: the section line is written along
    // with a first key and not in advance.
    EXPECT_EQ(LanguageFileBytes(), c.recorded.empty() ? "" : "[S]\r\n" + c.recorded);
  }
}

TEST_F(TranslatorTest, ComponentsCreatedWhileTheOwnersPartsAreWalkedAreNotVisited) {
  // The owner's count is taken before its first part is visited: the label that applying
  // "grow.Caption" adds gets no keys.
  const std::string file = "[S]\r\npanel.Hint=\r\n\r\n[S.panel]\r\ngrow.Hint=\r\ngrow.Caption=applied\r\n";
  WriteSettings("EN");
  // The file already holds every key the walk should ask for. A visit to the added label would
  // record grown.Hint and grown.Caption, so unchanged bytes prove it was not visited.
  WriteLanguageFile(file);
  auto translator = Loaded();
  TForm form(nullptr);
  auto* panel = new TWinControl(&form);
  panel->SetName("panel");
  auto* grow = new TGrowingLabel(panel);
  grow->SetName("grow");
  translator->TranslateComponent(*panel, "S");
  EXPECT_EQ(grow->Caption(), "applied");
  // Two means grow and the label its setter added. Without this check the test would also pass if
  // the setter had never run.
  ASSERT_EQ(panel->ComponentCount(), 2u) << "the setter added its label";
  EXPECT_EQ(LanguageFileBytes(), file) << "nothing recorded for the label added during the walk";
}

TEST_F(TranslatorTest, LineBreaksAndItemListsInTheFile) {
  WriteSettings("EN");
  WriteLanguageFile("");
  auto translator = Loaded();
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetName("l");
  label->SetCaption("two\r\nlines");
  auto* list = new TListBox(&form);
  list->SetName("b");
  list->Items() = TStringList{"a", "b"};
  translator->TranslateForm(form);
  EXPECT_EQ(LanguageFileBytes(),
            "[TForm]\r\nCaption=\r\nHint=\r\nl.Hint=\r\nl.Caption=two\\nlines\r\n"
            "b.Hint=\r\nb.Items=a\\nb\\n\r\n");

  // The new label and list start empty and the same translator is used without reloading, so the
  // texts below can come only from what it has just recorded.
  TForm again(nullptr);
  auto* label2 = new TLabel(&again);
  label2->SetName("l");
  auto* list2 = new TListBox(&again);
  list2->SetName("b");
  translator->TranslateForm(again);
  EXPECT_EQ(label2->Caption(), "two\r\nlines");
  EXPECT_EQ(list2->Items(), (TStringList{"a", "b"}));
}

TEST(Escapes, CrLfBecomesBackslashNAndBack) {
  struct Case {
    std::string text, stored;
  };
  // Each pair is checked in both directions. Only CR directly followed by LF is converted: in
  // \r\r\n the first CR stands alone and stays, the second forms the pair. Single CR or LF and the
  // reversed order pass through unchanged.
  const Case cases[] = {
      {"", ""},
      {"a\r\nb", "a\\nb"},
      {"\r\n\r\n", "\\n\\n"},
      {"\r\r\n", "\r\\n"},
      {"a\rb", "a\rb"},
      {"a\nb", "a\nb"},
      {"\n\r", "\n\r"},
      {"end\r\n", "end\\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TTranslator::Escape(c.text), c.stored) << c.stored;
    EXPECT_EQ(TTranslator::Unescape(c.stored), c.text) << c.stored;
  }
  // Only backslash with a lowercase n is a line break, and a backslash is never escaped.
  EXPECT_EQ(TTranslator::Unescape("a\\Nb"), "a\\Nb");
  // The n of "new" is taken as part of the break, which leaves "c:", CR LF and "ew". Escape
  // returns this path unchanged, as the last check shows, so a text with a literal backslash and n
  // comes back with a line break.
  EXPECT_EQ(TTranslator::Unescape("c:\\new"), "c:\r\new");
  // Two backslashes and an n: the first backslash is kept and the second joins the n as a break.
  // There is no notation for an escaped backslash.
  EXPECT_EQ(TTranslator::Unescape("\\\\n"), "\\\r\n");
  EXPECT_EQ(TTranslator::Unescape("\\"), "\\");
  EXPECT_EQ(TTranslator::Escape("c:\\new"), "c:\\new");
}

// ---------------------------------------------------------------------------------------
// Failures reach the caller

TEST_F(TranslatorTest, AReadOnlyLanguageFileFailsTheRecordingRun) {
  WriteSettings("EN");
  WriteLanguageFile("");
  ::chmod(LanguagePath().c_str(), 0444);
  // The body runs in a forked child, so its outcome travels as an exit code: 0 for the expected
  // error with the form's caption intact, 1 for a changed caption, 2 for no error. The helper adds
  // 98 and 99 for its own failures. The child ends with _exit and so never runs the fixture's
  // clean-up on the shared folder.
  const int code = RunUnprivileged([&] {
    auto translator = Loaded();
    TTestForm form;
    try {
      translator->TranslateForm(form);
    } catch (const files::FileError&) {
      return form.Caption() == "测试窗体" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LanguageFileBytes(), "");
}

TEST_F(TranslatorTest, ATextTheFileCannotHoldFailsTheRunAndKeepsWhatWasRecorded) {
  WriteSettings("EN");
  WriteLanguageFile("");
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetName("l");
  // Escape leaves a lone LF as it is, and an INI value cannot span two lines, so writing this
  // caption raises IniError.
  label->SetCaption("lone\nline break");
  EXPECT_THROW(Loaded()->TranslateForm(form), IniError);
  // The three keys visited before the failing caption remain in the file; the failure does not
  // undo them.
  EXPECT_EQ(LanguageFileBytes(), "[TForm]\r\nCaption=\r\nHint=\r\nl.Hint=\r\n");
}

TEST_F(TranslatorTest, BrokenLanguageFilesGiveADefinedResult) {
  struct Case {
    const char* what;
    std::string content;
    bool keptAsPrefix;  // new keys go after it, not into it
  };
  std::string megabyte;
  // Each pass adds a section with a new number, 86 bytes for the first and 90 once the number has
  // five digits, until the text reaches 1,048,576 bytes.
  for (int i = 0; megabyte.size() < (1u << 20); ++i)
    megabyte += "[Other" + std::to_string(i) + "]\r\nbtnOk.Caption=" + std::string(60, 'o') + "\r\n";
  // The section given twice has to stay last, because the checks after the loop use the file it
  // leaves behind. It is also the one case where the new keys go into the existing text, at the
  // first [TTestForm], so its content is not kept as a prefix.
  const Case cases[] = {
      {"a megabyte of other sections", megabyte, true},
      {"NUL bytes, no closing ]", std::string("\0\0\0[TTestForm\n\0=\0\n", 16), true},
      {"byte-order mark", "\xEF\xBB\xBF[TTestForm]\nlbl.Caption=Label\n", true},
      {"no sections", "no sections\nat all", true},
      {"one long line", std::string(200000, 'x'), true},
      {"section twice", "[TTestForm]\r\n[TTestForm]\r\nlbl.Caption=second\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings("EN");
    WriteLanguageFile(c.content);
    TTestForm first;
    Loaded()->TranslateForm(first);
    const std::string afterFirst = LanguageFileBytes();
    if (c.keptAsPrefix) {
      EXPECT_EQ(afterFirst.substr(0, c.content.size()), c.content);
    }
    // A second run over the same file must write nothing and give the same texts, which shows that
    // what the first run recorded can be found again even behind broken content.
    TTestForm second;
    Loaded()->TranslateForm(second);
    EXPECT_EQ(LanguageFileBytes(), afterFirst);
    EXPECT_EQ(Texts(first), Texts(second));
  }
  // Of a section given twice the first counts: the second one's key is neither read nor
  // overwritten.
  TTestForm form;
  Loaded()->TranslateForm(form);
  EXPECT_EQ(form.lbl->Caption(), "标签");
  // The second section is still there with its key unchanged, so the recording went around it.
  EXPECT_NE(LanguageFileBytes().find("\r\n[TTestForm]\r\nlbl.Caption=second\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// The one instance and the library's load

TEST_F(TranslatorTest, LoadTimeStepsCreateTheOneTranslatorAndLoadTheLanguageFile) {
  WriteSettings("EN");
  WriteLanguageFile("");
  LoadTranslatorAtLoadTime(folder_);
  TTranslator& translator = Translator();
  EXPECT_EQ(&Translator(), &translator);
  EXPECT_EQ(translator.Language(), "EN");
  ASSERT_NE(translator.LanguageFile(), nullptr);
  // The name is spelled out here instead of using kLanguageFileName, so a change to that constant
  // makes this test fail.
  EXPECT_EQ(translator.LanguageFile()->FileName(), folder_ + "TAVKey70.lng");

  FreeTranslator();  // unload frees it; the next use makes a fresh one
  // The language file still exists on disk, but asking for the instance does not load it; that
  // takes the load-time step.
  EXPECT_EQ(Translator().LanguageFile(), nullptr);
}

TEST_F(TranslatorTest, LoadTimeStepsWithoutFilesLeaveTheTranslatorInactive) {
  // Neither a settings file nor a language file was written, so this runs on the defaults, and the
  // last check makes sure no file was created along the way.
  LoadTranslatorAtLoadTime(folder_);
  EXPECT_EQ(Translator().Language(), "CN");
  EXPECT_EQ(Translator().LanguageFile(), nullptr);
  EXPECT_FALSE(files::FileExists(LanguagePath()));
}

}  // namespace
}  // namespace tav
