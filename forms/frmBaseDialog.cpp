/*
 * Sets up the dialog frame and turns Enter into a focus move.
 */
#include "forms/frmBaseDialog.h"

namespace tav {

TBaseDialogForm::TBaseDialogForm(TComponent* owner) : TBaseForm(owner) {
  SetName("BaseDialogForm");
  SetLeft(101);
  SetTop(157);
  BorderStyle = TBorderStyle::Dialog;
  BorderIcons = biSystemMenu;
  SetCaption("BaseDialogForm");
  KeyPreview = true;
}

void TBaseDialogForm::KeyPress(char& key) {
  // The base class goes first, so a key it changes is judged by its new value.
  TBaseForm::KeyPress(key);
  if (key != '\r' || !ActiveControl()) return;
  key = '\0';
  SelectNext(ActiveControl(), true, true);
}

}  // namespace tav
