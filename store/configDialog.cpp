// EditConfigFile, one step per function: prepare the image, show the form with the values
// it holds, and store what the user confirmed.
#include "store/configDialog.h"

#include <memory>
#include <optional>

#include "forms/frmConfigProperties.h"

namespace tav {
namespace {

std::string FirstBytes(const std::string& text, std::size_t count) { return text.substr(0, count); }

// The image as the dialog starts from it, and the plain values of record 1 in it. The load
// tells in its one open whether there is a file; one that cannot be read throws.
DBRecordTexts PrepareImage(const std::string& path, ImageBytes& image) {
  if (LoadConfigFile(path, image)) return ReadDBRecord(1, image);
  NewConfigImage(image);
  DBRecordTexts record1;
  record1.kind = std::string(kDefaultKind);
  return record1;
}

ConfigDialogValues ValuesToShow(const DBRecordTexts& record1, const ImageBytes& image) {
  ConfigDialogValues values;
  values.server = record1.server;
  values.database = record1.database;
  values.login = record1.login;
  for (int n = 1; n <= kDriverRowCount; ++n) {
    const DriverSlotValue slot = ReadDriverSlot(n, image);
    values.drivers[n - 1] = {slot.name, slot.enabled};
  }
  return values;
}

// The confirmed values, or nothing when the dialog was closed any other way than by OK.
std::optional<ConfigDialogValues> AskUser(std::uintptr_t parentWnd, int page,
                                          const ConfigDialogValues& shown) {
  std::unique_ptr<TConfigPropertiesForm> form(CreateForm<TConfigPropertiesForm>(nullptr));
  if (os::IsWindow(parentWnd)) form->SetParentWindow(parentWnd);
  form->CenterOnWindow(parentWnd);
  form->SelectPage(page);
  form->SetValues(shown);
  if (form->ShowModal() != mrOk) return std::nullopt;
  return form->Values();
}

// Texts the boxes would refuse can still be set by a program: they are cut as the fields cut.
void StoreValues(const ConfigDialogValues& values, DBRecordTexts record1, ImageBytes& image) {
  record1.server = FirstBytes(values.server, layout::kDBTextWidth);
  record1.database = FirstBytes(values.database, layout::kDBTextWidth);
  record1.login = FirstBytes(values.login, layout::kDBTextWidth);
  // A password box left alone keeps the stored password.
  if (values.newPassword) record1.password = FirstBytes(*values.newPassword, layout::kDBTextWidth);
  WriteDBRecord(1, record1, image);
  for (int n = 1; n <= kDriverRowCount; ++n) {
    const DriverRowValues& row = values.drivers[n - 1];
    WriteDriverSlot(n, FirstBytes(row.name, layout::kNameWidth), row.enabled, image);
  }
}

}  // namespace

bool EditConfigFile(const std::string& path, ImageBytes& image, std::uintptr_t parentWnd, int page) {
  if (!IsConfigPathSet(path)) return false;
  const DBRecordTexts record1 = PrepareImage(path, image);
  const std::optional<ConfigDialogValues> confirmed = AskUser(parentWnd, page, ValuesToShow(record1, image));
  if (!confirmed) return false;
  StoreValues(*confirmed, record1, image);
  SaveConfigFile(path, image);
  return true;
}

}  // namespace tav
