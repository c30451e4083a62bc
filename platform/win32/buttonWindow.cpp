#include "platform/win32/buttonWindow.h"

#include "platform/win32/windowKinds.h"

namespace tav::win32 {

void ButtonPeer::Command(UINT code) {
  if (code == BN_CLICKED) button().Click();
}

bool ButtonPeer::TakeAccelerator(char c) {
  if (!CaptionAccelerates(c)) return false;
  button().Click();
  return true;
}

const WindowKind kButtonKind = {&IsA<TButton>, "BUTTON", BS_PUSHBUTTON, 0, false, false, &NewPeer<ButtonPeer>};

}  // namespace tav::win32
