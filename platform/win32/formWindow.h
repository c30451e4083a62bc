// The windows of one shown form (private to the window layer): the form's top-level window,
// one child window per control, and the peer through which each control reads and sets its
// window.
//
// Contract in short:
//  - FormWindow makes every window when it is constructed and destroys them all (after
//    copying the user's state back into the components) when it goes; Run is the modal
//    loop (modalLoop.cpp), its keys are in dialogKeys.cpp.
//  - WindowPeer does what every kind of window does; each kind (windowKinds.h) overrides
//    what is its own: style, state at creation, text, properties, commands, accelerators.
//  - No exception leaves a window procedure: Guard turns one into the end of the run, and
//    TakeError hands it on once the windows are gone.
//  - A form window destroyed from outside (its owner went) ends the run at once with an
//    error from TakeError.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/win32/handles.h"

namespace tav::win32 {

class FormWindow;
struct WindowKind;

// The window class of panels and tab sheets; its procedure sends the children's
// notifications on to the form (panelWindow.cpp).
inline constexpr const char* kPanelClass = "TavPanel";
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::string WindowText(HWND hwnd);
// The accelerator character of a caption ("&O" gives 'o'), or 0.
char Accelerator(const std::string& caption);

// The window styles of a form.
DWORD FormStyle(const TCustomForm& form);
DWORD FormExStyle(const TCustomForm& form);

class WindowPeer : public ControlPeer {
 public:
  WindowPeer(FormWindow& form, TControl& control) : form_(form), control_(&control) {}
  ~WindowPeer() override { Destroy(); }

  void SetWindow(HWND hwnd) { window_.Reset(hwnd); }
  void Destroy() { window_.Reset(); }
  HWND hwnd() const { return window_.get(); }
  TControl* control() const { return control_; }

  std::string GetText() const override { return hwnd() ? WindowText(hwnd()) : std::string(); }
  void SetText(const std::string& text) override;
  // The program (Tab, Enter, an accelerator) moves the focus here.
  void Focus() override;
  void PropertyChanged(ControlProperty what) override;
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(hwnd()); }
  void ControlDestroyed() override { control_ = nullptr; }

  // Style bits that depend on the control rather than on its kind.
  virtual DWORD ControlStyle() const { return 0; }
  // The new window takes the control's state; the peer is not attached yet.
  virtual void Created() {}
  // The peer has just been attached to the control.
  virtual void Attached() {}
  // Makes the windows of the controls inside this one.
  virtual void CreateChildren();
  // A WM_COMMAND notification code from the window.
  virtual void Command(UINT) {}
  // A WM_NOTIFY from the window.
  virtual void Notify(const NMHDR&) {}
  // c was typed as an accelerator; true when this control took it.
  virtual bool TakeAccelerator(char) { return false; }
  // Ctrl+Tab: true when this control switched its page.
  virtual bool SwitchPage(bool) { return false; }
  // WM_ERASEBKGND of a forwarding container; true when the peer painted the background.
  virtual bool EraseBackground(HDC) { return false; }
  // WM_DRAWITEM of an owner-drawn button.
  virtual void DrawItem(const DRAWITEMSTRUCT&) {}

 protected:
  // The program set the window's text to text.
  virtual void TextShown(const std::string&) {}
  // The focus was moved here by the program.
  virtual void Focused() {}
  // A property other than the text and the user state changed; hwnd() and control_ are
  // set. Bounds, Visible and Enabled move, show and enable the window.
  virtual void Apply(ControlProperty what);
  bool CaptionAccelerates(char c) const { return Accelerator(control_->Caption()) == c; }

  FormWindow& form_;
  TControl* control_;

 private:
  Window window_;
};

class FormWindow {
 public:
  explicit FormWindow(TCustomForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // The modal loop: returns the form's modal result.
  int Run();
  std::exception_ptr TakeError() { return std::exchange(error_, nullptr); }

  TCustomForm& form() { return form_; }
  HFONT Font() const { return font_ ? static_cast<HFONT>(font_->handle) : nullptr; }
  // True while the form is told which control has the focus already (no move).
  bool Syncing() const { return syncing_; }
  WindowPeer* PeerOf(HWND hwnd) const;
  WindowPeer* PeerOf(const TControl* control) const;

  // The windows of parent's controls, in tab order, inside parentWindow.
  void CreateChildren(TWinControl& parent, HWND parentWindow);
  // The window of one control of that kind, inside parentWindow.
  WindowPeer& CreateControl(TControl& control, const WindowKind& kind, HWND parentWindow);
  // A picture of the form's picture source, and an image list's pictures, as image lists
  // that live as long as the windows (bitButton.cpp).
  HIMAGELIST Glyph(int id);
  HIMAGELIST ImagesOf(TImageList* images);

  // Runs body and turns an exception into the end of the run.
  template <class Body>
  LRESULT Guard(Body&& body, LRESULT onError = 0) noexcept {
    try {
      return body();
    } catch (...) {
      if (!error_) error_ = std::current_exception();
      form_.SetModalResult(mrCancel);
      return onError;
    }
  }

  static LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK ForwardingProc(HWND, UINT, WPARAM, LPARAM);

 private:
  void CreateWindows();
  void DestroyWindows();

  LRESULT HandleFormMessage(HWND, UINT, WPARAM, LPARAM);
  // The form's window was destroyed from outside the layer.
  void WindowLost();
  LRESULT HandleCommand(WPARAM, LPARAM);
  LRESULT HandleNotify(NMHDR*);

  // dialogKeys.cpp
  bool PreTranslate(MSG& msg);
  bool DialogChar(char c);
  void SyncActiveControl();
  TWinControl* ActiveControl();
  TButton* CancelButton() const;
  void SwitchPage(bool forward);

  TCustomForm& form_;
  std::unique_ptr<WindowClass> formClass_, panelClass_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<GdiObject> font_;
  std::vector<std::unique_ptr<WindowPeer>> peers_;
  WindowPeer* formPeer_ = nullptr;
  std::map<HWND, WindowPeer*> byWindow_;
  std::map<HWND, WNDPROC> forwarded_;
  std::map<int, std::unique_ptr<ImageListHandle>> glyphs_;
  std::map<TImageList*, std::unique_ptr<ImageListHandle>> imageLists_;
  std::exception_ptr error_;
  bool syncing_ = false;
};

}  // namespace tav::win32
