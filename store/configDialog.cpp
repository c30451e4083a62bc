// The settings dialog's part of EditConfigFile: the form is made, placed, filled from the
// working values and ConfigImage, run, and on OK its contents go back into ConfigImage.
#include "store/configDialog.h"

#include <memory>

#include "forms/frmConfigProperties.h"

namespace tav {
namespace {

// The password box always opens with this, so that the stored password is never shown.
constexpr const char* kPasswordPlaceholder = "********";

std::string FirstBytes(const std::string& text, std::size_t count) { return text.substr(0, count); }

void FillForm(TConfigPropertiesForm& form, const DBRecordTexts& record1) {
  form.edSrvName->SetText(record1.server);
  form.edDBName->SetText(record1.database);
  form.edUserName->SetText(record1.login);
  form.edUserPwd->SetText(kPasswordPlaceholder);
  form.edUserPwd->SetModified(false);
  const auto& rows = form.DriverRows();
  for (int n = 1; n <= TConfigPropertiesForm::kDriverRowCount; ++n) {
    const DriverSlotValue slot = ReadDriverSlot(n);
    rows[n - 1].edit->SetText(slot.name);
    rows[n - 1].check->SetChecked(slot.enabled);
  }
}

void WriteBack(const TConfigPropertiesForm& form, const DBRecordTexts& record1) {
  DBRecordTexts values = record1;
  values.server = FirstBytes(form.edSrvName->Text(), 32);
  values.database = FirstBytes(form.edDBName->Text(), 32);
  values.login = FirstBytes(form.edUserName->Text(), 32);
  // An untouched box still shows the placeholder: the stored password stays.
  if (form.edUserPwd->Modified()) values.password = FirstBytes(form.edUserPwd->Text(), 32);
  WriteDBRecord(1, values);
  const auto& rows = form.DriverRows();
  for (int n = 1; n <= TConfigPropertiesForm::kDriverRowCount; ++n) {
    WriteDriverSlot(n, FirstBytes(rows[n - 1].edit->Text(), layout::kNameWidth), rows[n - 1].check->Checked());
  }
}

}  // namespace

bool RunConfigPropertiesDialog(std::uintptr_t parentWnd, int page, const DBRecordTexts& record1) {
  std::unique_ptr<TConfigPropertiesForm> form(CreateForm<TConfigPropertiesForm>(nullptr));
  if (os::IsWindow(parentWnd)) form->SetParentWindow(parentWnd);
  form->CenterOnWindow(parentWnd);
  form->PageControl->SetActivePageIndex(page);
  FillForm(*form, record1);
  if (form->ShowModal() != mrOk) return false;
  WriteBack(*form, record1);
  return true;
}

}  // namespace tav
