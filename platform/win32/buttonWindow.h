// What every button-like window does (push buttons, bit buttons, check boxes, radio
// buttons): a click or its accelerator runs the control's Click, and a caption of several
// lines (CR LF) is shown on several lines where the window is tall enough.
#pragma once

#include "platform/win32/formWindow.h"

namespace tav::win32 {

class ButtonPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void Command(UINT code) override;
  bool TakeAccelerator(char c) override;
  DWORD ControlStyle() const override;

 protected:
  void TextShown(const std::string& text) override;
  TButtonControl& button() const { return static_cast<TButtonControl&>(*control_); }
};

}  // namespace tav::win32
