// Visual controls: a place and a size in a parent control, a text, the tab order, and the
// peer through which a window layer shows a control as a real window.
//
// Contract in short:
//  - Portable: nothing here knows windows. A window layer may attach a ControlPeer to any
//    control while the control has a window. While a peer is attached, the state the user can
//    change in the window (text, check state, the edit-modified flag) is read from and written
//    to the peer; every other property change is reported to the peer with PropertyChanged.
//    Detaching a peer first copies that state back, so the control keeps what the user entered
//    after its window is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"

namespace tav {

class TWinControl;
class TCustomForm;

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

}  // namespace tav
