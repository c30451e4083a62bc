// The component model the library's forms are built from: components owned by components,
// controls placed in parent controls, forms, and the few control kinds the forms use.
//
// Contract in short:
//  - A component is owned by the component given to its constructor and is destroyed with
//    it; an owner lists what it owns in the order the components were created. Deleting a
//    component early is allowed: it leaves its owner's list and every reference to it held by
//    components of the same owner (a label's FocusControl, a form's ActiveControl, a page
//    control's Images) is cleared.
//  - Kinds are C++ classes: "is a" is dynamic_cast, ClassName() names the most derived class
//    (each class states its own name with TAV_CLASS_NAME, and so must every form class, since
//    the translator uses it as the section of the form's texts).
//  - Portable: nothing here knows windows. A window layer may attach a ControlPeer to any
//    control while the control has a window. While a peer is attached, the state the user can
//    change in the window (text, check state, the edit-modified flag) is read from and written
//    to the peer; every other property change is reported to the peer with PropertyChanged.
//    Detaching a peer first copies that state back, so the control keeps what the user entered
//    after its window is gone.
//  - ShowModal and TOpenDialog::Execute run through replaceable runners, so that the window
//    layer shows real windows and native tests play the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#define TAV_CLASS_NAME(name) \
  std::string ClassName() const override { return #name; }

namespace tav {

class TComponent;
class TControl;
class TWinControl;
class TCustomForm;
class TImageList;

// ---------------------------------------------------------------------------------------
// String lists

// An ordered list of 8-bit strings. Its text form is every item followed by CR LF; setting the
// text splits it at every line break (CR LF, a lone CR or a lone LF), and a final line break
// ends the last item without adding an empty one.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}
  TStringList(const TStringList& other) : items_(other.items_) {}
  TStringList& operator=(const TStringList& other);  // keeps this list's OnChange

  std::size_t Count() const { return items_.size(); }
  const std::string& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<std::string>& Items() const { return items_; }
  void Set(std::size_t index, std::string item);
  void Add(std::string item);
  void Insert(std::size_t index, std::string item);
  void Delete(std::size_t index);
  void Clear();
  // Index of the first item equal to item (byte for byte), or -1.
  int IndexOf(const std::string& item) const;

  std::string Text() const;
  void SetText(const std::string& text);

  bool operator==(const TStringList& other) const { return items_ == other.items_; }

  // Called after every change; the owning control uses it to tell its window.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> items_;
};
using TStrings = TStringList;

// ---------------------------------------------------------------------------------------
// Components

class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const { return "TObject"; }
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  TAV_CLASS_NAME(TComponent)

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }

  // The components this one owns, from 0, in the order they were created.
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(std::size_t index) const { return components_.at(index); }
  // The owned component of that name (exact, byte for byte), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

 protected:
  enum class Operation { Insert, Remove };
  // Told about every component created in or removed from the owner's family: a component
  // holding a reference to another one clears it here. The default passes the notice on to
  // every owned component.
  virtual void Notification(TComponent* component, Operation operation);

 private:
  void RemoveOwned(TComponent* component);
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

// ---------------------------------------------------------------------------------------
// The window layer's side of a control

// Which property of a control changed, for ControlPeer::PropertyChanged.
enum class ControlProperty {
  Bounds, Visible, Enabled, Hint, TabOrder, TabStop, Parent, Font, Items, ItemIndex,
  ActivePage, ImageIndex, Images, MaxLength, PasswordChar, Glyph, Other
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  // The window's text (a caption or the contents of an edit field).
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  // Check state of check boxes and radio buttons; other windows ignore them.
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  // The edit-modified flag of edit fields; other windows ignore them.
  virtual bool GetModified() const { return false; }
  virtual void SetModified(bool) {}
  virtual void Focus() {}
  // Any other property of the control changed; the window takes the new value from it.
  virtual void PropertyChanged(ControlProperty) {}
  // The window's handle as an integer (0 when there is none).
  virtual std::uintptr_t NativeHandle() const { return 0; }
  // The control is being destroyed while this peer is still attached.
  virtual void ControlDestroyed() {}
};

// ---------------------------------------------------------------------------------------
// Controls

struct TFont {
  enum Style : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
  std::string Name = "MS Sans Serif";
  int Height = -11;            // negative: character height in pixels
  int Charset = 1;             // DEFAULT_CHARSET
  std::uint32_t Color = 0x80000008;  // clWindowText
  std::uint8_t Styles = 0;     // Style bits
  bool operator==(const TFont&) const = default;
};

// A visual control: it has a place and a size in its parent, a caption (also called its text),
// a hint, and it takes part in the tab order when it can have the focus.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  TAV_CLASS_NAME(TControl)

  // Caption and Text are one value, as for a window's text.
  virtual std::string Text() const;
  virtual void SetText(const std::string& text);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  // Position among the siblings in the tab order; ties keep the order of insertion.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool on);

  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Visible together with every parent (a tab sheet only while it is the active page).
  virtual bool Showing() const;

  // The form this control belongs to: the nearest form among itself and its parents.
  TCustomForm* ParentForm() const;

  // Window layer.
  ControlPeer* Peer() const { return peer_; }
  void AttachPeer(ControlPeer* peer);
  void DetachPeer();  // copies the window's user state back first
  std::uintptr_t Handle() const { return peer_ ? peer_->NativeHandle() : 0; }
  void SetFocus();

 protected:
  void Changed(ControlProperty what) {
    if (peer_) peer_->PropertyChanged(what);
  }
  // Copies the user-changeable state from the peer into the fields before it goes.
  virtual void PullFromPeer();

 private:
  friend class TWinControl;
  std::string text_;
  std::string hint_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TWinControl* parent_ = nullptr;
  int tabOrder_ = -1;
  bool tabStop_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  ControlPeer* peer_ = nullptr;
};

// A control that may hold other controls and may have the focus.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner) : TControl(owner) {}
  ~TWinControl() override;
  TAV_CLASS_NAME(TWinControl)

  // Child controls, in the order they were placed in this control.
  std::size_t ControlCount() const { return controls_.size(); }
  TControl* Controls(std::size_t index) const { return controls_.at(index); }
  // Child controls in tab order (by TabOrder, then insertion).
  std::vector<TControl*> TabOrderedControls() const;

  bool CanFocus() const { return Showing() && EnabledWithParents(); }

  // The next (or previous) control after current in the tab order of everything inside this
  // control, depth first, going round at the end; only controls that can have the focus, and
  // with checkTabStop only tab stops. nullptr when there is none.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const;

 private:
  friend class TControl;
  bool EnabledWithParents() const;
  void CollectTabList(std::vector<TWinControl*>& list) const;
  std::vector<TControl*> controls_;
};

// ---------------------------------------------------------------------------------------
// Forms

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

enum class TBorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  TAV_CLASS_NAME(TCustomForm)

  // The form's outer size is Width/Height (frame and caption included); the client size is
  // what the form's layout was drawn in. The window layer turns one into the other.
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);

  TBorderStyle BorderStyle = TBorderStyle::Sizeable;
  std::uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
  bool KeyPreview = false;
  bool ShowHint = false;
  std::uint32_t Color = 0x8000000F;  // clBtnFace

  // The foreign window (as an integer handle) that owns this form's window; 0 for none.
  std::uintptr_t ParentWindow() const { return parentWindow_; }
  void SetParentWindow(std::uintptr_t window) { parentWindow_ = window; }

  // The control that has (or gets, when the form is shown) the focus.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);
  // Moves the focus on from the active control, as the Tab key does.
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Shows the form modally through the installed runner and returns its modal result.
  int ShowModal();

  // Runs OnCreate; called once by CreateForm after the whole form has been built.
  virtual void DoCreate();
  std::function<void(TObject* sender)> OnCreate;

  // Key preview: the typed character, which the form may replace (0 swallows it). The window
  // layer calls it before the focused control sees the character when KeyPreview is set.
  virtual void KeyPress(char& key);
  std::function<void(TObject* sender, char& key)> OnKeyPress;

  // Forms are the roots of their controls: the tab order and Showing stop here.
  bool Showing() const override { return true; }

 protected:
  void Notification(TComponent* component, Operation operation) override;

 private:
  int clientWidth_ = 0, clientHeight_ = 0;
  TFont font_;
  std::uintptr_t parentWindow_ = 0;
  TWinControl* activeControl_ = nullptr;
  int modalResult_ = mrNone;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  TAV_CLASS_NAME(TForm)
};

// Runs a form modally: shows it, waits until its ModalResult is set and returns that result.
using ModalRunner = std::function<int(TCustomForm& form)>;
// Installs the runner every ShowModal uses and returns the one it replaces. With none
// installed ShowModal shows nothing and gives mrCancel.
ModalRunner SetModalRunner(ModalRunner runner);

// Creates a form of class F and runs its OnCreate once it has been built completely, as a form
// toolkit does after loading a form's resource.
template <class F, class... Args>
F* CreateForm(Args&&... args) {
  F* form = new F(std::forward<Args>(args)...);
  try {
    form->DoCreate();
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

// ---------------------------------------------------------------------------------------
// Control kinds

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

class TTabSheet;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  TAV_CLASS_NAME(TPageControl)

  std::size_t PageCount() const { return pages_.size(); }
  TTabSheet* Pages(std::size_t index) const { return pages_.at(index); }
  // -1 when there are no pages.
  int ActivePageIndex() const { return activePageIndex_; }
  void SetActivePageIndex(int index);  // out of range: ignored
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

 protected:
  void Notification(TComponent* component, Operation operation) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
  int activePageIndex_ = -1;
  TImageList* images_ = nullptr;
};

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner) : TWinControl(owner) {}
  ~TTabSheet() override;
  TAV_CLASS_NAME(TTabSheet)

  // Placing a sheet in a page control also makes the page control its parent.
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

  bool Showing() const override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  int imageIndex_ = -1;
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

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  TAV_CLASS_NAME(TListBox)
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

 private:
  TStringList items_;
  int itemIndex_ = -1;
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
class TRadioGroup : public TCustomGroupBox {
 public:
  explicit TRadioGroup(TComponent* owner);
  TAV_CLASS_NAME(TRadioGroup)
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

 private:
  TStringList items_;
  int itemIndex_ = -1;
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
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  TAV_CLASS_NAME(TComboBox)
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);  // also sets the text to the item

 private:
  TStringList items_;
  int itemIndex_ = -1;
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

// Option bits of the file dialogs.
enum TOpenOption : std::uint32_t {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofNoChangeDir = 1u << 3,
  ofPathMustExist = 1u << 4,
  ofFileMustExist = 1u << 5,
  ofEnableSizing = 1u << 6,
  ofDontAddToRecent = 1u << 7,
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
  TAV_CLASS_NAME(TOpenDialog)
  // Pairs of description and pattern, separated by '|'.
  std::string Filter;
  std::string Title;
  std::string FileName;  // in: proposed name; out: the picked file's full path
  std::string InitialDir;
  std::string DefaultExt;
  std::uint32_t Options = ofHideReadOnly | ofEnableSizing;
  // Shows the dialog through the installed runner; true when the user picked a file.
  virtual bool Execute();
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  TAV_CLASS_NAME(TSaveDialog)
};

// Shows a file dialog: fills its FileName and returns true when the user picked a file.
using FileDialogRunner = std::function<bool(TOpenDialog& dialog)>;
// Installs the runner every Execute uses and returns the one it replaces. With none installed
// Execute shows nothing and returns false.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

}  // namespace tav
