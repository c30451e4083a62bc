// The standard control kinds the forms use: labels, edit boxes, lists, group boxes, buttons
// and check boxes, and the image lists their pictures come from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/form.h"
#include "platform/stringList.h"

namespace tav {

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner) : TControl(owner) {}
  TAV_CLASS_NAME(TLabel)
  // The control that gets the focus through the label's accelerator key.
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control) { focusControl_ = control; }
  bool AutoSize = true;  // the window layer sizes the label to its caption

 protected:
  void Notification(TComponent* component, Operation operation) override;

 private:
  TWinControl* focusControl_ = nullptr;
};

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);
  TAV_CLASS_NAME(TCustomEdit)

  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  // 0: the text shows as typed.
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  // Set when the user edits the text (the window layer keeps it); setting the text from the
  // program leaves it as it was, so a peer must keep the flag across its SetText too.
  bool Modified() const;
  void SetModified(bool on);

 protected:
  void PullFromPeer() override;

 private:
  int maxLength_ = 0;
  char passwordChar_ = 0;
  bool modified_ = false;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
  TAV_CLASS_NAME(TEdit)
};

// A multi-line edit box. Its text is its lines separated by CR LF.
class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner) : TCustomEdit(owner) {}
  TAV_CLASS_NAME(TMemo)
  // The lines of the current text, split at every line break.
  TStringList Lines() const;
  // Replaces all the lines.
  void SetLines(const TStringList& lines);
};

// What the list-like controls share: their items and which one is chosen (-1 for none).
class ItemChoice {
 public:
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_; }

 protected:
  // Chooses the item at index, or none for anything outside the list.
  void Choose(int index);
  TStringList items_;
  int itemIndex_ = -1;
};

class TListBox : public TWinControl, public ItemChoice {
 public:
  explicit TListBox(TComponent* owner);
  TAV_CLASS_NAME(TListBox)
  void SetItemIndex(int index);
};

class TCustomGroupBox : public TWinControl {
 public:
  explicit TCustomGroupBox(TComponent* owner) : TWinControl(owner) {}
  TAV_CLASS_NAME(TCustomGroupBox)
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
  TAV_CLASS_NAME(TGroupBox)
};

// A group of radio choices, one per item; no kind of group box.
class TRadioGroup : public TCustomGroupBox, public ItemChoice {
 public:
  explicit TRadioGroup(TComponent* owner);
  TAV_CLASS_NAME(TRadioGroup)
  void SetItemIndex(int index);
};

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* owner);
  TAV_CLASS_NAME(TButtonControl)
  // Runs OnClick; the window layer calls it for a click, the keyboard or an accelerator.
  virtual void Click();
  std::function<void(TObject* sender)> OnClick;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner) : TButtonControl(owner) {}
  TAV_CLASS_NAME(TCheckBox)
  bool Checked() const;
  void SetChecked(bool on);

 protected:
  void PullFromPeer() override;

 private:
  bool checked_ = false;
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);
  TAV_CLASS_NAME(TRadioButton)
  bool Checked() const;
  void SetChecked(bool on);

 protected:
  void PullFromPeer() override;

 private:
  bool checked_ = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* owner) : TButtonControl(owner) {}
  TAV_CLASS_NAME(TButton)
  // A non-zero modal result closes the button's form with that result on a click.
  int ModalResult = mrNone;
  bool Default = false;  // Enter presses it
  bool Cancel = false;   // Esc presses it
  // Runs OnClick, then sets the form's modal result from the button's.
  void Click() override;
};

// A push button with a picture.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
  TAV_CLASS_NAME(TBitBtn)
  // Resource id of the 16 x 16 glyph bitmap (its magenta shows as transparent); 0: none.
  int Glyph() const { return glyph_; }
  void SetGlyph(int resourceId);

 private:
  int glyph_ = 0;
};

// A drop-down list with an edit field; no kind of edit box.
class TComboBox : public TWinControl, public ItemChoice {
 public:
  explicit TComboBox(TComponent* owner);
  TAV_CLASS_NAME(TComboBox)
  void SetItemIndex(int index);  // also sets the text to the item
};

// ---------------------------------------------------------------------------------------
// Components without a place on the form

// Images of one size, each given by the resource id of its picture.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner) : TComponent(owner) {}
  TAV_CLASS_NAME(TImageList)
  int Width = 16;
  int Height = 16;
  std::vector<int> ImageResources;
};

}  // namespace tav
