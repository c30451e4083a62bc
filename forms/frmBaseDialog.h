// The base of the library's dialogs: a fixed-size dialog frame with only the system menu
// and close box, and the Enter key moving the focus on like Tab.
#pragma once

#include "forms/frmBase.h"

namespace tav {

class TBaseDialogForm : public TBaseForm {
 public:
  explicit TBaseDialogForm(TComponent* owner);
  TAV_CLASS_NAME(TBaseDialogForm)

  // Enter, while a control has the focus, is swallowed and moves the focus to the next tab
  // stop; every other character passes.
  void KeyPress(char& key) override;
};

}  // namespace tav
