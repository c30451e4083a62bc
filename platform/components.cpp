/*
 * Keeps the state of a form and its controls in plain objects and passes changes on to an attached
 * peer where there is one. Two trees run side by side: owners destroy the components they own,
 * while parents only place controls and let them go. Most setters store a value and then report
 * which property changed through Changed. Text, check marks and the modified flag are instead read
 * from the peer while one is attached, and are copied back when it is detached. Modal display and
 * file dialogs go through runner functions installed from outside; without one, the call ends as
 * cancelled.
 */
#include "platform/components.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tav {

// ---------------------------------------------------------------------------------------
// TStringList

TStringList& TStringList::operator=(const TStringList& other) {
  // Only the items are copied, so the target keeps its own OnChange. A control that hooked its
  // list in its constructor therefore still hears of changes after the whole list is assigned.
  // Self-assignment reports nothing.
  if (this != &other) {
    items_ = other.items_;
    Changed();
  }
  return *this;
}

void TStringList::Changed() {
  if (OnChange) OnChange();
}

void TStringList::Set(std::size_t index, std::string item) {
  // at() throws std::out_of_range for a bad index, before Changed runs, so a failed call neither
  // alters the list nor reports a change.
  items_.at(index) = std::move(item);
  Changed();
}

void TStringList::Add(std::string item) {
  items_.push_back(std::move(item));
  Changed();
}

void TStringList::Insert(std::size_t index, std::string item) {
  // An index equal to the size is allowed and appends; Delete has no such case and refuses it.
  if (index > items_.size()) throw std::out_of_range("TStringList::Insert");
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  Changed();
}

void TStringList::Delete(std::size_t index) {
  if (index >= items_.size()) throw std::out_of_range("TStringList::Delete");
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void TStringList::Clear() {
  items_.clear();
  Changed();
}

int TStringList::IndexOf(const std::string& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Every item gets a line break, the last one included. Items "a" and "b" give "a\r\nb\r\n", which
// SetText reads back as the same two items.
std::string TStringList::Text() const {
  std::string text;
  for (const auto& item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

// CR, LF and CR LF each end one line. For "a\r\n\nb" the result is "a", "" and "b": the pair
// counts once and the second LF closes an empty line. The new list is built aside and moved in at
// the end, so OnChange fires once for the whole text.
void TStringList::SetText(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    items.push_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty item after each line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is a line of its own, but a break at the very end adds no empty
  // item: "a\r\n" is one item.
  if (start < text.size()) items.push_back(text.substr(start));
  items_ = std::move(items);
  Changed();
}

// ---------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) {
    // The component is listed before the notice goes out, so the owner can already find it among
    // its components. Its derived parts are not constructed yet at this point.
    owner_->components_.push_back(this);
    owner_->Notification(this, Operation::Insert);
  }
}

TComponent::~TComponent() {
  // Owned components go last first, each taken off the list before it is destroyed so that
  // it does not come back to an owner that is half gone.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // With the owner cleared, the child's destructor skips RemoveOwned and the Remove notice,
    // neither of which may reach this half-destroyed owner.
    last->owner_ = nullptr;
    delete last;
  }
  if (owner_) {
    owner_->RemoveOwned(this);
    // By now the derived parts of this object are gone, so receivers may compare its address with
    // the references they hold but must not use it as a control.
    owner_->Notification(this, Operation::Remove);
  }
}

void TComponent::RemoveOwned(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

void TComponent::Notification(TComponent* component, Operation operation) {
  // Only removals travel down the ownership tree; an Insert notice stops at the owner that
  // receives it.
  if (operation != Operation::Remove) return;
  for (TComponent* c : components_) {
    if (c != component) c->Notification(component, operation);
  }
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // The peer is told of the end rather than detached through DetachPeer: the text is not needed
  // any more, and a virtual PullFromPeer called here would no longer reach the derived class.
  if (peer_) peer_->ControlDestroyed();
  peer_ = nullptr;
  if (parent_) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  }
}

// While a peer is attached its text is the true one, and text_ may be behind until DetachPeer
// pulls it across.
std::string TControl::Text() const { return peer_ ? peer_->GetText() : text_; }

void TControl::SetText(const std::string& text) {
  text_ = text;
  if (peer_) peer_->SetText(text);
}

void TControl::SetHint(std::string hint) {
  hint_ = std::move(hint);
  Changed(ControlProperty::Hint);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed(ControlProperty::Bounds);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // Walks from the new parent up to the root before anything is altered. Placing a control in
  // itself or in one of its descendants throws and leaves the tree as it was; such a loop would
  // make walks like ParentForm endless.
  for (const TControl* p = parent; p; p = p->parent_) {
    if (p == this) throw std::invalid_argument("a control cannot be placed inside itself");
  }
  if (parent_) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) {
    // A control without a tab order goes last: the third child of a parent gets 2. The count must
    // be taken before the push_back. An order already set is kept when the control moves to
    // another parent.
    if (tabOrder_ < 0) tabOrder_ = static_cast<int>(parent_->controls_.size());
    parent_->controls_.push_back(this);
  }
  Changed(ControlProperty::Parent);
}

void TControl::SetTabOrder(int order) {
  tabOrder_ = order;
  Changed(ControlProperty::TabOrder);
}

void TControl::SetTabStop(bool on) {
  tabStop_ = on;
  Changed(ControlProperty::TabStop);
}

void TControl::SetVisible(bool on) {
  visible_ = on;
  Changed(ControlProperty::Visible);
}

void TControl::SetEnabled(bool on) {
  enabled_ = on;
  Changed(ControlProperty::Enabled);
}

// Asks up the parent chain through the virtual Showing, so a tab sheet that is not the active page
// hides everything inside it.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

TCustomForm* TControl::ParentForm() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
  }
  return nullptr;
}

void TControl::AttachPeer(ControlPeer* peer) {
  // A different peer already attached is detached first, so its current text and state are saved
  // before it is replaced. The new peer is not filled here.
  if (peer_ && peer_ != peer) DetachPeer();
  peer_ = peer;
}

void TControl::DetachPeer() {
  if (!peer_) return;
  // Must come before peer_ is cleared: PullFromPeer and its overrides use the peer without a null
  // check.
  PullFromPeer();
  peer_ = nullptr;
}

void TControl::PullFromPeer() { text_ = peer_->GetText(); }

void TControl::SetFocus() {
  if (peer_) peer_->Focus();
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::~TWinControl() {
  // Children may be owned elsewhere and outlive their parent; they are only let go.
  for (TControl* child : controls_) child->parent_ = nullptr;
  // Runs before ~TComponent deletes the owned components, so owned children no longer point at
  // this parent when their own destructors look for siblings.
  controls_.clear();
}

std::vector<TControl*> TWinControl::TabOrderedControls() const {
  std::vector<TControl*> list = controls_;
  // Sorts a copy, leaving the child order itself alone. The stable sort keeps controls with equal
  // tab orders in the order they were placed.
  std::stable_sort(list.begin(), list.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  return list;
}

bool TWinControl::EnabledWithParents() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Enabled()) return false;
  }
  return true;
}

// Lists each windowed control directly before its own descendants, so tabbing enters a container
// before moving on to its next sibling. Other controls are left out, and nothing inside them is
// searched.
void TWinControl::CollectTabList(std::vector<TWinControl*>& list) const {
  for (TControl* child : TabOrderedControls()) {
    if (auto* win = dynamic_cast<TWinControl*>(child)) {
      list.push_back(win);
      win->CollectTabList(list);
    }
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward,
                                          bool checkTabStop) const {
  std::vector<TWinControl*> list;
  CollectTabList(list);
  if (list.empty()) return nullptr;
  const std::size_t count = list.size();
  auto found = std::find(list.begin(), list.end(), current);
  // When current is not in the list, the start is chosen so that the first step lands on an end:
  // with 4 entries, forward starts at 3 and tries 0 first, backward starts at 0 and tries 3 first.
  std::size_t start = found != list.end() ? static_cast<std::size_t>(found - list.begin())
                                          : (goForward ? count - 1 : 0);
  // Going round once, the start itself is the last candidate: a lone tab stop finds itself.
  std::size_t i = start;
  do {
    // Adding count before subtracting 1 keeps the unsigned index from going below zero.
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* candidate = list[i];
    if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop())) return candidate;
  } while (i != start);
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// TCustomForm

namespace {
ModalRunner& TheModalRunner() {
  // A function-local static is made on first use, so a runner can be installed even while other
  // static objects are still being initialised.
  static ModalRunner runner;
  return runner;
}
FileDialogRunner& TheFileDialogRunner() {
  static FileDialogRunner runner;
  return runner;
}
}  // namespace

// Hands back the previous runner, so a caller can put it back later. An empty runner uninstalls
// the current one.
ModalRunner SetModalRunner(ModalRunner runner) {
  return std::exchange(TheModalRunner(), std::move(runner));
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
  return std::exchange(TheFileDialogRunner(), std::move(runner));
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TCustomForm::~TCustomForm() = default;

void TCustomForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  Changed(ControlProperty::Bounds);
}

void TCustomForm::SetFont(const TFont& font) {
  font_ = font;
  Changed(ControlProperty::Font);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  // Selecting the control that is already active does nothing, so it does not ask for the focus
  // again.
  if (control == activeControl_) return;
  activeControl_ = control;
  if (control) control->SetFocus();
}

void TCustomForm::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop)) {
    SetActiveControl(next);
  }
}

int TCustomForm::ShowModal() {
  // Clears the result of an earlier showing, so the runner does not start with a form that already
  // looks finished.
  modalResult_ = mrNone;
  const ModalRunner& runner = TheModalRunner();
  const int result = runner ? runner(*this) : mrCancel;
  // The runner's return value has the last word over any result set while the form was shown.
  modalResult_ = result;
  return result;
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::KeyPress(char& key) {
  // The key is passed by reference, so the handler can replace it and the caller sees the change.
  if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomForm::Notification(TComponent* component, Operation operation) {
  TWinControl::Notification(component, operation);
  if (operation == Operation::Remove && component == activeControl_) activeControl_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Control kinds

void TLabel::Notification(TComponent* component, Operation operation) {
  TControl::Notification(component, operation);
  if (operation == Operation::Remove && component == focusControl_) focusControl_ = nullptr;
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

TPageControl::~TPageControl() {
  // The sheets may outlive this control; clearing their link keeps ~TTabSheet from calling
  // RemovePage on it.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  // The first page added becomes the active one; later pages leave the choice alone.
  if (activePageIndex_ < 0) activePageIndex_ = 0;
  Changed(ControlProperty::ActivePage);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  const int index = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  if (pages_.empty()) {
    activePageIndex_ = -1;
  } else if (index < activePageIndex_ || activePageIndex_ >= static_cast<int>(pages_.size())) {
    --activePageIndex_;
  }
  Changed(ControlProperty::ActivePage);
}

void TPageControl::SetActivePageIndex(int index) {
  // An index out of range is ignored without a notice, so activePageIndex_ stays usable as a
  // subscript in ActivePage.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  activePageIndex_ = index;
  Changed(ControlProperty::ActivePage);
}

TTabSheet* TPageControl::ActivePage() const {
  return activePageIndex_ < 0 ? nullptr : pages_[static_cast<std::size_t>(activePageIndex_)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it != pages_.end()) SetActivePageIndex(static_cast<int>(it - pages_.begin()));
}

void TPageControl::SetImages(TImageList* images) {
  images_ = images;
  Changed(ControlProperty::Images);
}

void TPageControl::Notification(TComponent* component, Operation operation) {
  TWinControl::Notification(component, operation);
  if (operation == Operation::Remove && component == images_) images_ = nullptr;
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  // Set after leaving the old control and before joining the new one, so the link is in place when
  // InsertPage reports the change. The page control also becomes the sheet's parent, and passing
  // null removes the sheet from both.
  pageControl_ = pageControl;
  if (pageControl_) pageControl_->InsertPage(this);
  SetParent(pageControl);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  for (std::size_t i = 0; i < pageControl_->PageCount(); ++i) {
    if (pageControl_->Pages(i) == this) return static_cast<int>(i);
  }
  return -1;
}

void TTabSheet::SetImageIndex(int index) {
  imageIndex_ = index;
  Changed(ControlProperty::ImageIndex);
}

bool TTabSheet::Showing() const {
  return TWinControl::Showing() && (!pageControl_ || pageControl_->ActivePage() == this);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

void TCustomEdit::SetMaxLength(int length) {
  maxLength_ = length;
  Changed(ControlProperty::MaxLength);
}

void TCustomEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  Changed(ControlProperty::PasswordChar);
}

bool TCustomEdit::Modified() const { return Peer() ? Peer()->GetModified() : modified_; }

void TCustomEdit::SetModified(bool on) {
  modified_ = on;
  if (Peer()) Peer()->SetModified(on);
}

void TCustomEdit::PullFromPeer() {
  TWinControl::PullFromPeer();
  // Taken while the peer is still attached, since afterwards Modified answers from modified_.
  modified_ = Peer()->GetModified();
}

// Gives a copy split from the current text; changing it has no effect on the memo until it is
// passed to SetLines.
TStringList TMemo::Lines() const {
  TStringList lines;
  lines.SetText(Text());
  return lines;
}

void TMemo::SetLines(const TStringList& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    // Breaks go only between lines, so "a" and "b" become "a\r\nb" with no break at the end,
    // unlike TStringList::Text.
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  // The list is a member, so the captured pointer stays valid for as long as the hook can be
  // called.
  items_.OnChange = [this] { Changed(ControlProperty::Items); };
}

void TListBox::SetItemIndex(int index) {
  // Anything outside the list means no selection: with three items, 2 stays 2, while 3 and -4 both
  // become -1.
  itemIndex_ = index < static_cast<int>(items_.Count()) ? std::max(index, -1) : -1;
  Changed(ControlProperty::ItemIndex);
}

TRadioGroup::TRadioGroup(TComponent* owner) : TCustomGroupBox(owner) {
  items_.OnChange = [this] { Changed(ControlProperty::Items); };
}

void TRadioGroup::SetItemIndex(int index) {
  itemIndex_ = index < static_cast<int>(items_.Count()) ? std::max(index, -1) : -1;
  Changed(ControlProperty::ItemIndex);
}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

void TButtonControl::Click() {
  if (OnClick) OnClick(this);
}

bool TCheckBox::Checked() const { return Peer() ? Peer()->GetChecked() : checked_; }

void TCheckBox::SetChecked(bool on) {
  checked_ = on;
  if (Peer()) Peer()->SetChecked(on);
}

void TCheckBox::PullFromPeer() {
  TButtonControl::PullFromPeer();
  checked_ = Peer()->GetChecked();
}

// Undoes the tab stop that TButtonControl's constructor has just switched on.
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetTabStop(false); }

bool TRadioButton::Checked() const { return Peer() ? Peer()->GetChecked() : checked_; }

void TRadioButton::SetChecked(bool on) {
  checked_ = on;
  if (Peer()) Peer()->SetChecked(on);
  // Switching off ends here, which also stops the recursion below: the siblings are called with
  // false and look no further.
  if (!on || !Parent()) return;
  // One choice per parent, as the radio buttons of a group behave.
  for (std::size_t i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
    if (other && other != this && other->Checked()) other->SetChecked(false);
  }
}

void TRadioButton::PullFromPeer() {
  TButtonControl::PullFromPeer();
  checked_ = Peer()->GetChecked();
}

void TButton::Click() {
  // The form's result is set before the handler runs, so a handler can still change it.
  if (TCustomForm* form = ParentForm()) form->SetModalResult(ModalResult);
  TButtonControl::Click();
}

void TBitBtn::SetGlyph(int resourceId) {
  glyph_ = resourceId;
  Changed(ControlProperty::Glyph);
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  items_.OnChange = [this] { Changed(ControlProperty::Items); };
}

void TComboBox::SetItemIndex(int index) {
  itemIndex_ = index < static_cast<int>(items_.Count()) ? std::max(index, -1) : -1;
  // Choosing an item copies it into the edit text; clearing the selection with -1 leaves the text
  // as it was.
  if (itemIndex_ >= 0) SetText(items_[static_cast<std::size_t>(itemIndex_)]);
  Changed(ControlProperty::ItemIndex);
}

bool TOpenDialog::Execute() {
  const FileDialogRunner& runner = TheFileDialogRunner();
  // Without an installed runner the answer is false, the same as a dialog that was not confirmed.
  return runner ? runner(*this) : false;
}

}  // namespace tav
