// The base forms: their declared settings, the shared message font, the order of font and
// translation in FormCreate, centring with its truncating division and fall-backs, scaling
// of the 96-per-inch layout, and the Enter key of dialogs.
#include "forms/frmBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/frmBaseDialog.h"
#include "translate/unitTranslate.h"

namespace {

using tav::os::Rect;

// The forms come from plain new here, so they still carry their declared font. CreateForm would
// replace it, as the message font test below shows with the same class.
TEST(BaseForms, DeclareTheirSettings) {
  std::unique_ptr<tav::TBaseForm> base(new tav::TBaseForm(nullptr));
  EXPECT_EQ(base->ClassName(), "TBaseForm");
  EXPECT_EQ(base->Caption(), "BaseForm");
  EXPECT_EQ(base->Left(), 188);
  EXPECT_EQ(base->Top(), 172);
  EXPECT_EQ(base->Width(), 600);
  EXPECT_EQ(base->Height(), 400);
  EXPECT_EQ(base->Color, 0x8000000Fu);
  EXPECT_TRUE(base->ShowHint);
  EXPECT_EQ(base->Font().Name, "宋体");
  EXPECT_EQ(base->Font().Height, -12);
  EXPECT_EQ(base->Font().Charset, 134);
  EXPECT_EQ(base->Font().Styles, 0);
  // Holds the handler that the form sets on itself; an empty function object would convert to
  // false.
  EXPECT_TRUE(static_cast<bool>(base->OnCreate));

  std::unique_ptr<tav::TBaseDialogForm> dialog(new tav::TBaseDialogForm(nullptr));
  EXPECT_EQ(dialog->ClassName(), "TBaseDialogForm");
  EXPECT_EQ(dialog->Caption(), "BaseDialogForm");
  EXPECT_EQ(dialog->Left(), 101);
  EXPECT_EQ(dialog->Top(), 157);
  EXPECT_EQ(dialog->Width(), 600) << "size inherited from the base form";
  EXPECT_EQ(dialog->BorderStyle, tav::TBorderStyle::Dialog);
  EXPECT_EQ(dialog->BorderIcons, tav::biSystemMenu);
  EXPECT_TRUE(dialog->KeyPreview);
  EXPECT_EQ(dialog->Font().Name, "宋体");
}

// The font is process-wide state that an earlier test may already have made, so it is released
// first to start from a known point.
TEST(SystemMessageFont, IsMadeOnceAndSharedUntilReleased) {
  tav::ReleaseSystemMessageFont();
  // The pointer is kept to compare addresses: a second font with equal contents would not pass for
  // the shared one.
  const tav::SharedFont* first = &tav::SystemMessageFont();
  EXPECT_EQ(&tav::SystemMessageFont(), first);
  // No window system here: the font keeps the platform's default attributes.
  EXPECT_EQ(first->font, tav::TFont{});
  EXPECT_EQ(first->handle, 0u);

  std::unique_ptr<tav::TBaseForm> a(tav::CreateForm<tav::TBaseForm>(nullptr));
  std::unique_ptr<tav::TBaseForm> b(tav::CreateForm<tav::TBaseForm>(nullptr));
  EXPECT_EQ(a->Font(), first->font) << "the created form shows the message font, not its declared one";
  EXPECT_EQ(b->Font(), first->font);
  EXPECT_EQ(&tav::SystemMessageFont(), first);

  // From here on first is not used again, since the object it points to has been released; the
  // last check asks for the font anew.
  tav::ReleaseSystemMessageFont();
  tav::ReleaseSystemMessageFont();  // a second release finds nothing to free
  EXPECT_EQ(tav::SystemMessageFont().font, tav::TFont{});
}

// Records the font a form had at the moment it was translated.
struct FontAtTranslation : tav::TBaseForm {
  explicit FontAtTranslation(tav::TComponent* owner) : tav::TBaseForm(owner) {}
  TAV_CLASS_NAME(FontAtTranslation)
  void ApplySystemFont() override {
    // The entry is added before the base method runs, so the length of order is the number of
    // calls made through the override.
    order.push_back("font");
    tav::TBaseForm::ApplySystemFont();
  }
  std::vector<std::string> order;
};

// The comparison with a list of exactly one entry catches both a call that bypasses the override,
// which leaves the list empty, and a second call.
TEST(FormCreate, AppliesTheFontThroughTheVirtualMethodOnce) {
  std::unique_ptr<FontAtTranslation> form(tav::CreateForm<FontAtTranslation>(nullptr));
  EXPECT_EQ(form->order, std::vector<std::string>{"font"});
}

// The rule is left + (right - left - width) / 2, and the same for top. Halving the difference and
// not the sum matters for negative coordinates: in the fourth case 299 / 2 gives 149 and -300 +
// 149 is -151, while (-300 + 100 - 101) / 2 would truncate to -150.
TEST(CenteredOrigin, DividesTheDifferenceTruncatingTowardZero) {
  struct Case {
    Rect rect;
    int width, height;
    int left, top;
  } cases[] = {
      {{0, 0, 300, 200}, 455, 287, -77, -43},       // -155 / 2 is -77, not -78
      {{100, 50, 400, 250}, 455, 287, 23, 7},
      {{0, 0, 1024, 768}, 455, 287, 284, 240},
      {{-500, -300, -100, 100}, 100, 101, -350, -151},
      {{10, 10, 11, 11}, 2, 2, 10, 10},             // -1 / 2 truncates to 0
      {{0, 0, 0, 0}, 455, 287, -227, -143},
  };
  for (const Case& c : cases) {
    const auto [left, top] = tav::CenteredOrigin(c.rect, c.width, c.height);
    EXPECT_EQ(left, c.left) << c.rect.left << "," << c.rect.right << " width " << c.width;
    EXPECT_EQ(top, c.top) << c.rect.top << "," << c.rect.bottom << " height " << c.height;
  }
}

TEST(CenterOnWindow, WithoutAnyWindowFallsBackToThePrimaryScreen) {
  // Natively no window, no work area and a screen of (0, 0, 0, 0).
  std::unique_ptr<tav::TBaseForm> form(new tav::TBaseForm(nullptr));
  // The form is 600 by 400, so an empty screen at the origin gives (0 - 600) / 2 = -300 and (0 -
  // 400) / 2 = -200.
  form->CenterOnWindow(0);
  EXPECT_EQ(form->Left(), -300);
  EXPECT_EQ(form->Top(), -200);
  form->CenterOnWindow(0x1234);  // a stale handle takes the same way
  EXPECT_EQ(form->Left(), -300);
}

// A dialog with a client area and a few controls, to see the layout scaled and the keys.
struct SmallDialog : tav::TBaseDialogForm {
  explicit SmallDialog(tav::TComponent* owner) : tav::TBaseDialogForm(owner) {
    SetClientSize(200, 100);
    for (const char* name : {"first", "second", "third"}) {
      // The form is passed as the owner of the box; the vector keeps plain pointers that nothing
      // in this struct deletes.
      auto* edit = new tav::TEdit(this);
      edit->SetName(name);
      edit->SetParent(this);
      // The size is read before the new box is pushed, so the tops are 10, 40 and 70.
      edit->SetBounds(10, 10 + 30 * static_cast<int>(edits.size()), 145, 21);
      edits.push_back(edit);
    }
    auto* label = new tav::TLabel(this);  // no tab stop: never gets the focus
    label->SetParent(this);
  }
  TAV_CLASS_NAME(SmallDialog)
  std::vector<tav::TEdit*> edits;
};

TEST(BaseForms, OuterSizeIsTheClientAreaWithItsFrame) {
  std::unique_ptr<SmallDialog> form(tav::CreateForm<SmallDialog>(nullptr));
  // The frame adds 6 to the client width of 200 and 25 to the client height of 100.
  EXPECT_EQ(form->Width(), 206);
  EXPECT_EQ(form->Height(), 125);
}

TEST(ScaleForm, ScalesBoundsAndClientAreaRounded) {
  std::unique_ptr<SmallDialog> form(new SmallDialog(nullptr));
  // The new density comes first and the old one second, a factor of 120 / 96 = 1.25: the client
  // area of 200 by 100 becomes 250 by 125.
  tav::ScaleForm(*form, 120, 96);
  EXPECT_EQ(form->ClientWidth(), 250);
  EXPECT_EQ(form->ClientHeight(), 125);
  const tav::TEdit& second = *form->edits[1];
  EXPECT_EQ(second.Left(), 13);    // 12.5 rounds up
  EXPECT_EQ(second.Top(), 50);
  EXPECT_EQ(second.Width(), 181);  // 181.25
  EXPECT_EQ(second.Height(), 26);  // 26.25
  // The two densities give a ratio, not a target, so this call does not take the form back to its
  // 96-per-inch size.
  tav::ScaleForm(*form, 96, 96);
  EXPECT_EQ(form->ClientWidth(), 250) << "the same density changes nothing";
}

TEST(DialogKeyPress, EnterMovesToTheNextTabStopAndIsSwallowed) {
  std::unique_ptr<SmallDialog> form(tav::CreateForm<SmallDialog>(nullptr));
  std::vector<char> seenByHandler;
  // The handler gets the key by reference, the same variable that is set to zero when Enter is
  // swallowed. It must therefore run before that step to see '\r'.
  form->OnKeyPress = [&](tav::TObject*, char& key) { seenByHandler.push_back(key); };

  form->SetActiveControl(form->edits[0]);
  char key = '\r';
  form->KeyPress(key);
  EXPECT_EQ(key, '\0');
  EXPECT_EQ(form->ActiveControl(), form->edits[1]);

  form->SetActiveControl(form->edits[2]);
  key = '\r';
  form->KeyPress(key);
  // The third box is the last tab stop; the label after it is passed over and the search starts
  // again at the first.
  EXPECT_EQ(form->ActiveControl(), form->edits[0]) << "goes round like Tab";

  // A line feed is among the keys that pass: carriage return alone counts as Enter.
  for (char other : {'a', '\t', '\n', '\x1b', ' '}) {
    key = other;
    form->KeyPress(key);
    EXPECT_EQ(key, other);
    EXPECT_EQ(form->ActiveControl(), form->edits[0]);
  }
  // Two presses of Enter and the five other keys make seven.
  EXPECT_EQ(seenByHandler.size(), 7u) << "the form's own key handling runs first, for every key";
  EXPECT_EQ(seenByHandler[0], '\r');
}

TEST(DialogKeyPress, EnterWithoutAnActiveControlPasses) {
  std::unique_ptr<SmallDialog> form(tav::CreateForm<SmallDialog>(nullptr));
  form->SetActiveControl(nullptr);
  char key = '\r';
  form->KeyPress(key);
  // With no control to move on from, the key keeps its value and is not swallowed.
  EXPECT_EQ(key, '\r');
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

}  // namespace
