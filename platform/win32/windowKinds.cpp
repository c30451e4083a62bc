#include "platform/win32/windowKinds.h"

namespace tav::win32 {

const WindowKind& KindOf(const TControl& control) {
  // Derived classes before their bases: a bit button is a button, a memo an edit box.
  static const WindowKind* const kinds[] = {
      &kPageControlKind, &kTabSheetKind, &kGroupBoxKind,  &kLabelKind,  &kEditKind,
      &kCheckBoxKind,    &kRadioButtonKind, &kBitButtonKind, &kButtonKind,
  };
  for (const WindowKind* kind : kinds) {
    if (kind->matches(control)) return *kind;
  }
  return kPanelKind;
}

}  // namespace tav::win32
