/*
 * Holds the program's side of the standard controls and keeps it in step with the peer, the object
 * that stands for the shown window. Setters store the value first and then announce it through
 * Changed or hand it straight to the peer. State the user can alter, such as check marks and the
 * modified flag, is read from the peer while there is one, and PullFromPeer copies it back into
 * the fields.
 */
#include "platform/standardControls.h"

#include <algorithm>

namespace tav {
// Anything outside the list becomes -1: with three items, 2 stays 2, while 3 and -7 both give -1.
void ItemChoice::Choose(int index) {
  itemIndex_ = index < static_cast<int>(items_.Count()) ? std::max(index, -1) : -1;
}

void TLabel::Notification(TComponent* component, Operation operation) {
  TControl::Notification(component, operation);
  // The label does not own its target, so the pointer is dropped here before it can dangle.
  if (operation == Operation::Remove && component == focusControl_) focusControl_ = nullptr;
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

// Peer() is used unchecked, so this may run only while a peer is still attached.
void TCustomEdit::PullFromPeer() {
  TWinControl::PullFromPeer();
  modified_ = Peer()->GetModified();
}

TStringList TMemo::Lines() const {
  TStringList lines;
  lines.SetText(Text());
  return lines;
}

void TMemo::SetLines(const TStringList& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    // Breaks go only between lines: "a" and "b" become "a\r\nb", without the final break that
    // TStringList::Text would add.
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  // Assigning a whole list to Items() keeps this callback, because list assignment copies only the
  // strings.
  items_.OnChange = [this] { Changed(ControlProperty::Items); };
}

void TListBox::SetItemIndex(int index) {
  Choose(index);
  Changed(ControlProperty::ItemIndex);
}

TRadioGroup::TRadioGroup(TComponent* owner) : TCustomGroupBox(owner) {
  items_.OnChange = [this] { Changed(ControlProperty::Items); };
}

void TRadioGroup::SetItemIndex(int index) {
  Choose(index);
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

// Undoes the tab stop that the TButtonControl constructor has just set.
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetTabStop(false); }

bool TRadioButton::Checked() const { return Peer() ? Peer()->GetChecked() : checked_; }

void TRadioButton::SetChecked(bool on) {
  checked_ = on;
  if (Peer()) Peer()->SetChecked(on);
  // Unchecking stops here, so the calls made by the loop below go one level deep and never come
  // back to this button.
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
  Choose(index);
  // With no choice the text stays as it was; the test also keeps -1 from being cast to a huge
  // index.
  if (itemIndex_ >= 0) SetText(items_[static_cast<std::size_t>(itemIndex_)]);
  Changed(ControlProperty::ItemIndex);
}

}  // namespace tav
