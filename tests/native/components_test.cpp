/*
 * Exercises the component tree, string lists, controls, forms and dialogs with no real window
 * behind them. Where a test needs controls it builds a form on the stack and makes the rest with
 * new; a component's owner frees it, so a bare new leaks nothing. A FakePeer plays the part of a
 * control's window, and a runner function installed for the process plays the part of a modal or
 * file dialog. A runner outlasts the form it was installed for, so each test that sets one puts
 * the earlier one back at its end.
 */
#include "platform/components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tav {
namespace {

// ---------------------------------------------------------------------------------------
// Ownership

struct Counted : TComponent {
  // The log is borrowed, not owned: it has to outlive the component, because the destructor still
  // writes to it.
  Counted(TComponent* owner, std::vector<std::string>* log, std::string name) : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  // Name() can still be used here, since the TComponent part is destroyed only after this body has
  // run.
  ~Counted() override { log_->push_back(Name()); }
  std::vector<std::string>* log_;
};

// The tree has two levels: root owns a and b, and a owns a1. The counts of 2 and 1 show that a
// component lists only what it owns directly. Freeing goes down level by level: root frees b, then
// a, and a in turn frees a1.
TEST(Ownership, OwnerListsComponentsInCreationOrderAndFreesThemAll) {
  std::vector<std::string> freed;
  {
    TComponent root(nullptr);
    auto* a = new Counted(&root, &freed, "a");
    new Counted(&root, &freed, "b");
    new Counted(a, &freed, "a1");
    // Stops the test if the count is wrong, because the lines below ask for items 0 and 1.
    ASSERT_EQ(root.ComponentCount(), 2u);
    EXPECT_EQ(root.Components(0)->Name(), "a");
    EXPECT_EQ(root.Components(1)->Name(), "b");
    EXPECT_EQ(root.Components(0)->Owner(), &root);
    EXPECT_EQ(root.FindComponent("b"), root.Components(1));
    EXPECT_EQ(root.FindComponent("a1"), nullptr);  // owned by a, not by root
    EXPECT_EQ(a->ComponentCount(), 1u);
  }
  // Last first; a component's own destructor runs before what it owns is freed.
  EXPECT_EQ(freed, (std::vector<std::string>{"b", "a", "a1"}));
}

// Sets up every link that the checks below look at before anything is deleted: the owner's list,
// the parent's list of controls, the label's focus control, the form's active control and the page
// control's images. A link that survived the delete would be a pointer to freed memory, which the
// form or a sibling could still follow.
TEST(Ownership, FreeingAComponentEarlyTakesItOffItsOwnerAndClearsReferencesToIt) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  auto* other = new TEdit(&form);
  auto* label = new TLabel(&form);
  auto* pages = new TPageControl(&form);
  auto* images = new TImageList(&form);
  edit->SetParent(&form);
  label->SetParent(&form);
  label->SetFocusControl(edit);
  form.SetActiveControl(edit);
  pages->SetImages(images);

  delete edit;
  delete images;
  // Five components were made and two are gone. The list closes up, so other moves from index 1 to
  // index 0.
  EXPECT_EQ(form.ComponentCount(), 3u);
  EXPECT_EQ(form.Components(0), other);
  EXPECT_EQ(form.ControlCount(), 1u);  // only the label is left in the form
  EXPECT_EQ(label->FocusControl(), nullptr);
  EXPECT_EQ(form.ActiveControl(), nullptr);
  EXPECT_EQ(pages->Images(), nullptr);
}

// The owner decides who frees a control, the parent where it lies. Here edit is owned from outside
// the form but lies two levels down in it, so ParentForm has to climb through group to find the
// form.
TEST(Ownership, ParentAndOwnerAreIndependentAndEitherMayGoFirst) {
  auto owner = std::make_unique<TComponent>(nullptr);
  TForm form(nullptr);
  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  auto* edit = new TEdit(owner.get());
  edit->SetParent(group);
  EXPECT_EQ(edit->ParentForm(), &form);
  delete group;  // the parent goes, the owner keeps the edit
  EXPECT_EQ(edit->Parent(), nullptr);
  owner.reset();
  // The group was the form's only direct child, so the count was 0 before edit was freed; freeing
  // an edit that has lost its parent must not disturb it.
  EXPECT_EQ(form.ControlCount(), 0u);
}

// A loop in the parent chain would leave a walk up the parents without an end. The first call
// would close a loop over two levels and the second over one, so comparing the control with its
// new parent alone is not enough: the new parent's own ancestors count too.
TEST(Ownership, AControlCannotBePlacedInsideItself) {
  TForm form(nullptr);
  auto* outer = new TGroupBox(&form);
  auto* inner = new TGroupBox(&form);
  inner->SetParent(outer);
  EXPECT_THROW(outer->SetParent(inner), std::invalid_argument);
  EXPECT_THROW(outer->SetParent(outer), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------
// Kinds

template <class T>
bool Is(TComponent* c) {
  // The cast looks at the object's real type and accepts derived types, so a TMemo passes as a
  // TCustomEdit.
  return dynamic_cast<T*>(c) != nullptr;
}

TEST(Kinds, ClassNamesAndIsARelations) {
  TForm form(nullptr);
  // The rows fill these members by position. A new flag needs the same place here and in every
  // row, and a check of its own in the loop.
  struct Case {
    TComponent* c;
    const char* name;
    bool control, winControl, customEdit, groupBox, button, openDialog, form;
  };
  // The form owns the components made in the rows, so the table can hold bare pointers. The pairs
  // easily confused are TRadioGroup, which is no TGroupBox, and TSaveDialog, which is a
  // TOpenDialog.
  const Case cases[] = {
      {&form, "TForm", true, true, false, false, false, false, true},
      {new TLabel(&form), "TLabel", true, false, false, false, false, false, false},
      {new TPageControl(&form), "TPageControl", true, true, false, false, false, false, false},
      {new TTabSheet(&form), "TTabSheet", true, true, false, false, false, false, false},
      {new TEdit(&form), "TEdit", true, true, true, false, false, false, false},
      {new TMemo(&form), "TMemo", true, true, true, false, false, false, false},
      {new TListBox(&form), "TListBox", true, true, false, false, false, false, false},
      {new TGroupBox(&form), "TGroupBox", true, true, false, true, false, false, false},
      {new TRadioGroup(&form), "TRadioGroup", true, true, false, false, false, false, false},
      {new TCheckBox(&form), "TCheckBox", true, true, false, false, false, false, false},
      {new TRadioButton(&form), "TRadioButton", true, true, false, false, false, false, false},
      {new TButton(&form), "TButton", true, true, false, false, true, false, false},
      {new TBitBtn(&form), "TBitBtn", true, true, false, false, true, false, false},
      {new TComboBox(&form), "TComboBox", true, true, false, false, false, false, false},
      {new TOpenDialog(&form), "TOpenDialog", false, false, false, false, false, true, false},
      {new TSaveDialog(&form), "TSaveDialog", false, false, false, false, false, true, false},
      {new TImageList(&form), "TImageList", false, false, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    // Adds the class name to a failure message, as the same lines run for all the rows.
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.c->ClassName(), k.name);
    EXPECT_EQ(Is<TControl>(k.c), k.control);
    EXPECT_EQ(Is<TWinControl>(k.c), k.winControl);
    EXPECT_EQ(Is<TCustomEdit>(k.c), k.customEdit);
    EXPECT_EQ(Is<TGroupBox>(k.c), k.groupBox);
    EXPECT_EQ(Is<TButton>(k.c), k.button);
    EXPECT_EQ(Is<TOpenDialog>(k.c), k.openDialog);
    EXPECT_EQ(Is<TCustomForm>(k.c), k.form);
  }
}

// ---------------------------------------------------------------------------------------
// String lists

TEST(StringList, SettingTheTextSplitsAtEveryLineBreakWithoutAnEmptyLastItem) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // A CR directly followed by LF is one break; a CR or LF on its own is one as well. So LF CR
  // makes two breaks and two empty items, and a CR CR LF b splits at the lone CR and then at the
  // pair, giving a, an empty item and b. A break at the very end closes the last item and opens no
  // new one. The last row is built with an explicit length, because a NUL is an ordinary character
  // inside an item.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\n\r", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with an item, so that the empty text also proves that the old content is replaced and
    // not added to.
    TStringList list{"old"};
    list.SetText(c.text);
    EXPECT_EQ(list.Items(), c.items);
  }
}

// The break after the last item is what keeps the round trip exact: an empty list gives an empty
// text, while a list of one empty item gives a single CR LF, and SetText can tell them apart.
TEST(StringList, TextIsEveryItemFollowedByCrLf) {
  EXPECT_EQ(TStringList{}.Text(), "");
  EXPECT_EQ((TStringList{"a", "", "b"}.Text()), "a\r\n\r\nb\r\n");
  TStringList round;
  round.SetText((TStringList{"a", "", "b"}).Text());
  EXPECT_EQ(round, (TStringList{"a", "", "b"}));
}

// Each of the seven calls reports once, however many items it touches: SetText brings in two items
// but counts as one change. The temporary that is assigned has no listener, so if assignment
// copied OnChange as well, the Clear after it would go unreported and the count would fall short.
TEST(StringList, EveryChangeIsReportedAndAssignmentKeepsTheListener) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  // The list goes from a to b a, then to b c, then to c.
  list.Add("a");
  list.Insert(0, "b");
  list.Set(1, "c");
  list.Delete(0);
  list.SetText("x\r\ny");
  list = TStringList{"z"};
  list.Clear();
  EXPECT_EQ(changes, 7);
  // The list is empty after Clear, so even index 0 is out of range and is refused with an
  // exception.
  EXPECT_THROW(list.Delete(0), std::out_of_range);
  EXPECT_EQ((TStringList{"a", "b"}.IndexOf("b")), 1);
  EXPECT_EQ((TStringList{"a"}.IndexOf("B")), -1);
}

// Unlike TStringList::Text, a memo's text has breaks only between its lines and none after the
// last. In the other direction it splits like a string list, so a lone LF also ends a line.
TEST(Memo, TextIsTheLinesSeparatedByCrLf) {
  TForm form(nullptr);
  auto* memo = new TMemo(&form);
  memo->SetLines(TStringList{"one", "two"});
  EXPECT_EQ(memo->Text(), "one\r\ntwo");
  memo->SetText("a\nb\r\nc");
  EXPECT_EQ(memo->Lines(), (TStringList{"a", "b", "c"}));
}

// ---------------------------------------------------------------------------------------
// The window layer's peer

struct FakePeer : ControlPeer {
  // These members are the window's state. A test writes them to play the user and reads them to
  // see what the control has sent.
  std::string text;
  bool checked = false, modified = false, destroyed = false;
  std::vector<ControlProperty> changes;
  int focused = 0;
  std::string GetText() const override { return text; }
  void SetText(const std::string& t) override { text = t; }
  bool GetChecked() const override { return checked; }
  void SetChecked(bool on) override { checked = on; }
  bool GetModified() const override { return modified; }
  void SetModified(bool on) override { modified = on; }
  void Focus() override { ++focused; }
  void PropertyChanged(ControlProperty p) override { changes.push_back(p); }
  // Differs from the 0 that Handle gives with no peer attached, so the two states can be told
  // apart.
  std::uintptr_t NativeHandle() const override { return 0x1234; }
  // Sets a flag and frees nothing, because the peer belongs to the test and not to the control.
  void ControlDestroyed() override { destroyed = true; }
};

TEST(Peer, WhileAttachedTheWindowHoldsTextCheckAndModifiedAndKeepsThemAfterwards) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  auto* check = new TCheckBox(&form);
  edit->SetText("declared");
  FakePeer editWindow, checkWindow;
  // The text is put into the window by hand, so the test does not depend on AttachPeer passing it
  // over.
  editWindow.text = "declared";
  edit->AttachPeer(&editWindow);
  check->AttachPeer(&checkWindow);
  EXPECT_EQ(edit->Handle(), 0x1234u);

  // The user types and ticks in the windows.
  editWindow.text = "typed";
  editWindow.modified = true;
  checkWindow.checked = true;
  EXPECT_EQ(edit->Text(), "typed");
  EXPECT_TRUE(edit->Modified());
  EXPECT_TRUE(check->Checked());

  // The program's changes go to the windows.
  check->SetCaption("tick");
  EXPECT_EQ(checkWindow.text, "tick");
  edit->SetMaxLength(16);
  edit->SetHint("h");
  // For these properties the peer is told only which one has changed, in the order of the calls,
  // and not the new value.
  EXPECT_EQ(editWindow.changes,
            (std::vector<ControlProperty>{ControlProperty::MaxLength, ControlProperty::Hint}));

  // From here on the control has to answer from its own copy. It was last given "declared" by the
  // program, so the "typed" expected below can only have been taken over from the window.
  edit->DetachPeer();
  check->DetachPeer();
  EXPECT_EQ(edit->Handle(), 0u);
  EXPECT_EQ(edit->Text(), "typed");
  EXPECT_TRUE(edit->Modified());
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(check->Caption(), "tick");
}

// The flag stays as it was in both directions, false and true. The password box of the settings
// dialog depends on this: its placeholder is put in by the program and must not count as typed.
TEST(Peer, SettingTheTextLeavesTheModifiedFlag) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetText("********");
  EXPECT_FALSE(edit->Modified());
  edit->SetModified(true);
  edit->SetText("x");
  EXPECT_TRUE(edit->Modified());
}

// The form is destroyed with the peer still attached and no DetachPeer call, so the notice is the
// window's only way to learn that its control is gone.
TEST(Peer, IsToldWhenItsControlIsDestroyed) {
  FakePeer window;
  {
    TForm form(nullptr);
    (new TButton(&form))->AttachPeer(&window);
  }
  EXPECT_TRUE(window.destroyed);
}

// ---------------------------------------------------------------------------------------
// Tab order and focus

// A form with two pages, as the settings dialog has them.
struct TwoPageForm {
  // Has to stay the first member: members are initialised in the order of their declaration, and
  // the others pass the form as their owner.
  TForm form{nullptr};
  TPageControl* pages = new TPageControl(&form);
  TTabSheet* first = new TTabSheet(&form);
  TTabSheet* second = new TTabSheet(&form);
  TEdit* a1 = new TEdit(&form);
  TEdit* a2 = new TEdit(&form);
  TLabel* label = new TLabel(&form);
  TEdit* b1 = new TEdit(&form);
  TButton* ok = new TButton(&form);
  TwoPageForm() {
    pages->SetParent(&form);
    pages->SetTabOrder(0);
    ok->SetParent(&form);
    ok->SetTabOrder(1);
    first->SetPageControl(pages);
    second->SetPageControl(pages);
    label->SetParent(first);
    a2->SetParent(first);  // placed first, but second in tab order
    a2->SetTabOrder(1);
    a1->SetParent(first);
    a1->SetTabOrder(0);
    b1->SetParent(second);
  }
};

// The arguments are the starting control, forward or backward, and whether only tab stops count.
// Children come before the next sibling, so pages leads to a1 and not to ok. Past the last control
// the walk starts again at the first, and a null start also gives the first.
TEST(TabOrder, NextControlGoesDepthFirstByTabOrderAndRoundTheEnd) {
  TwoPageForm f;
  EXPECT_EQ(f.form.FindNextControl(f.pages, true, true), f.a1);
  EXPECT_EQ(f.form.FindNextControl(f.a1, true, true), f.a2);
  EXPECT_EQ(f.form.FindNextControl(f.a2, true, true), f.ok);  // b1 lies on the hidden page
  EXPECT_EQ(f.form.FindNextControl(f.ok, true, true), f.pages);
  EXPECT_EQ(f.form.FindNextControl(f.pages, false, true), f.ok);
  EXPECT_EQ(f.form.FindNextControl(nullptr, true, true), f.pages);

  f.pages->SetActivePageIndex(1);
  EXPECT_EQ(f.form.FindNextControl(f.pages, true, true), f.b1);

  // Leaves pages as the only candidate, so the walk goes right round and ends where it began.
  f.b1->SetEnabled(false);
  f.ok->SetTabStop(false);
  EXPECT_EQ(f.form.FindNextControl(f.pages, true, true), f.pages);  // the lone tab stop
  // Without the tab-stop test every focusable control counts, the page itself too.
  EXPECT_EQ(f.form.FindNextControl(f.pages, true, false), f.second);
}

// Only a2 has a peer, so the one focus call counted is the one made for the newly active control.
TEST(TabOrder, SelectNextMovesTheActiveControlAndFocusesItsWindow) {
  FakePeer window;  // outlives the form, as a window layer's peers do
  TwoPageForm f;
  f.a2->AttachPeer(&window);
  f.form.SetActiveControl(f.a1);
  f.form.SelectNext(f.form.ActiveControl(), true, true);
  EXPECT_EQ(f.form.ActiveControl(), f.a2);
  EXPECT_EQ(window.focused, 1);
}

TEST(PageControl, PagesInOrderWithTheFirstInFront) {
  TwoPageForm f;
  ASSERT_EQ(f.pages->PageCount(), 2u);
  EXPECT_EQ(f.pages->ActivePage(), f.first);
  EXPECT_EQ(f.second->PageIndex(), 1);
  EXPECT_EQ(f.second->Parent(), f.pages);
  EXPECT_TRUE(f.first->Showing());
  EXPECT_FALSE(f.second->Showing());
  f.pages->SetActivePageIndex(5);  // no such page: ignored
  EXPECT_EQ(f.pages->ActivePageIndex(), 0);
  f.pages->SetActivePage(f.second);
  EXPECT_EQ(f.pages->ActivePageIndex(), 1);
  // Removing a page that lies before the active one shifts the indexes. The second page must stay
  // in front although its index drops from 1 to 0.
  delete f.first;
  EXPECT_EQ(f.pages->ActivePage(), f.second);
  EXPECT_EQ(f.second->PageIndex(), 0);
}

// ---------------------------------------------------------------------------------------
// Buttons, forms, dialogs

TEST(Button, AClickSetsTheFormsModalResultBeforeTheHandlerRuns) {
  // The button lies in a group box, so the form is found by climbing the parents. As the result is
  // set first, a handler can already read how the form is about to close.
  TForm form(nullptr);
  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  auto* cancel = new TBitBtn(&form);
  cancel->SetParent(group);
  cancel->ModalResult = mrCancel;
  int seen = -1;
  cancel->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, cancel);
    seen = form.ModalResult();
  };
  cancel->Click();
  EXPECT_EQ(seen, mrCancel);
  EXPECT_EQ(form.ModalResult(), mrCancel);
}

// The group is formed by the common parent, so both buttons are placed before either is checked.
TEST(RadioButton, CheckingOneClearsItsSiblings) {
  TForm form(nullptr);
  auto* a = new TRadioButton(&form);
  auto* b = new TRadioButton(&form);
  a->SetParent(&form);
  b->SetParent(&form);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
}

TEST(ComboBox, ChoosingAnItemSetsTheText) {
  TForm form(nullptr);
  auto* combo = new TComboBox(&form);
  combo->Items().SetText("x\r\ny\r\n");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "y");
  // An index past the last item means no selection; the earlier choice of 1 is not kept.
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// The handler is set before the two edits are made, so an event raised too early would record
// fewer than 2.
struct CreatedForm : TForm {
  explicit CreatedForm(TComponent* owner) : TForm(owner) {
    OnCreate = [this](TObject*) { componentsAtCreate = ComponentCount(); };
    new TEdit(this);
    new TEdit(this);
  }
  TAV_CLASS_NAME(CreatedForm)
  std::size_t componentsAtCreate = 0;
};

// A base constructor ends before the derived one adds its controls, so it cannot raise this event
// itself; CreateForm has to do so after construction. The form has no owner, hence the unique_ptr.
TEST(Form, OnCreateRunsOnceTheWholeFormIsBuilt) {
  std::unique_ptr<CreatedForm> form(CreateForm<CreatedForm>(nullptr));
  EXPECT_EQ(form->componentsAtCreate, 2u);
  EXPECT_EQ(form->ClassName(), "CreatedForm");
}

TEST(Form, ShowModalRunsThroughTheInstalledRunner) {
  TForm form(nullptr);
  ModalRunner before = SetModalRunner(nullptr);
  EXPECT_EQ(form.ShowModal(), mrCancel);  // nothing to show with
  SetModalRunner([](TCustomForm& f) {
    EXPECT_EQ(f.ModalResult(), mrNone);  // a fresh run
    f.SetModalResult(mrOk);
    return f.ModalResult();
  });
  // Leaves a result behind as an earlier run would. ShowModal has to clear it before the runner
  // sees the form, or the new run would look closed already.
  form.SetModalResult(mrCancel);
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.ModalResult(), mrOk);
  SetModalRunner(before);
}

// One runner serves both open and save dialogs, as it takes the common base. FileName works both
// ways: "x.dll" goes in as the suggestion and the full path comes back. Without a runner, Execute
// answers as if cancelled.
TEST(OpenDialog, ExecuteRunsThroughTheInstalledRunner) {
  TForm form(nullptr);
  auto* dialog = new TSaveDialog(&form);
  FileDialogRunner before = SetFileDialogRunner(nullptr);
  EXPECT_FALSE(dialog->Execute());
  SetFileDialogRunner([](TOpenDialog& d) {
    d.FileName = "C:\\drv\\" + d.FileName;
    return true;
  });
  dialog->FileName = "x.dll";
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->FileName, "C:\\drv\\x.dll");
  SetFileDialogRunner(before);
}

}  // namespace
}  // namespace tav
