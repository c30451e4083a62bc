#include "forms/frmConfigProperties.h"

#include <stdexcept>

#include "platform/system.h"
#include "lib/modules.h"
#include "translate/unitTranslate.h"

namespace tav {
namespace {

TComponent* NewComponent(ComponentKind kind, TComponent* owner) {
  switch (kind) {
    case ComponentKind::PageControl: return new TPageControl(owner);
    case ComponentKind::TabSheet: return new TTabSheet(owner);
    case ComponentKind::GroupBox: return new TGroupBox(owner);
    case ComponentKind::Label: return new TLabel(owner);
    case ComponentKind::Edit: return new TEdit(owner);
    case ComponentKind::CheckBox: return new TCheckBox(owner);
    case ComponentKind::BitBtn: return new TBitBtn(owner);
    case ComponentKind::ImageList: return new TImageList(owner);
    case ComponentKind::OpenDialog: return new TOpenDialog(owner);
  }
  throw std::logic_error("unknown component kind");
}

template <class T>
T* Lookup(const TComponent& owner, const char* name) {
  auto* found = dynamic_cast<T*>(owner.FindComponent(name));
  if (!found) throw std::logic_error(std::string("the dialog has no component ") + name);
  return found;
}

// Places a control and gives it what its row of the table says.
void ApplyControlSpec(TControl& control, const ComponentSpec& decl, TCustomForm& form) {
  const ComponentBounds& b = decl.bounds;
  if (auto* sheet = dynamic_cast<TTabSheet*>(&control)) {
    sheet->SetPageControl(Lookup<TPageControl>(form, decl.parent));
    sheet->SetImageIndex(decl.imageIndex);
  } else {
    control.SetParent(*decl.parent ? Lookup<TWinControl>(form, decl.parent) : &form);
    control.SetBounds(b.left, b.top, b.width, b.height);
  }
  control.SetCaption(decl.caption);
  if (decl.tabOrder >= 0) control.SetTabOrder(decl.tabOrder);
  if (auto* edit = dynamic_cast<TCustomEdit*>(&control)) {
    edit->SetMaxLength(decl.maxLength);
    edit->SetPasswordChar(decl.passwordChar);
  }
  if (auto* button = dynamic_cast<TBitBtn*>(&control)) {
    button->ModalResult = decl.modalResult;
    button->Cancel = decl.cancel;
    button->SetGlyph(decl.glyph);
  }
  if (auto* groupBox = dynamic_cast<TGroupBox*>(&control)) groupBox->SetTabStop(false);
}

void ApplySpec(TComponent& component, const ComponentSpec& decl, TConfigPropertiesForm& form) {
  component.SetName(decl.name);
  if (auto* control = dynamic_cast<TControl*>(&component)) ApplyControlSpec(*control, decl, form);
  if (auto* images = dynamic_cast<TImageList*>(&component)) {
    for (int id : decl.pictures) {
      if (id != kGlyphNone) images->ImageResources.push_back(id);
    }
  }
  if (auto* dialog = dynamic_cast<TOpenDialog*>(&component)) {
    dialog->Filter = decl.filter;
    dialog->Title = decl.title;
    dialog->Options = decl.options;
    dialog->InitialDir.clear();
    dialog->DefaultExt.clear();
  }
  if (auto* button = dynamic_cast<TButtonControl*>(&component); button && decl.onClick) {
    button->OnClick = [&form, handler = decl.onClick](TObject* sender) { (form.*handler)(sender); };
  }
}

// References to components further down the table.
void LinkSpec(const ComponentSpec& decl, TConfigPropertiesForm& form) {
  if (*decl.focusControl) {
    Lookup<TLabel>(form, decl.name)->SetFocusControl(Lookup<TWinControl>(form, decl.focusControl));
  }
  if (*decl.images) Lookup<TPageControl>(form, decl.name)->SetImages(Lookup<TImageList>(form, decl.images));
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::string BareFileName(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (os::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;  // the trail byte is part of the character, whatever its value
    } else if (IsSeparator(path[i])) {
      start = i + 1;
    }
  }
  return path.substr(start);
}

TConfigPropertiesForm::TConfigPropertiesForm(TComponent* owner) : TBaseDialogForm(owner) {
  SetName("ConfigPropertiesForm");
  SetCaption(kConfigPropertiesForm.caption);
  SetClientSize(kConfigPropertiesForm.clientWidth, kConfigPropertiesForm.clientHeight);
  SetLeft(kConfigPropertiesForm.left);
  SetTop(kConfigPropertiesForm.top);
  for (const ComponentSpec& decl : kConfigPropertiesComponents) {
    ApplySpec(*NewComponent(decl.kind, this), decl, *this);
  }
  for (const ComponentSpec& decl : kConfigPropertiesComponents) LinkSpec(decl, *this);

  btnOk = Find<TBitBtn>("btnOk");
  btnCancel = Find<TBitBtn>("btnCancel");
  PageControl = Find<TPageControl>("PageControl");
  edSrvName = Find<TEdit>("edSrvName");
  edDBName = Find<TEdit>("edDBName");
  edUserName = Find<TEdit>("edUserName");
  edUserPwd = Find<TEdit>("edUserPwd");
  OpenDialog = Find<TOpenDialog>("OpenDialog");
  driverRows_ = {{
      {Find<TCheckBox>("cbUserCard"), Find<TEdit>("edUserCard")},
      {Find<TCheckBox>("cbPrn"), Find<TEdit>("edPrn")},
      {Find<TCheckBox>("cbShutDown"), Find<TEdit>("edShutDown")},
      {Find<TCheckBox>("cbBill"), Find<TEdit>("edBill")},
      {Find<TCheckBox>("cbMoneyDrawer"), Find<TEdit>("edMoneyDrawer")},
      {Find<TCheckBox>("cbICCard"), Find<TEdit>("edICCard")},
      {Find<TCheckBox>("cbRingBox"), Find<TEdit>("edRingBox")},
  }};
  SetActiveControl(Find<TWinControl>(kConfigPropertiesForm.activeControl));
}

template <class T>
T* TConfigPropertiesForm::Find(const char* name) const {
  return Lookup<T>(*this, name);
}

void TConfigPropertiesForm::BrowseDriver(TEdit& edit) {
  OpenDialog->FileName = edit.Text();
  if (OpenDialog->Execute()) {
    // A name the slot cannot hold whole is not taken: the box keeps what it had rather
    // than a name that would be stored cut.
    const std::string name = BareFileName(OpenDialog->FileName);
    if (name.size() <= static_cast<std::size_t>(kDriverBoxBytes)) edit.SetText(name);
  }
  os::SetForegroundWindow(ParentWindow());
  os::SetForegroundWindow(Handle());
}

void TConfigPropertiesForm::SetupDriver(const std::string& libraryName) {
  if (libraryName.empty()) return;
  // Whatever the library does, including raising an exception, the dialog carries on.
  os::CallDriverShowProperties(libraryName, ParentWindow());
}

static TEdit& RowEdit(const TConfigPropertiesForm& form, int row) {
  return *form.DriverRows()[static_cast<std::size_t>(row)].edit;
}

void TConfigPropertiesForm::btnUserCardBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 0)); }
void TConfigPropertiesForm::btnUserCardSetupClick(TObject*) { SetupDriver(RowEdit(*this, 0).Text()); }
void TConfigPropertiesForm::btnPrnBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 1)); }
void TConfigPropertiesForm::btnPrnSetupClick(TObject*) { SetupDriver(RowEdit(*this, 1).Text()); }
void TConfigPropertiesForm::btnShutDownBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 2)); }
void TConfigPropertiesForm::btnShutDownSetupClick(TObject*) { SetupDriver(RowEdit(*this, 2).Text()); }
void TConfigPropertiesForm::btnBillBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 3)); }
void TConfigPropertiesForm::btnBillSetupClick(TObject*) { SetupDriver(RowEdit(*this, 3).Text()); }
void TConfigPropertiesForm::btnMoneyDrawerBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 4)); }
void TConfigPropertiesForm::btnMoneyDrawerSetupClick(TObject*) { SetupDriver(RowEdit(*this, 4).Text()); }
void TConfigPropertiesForm::btnICCardBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 5)); }
void TConfigPropertiesForm::btnICardSetupClick(TObject*) { SetupDriver(RowEdit(*this, 5).Text()); }
void TConfigPropertiesForm::btnRingBoxBrowseClick(TObject*) { BrowseDriver(RowEdit(*this, 6)); }
void TConfigPropertiesForm::btnRingBoxSetupClick(TObject*) { SetupDriver(RowEdit(*this, 6).Text()); }

// The settings dialog's module is the one that sets the translator up when the library loads.
void frmConfigProperties_Start() {
  os::InstallWindowLayer();
  LoadTranslatorAtLoadTime();
}
void frmConfigProperties_Stop() {}

}  // namespace tav
