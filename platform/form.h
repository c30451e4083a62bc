// Forms: the top-level controls, their focus and tab order, and the modal run.
//
// Contract in short:
//  - ShowModal runs through a replaceable runner, so that the window layer shows real
//    windows and native tests play the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/control.h"

namespace tav {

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
  // Where the pictures of the form's bit buttons and image lists come from, by resource id:
  // 16 x 16 values 0xAARRGGBB, alpha 0 for transparent; empty when there is no such
  // picture. nullptr: every picture is empty.
  using PictureSource = std::vector<std::uint32_t> (*)(int id);
  PictureSource Pictures = nullptr;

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

}  // namespace tav
