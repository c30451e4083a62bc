// Check boxes and radio buttons: the window keeps the check state while it is shown.
#include "platform/win32/buttonWindow.h"
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

template <class C>
class CheckPeer : public ButtonPeer {
 public:
  using ButtonPeer::ButtonPeer;
  void Created() override { SetChecked(static_cast<C&>(*control_).Checked()); }
  bool GetChecked() const override { return hwnd() && SendMessageA(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool on) override {
    if (hwnd()) SendMessageA(hwnd(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
};

// A check box's accelerator toggles it, as a click would.
class CheckBoxPeer final : public CheckPeer<TCheckBox> {
 public:
  using CheckPeer::CheckPeer;
  bool TakeAccelerator(char c) override {
    if (!CaptionAccelerates(c)) return false;
    auto& check = static_cast<TCheckBox&>(*control_);
    form_.form().SetActiveControl(&check);
    check.SetChecked(!check.Checked());
    check.Click();
    return true;
  }
};

}  // namespace

const WindowKind kCheckBoxKind = {&IsA<TCheckBox>, "BUTTON", BS_AUTOCHECKBOX, 0, false, false,
                                  &NewPeer<CheckBoxPeer>};
const WindowKind kRadioButtonKind = {&IsA<TRadioButton>, "BUTTON", BS_AUTORADIOBUTTON, 0, false, false,
                                     &NewPeer<CheckPeer<TRadioButton>>};

}  // namespace tav::win32
