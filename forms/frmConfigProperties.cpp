/*
 * Builds the configuration dialog from the table kConfigPropertiesComponents and moves values
 * between its boxes and a ConfigDialogValues. The constructor goes over the table three times: to
 * create and fill the components, to link those that refer to later rows, and to collect the check
 * box and name box of each driver row. Clicks on the row buttons all end in RowButtonClick, which
 * finds the button's table row again by component name. Names in the table are therefore the key
 * to everything here, and a missing or mistyped one raises std::logic_error.
 */
#include "forms/frmConfigProperties.h"

#include <stdexcept>

#include "platform/system.h"
#include "translate/unitTranslate.h"

namespace tav {
namespace {

// The password box always opens with this, so that the stored password is never shown.
constexpr const char* kPasswordPlaceholder = "********";

// The owner passed to each constructor is what Lookup later searches, so a component made without
// it could not be found by name.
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
  // dynamic_cast turns a null pointer into null, so an unknown name and a component of the wrong
  // type both end in the throw below.
  auto* found = dynamic_cast<T*>(owner.FindComponent(name));
  if (!found) throw std::logic_error(std::string("the dialog has no component ") + name);
  return found;
}

// Places a control and gives it what its row of the table says.
void ApplyControlSpec(TControl& control, const ComponentSpec& decl, TCustomForm& form) {
  const ComponentBounds& b = decl.bounds;
  // A tab sheet is attached through its page control and takes no bounds from the table.
  if (auto* sheet = dynamic_cast<TTabSheet*>(&control)) {
    sheet->SetPageControl(Lookup<TPageControl>(form, decl.parent));
    sheet->SetImageIndex(decl.imageIndex);
  } else {
    // An empty parent name means the form itself. Any other parent has to stand in an earlier row,
    // because it is looked up while the table is still being worked through.
    control.SetParent(*decl.parent ? Lookup<TWinControl>(form, decl.parent) : &form);
    control.SetBounds(b.left, b.top, b.width, b.height);
  }
  control.SetCaption(decl.caption);
  // A negative value means that the row sets no tab order.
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
  // The name comes first: later rows find their parent by it, and SpecOf finds the row by it on a
  // click. The type tests below do not exclude one another, so one component can pass through
  // several.
  component.SetName(decl.name);
  if (auto* control = dynamic_cast<TControl*>(&component)) ApplyControlSpec(*control, decl, form);
  if (auto* images = dynamic_cast<TImageList*>(&component)) {
    for (int id : decl.pictures) {
      // Skipped entries leave no gap: a picture that follows one moves up, and its index in the
      // list is lower than its place in the row.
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
    // The handler is copied but the form is held by reference, so the form must outlive any click
    // on the button.
    button->OnClick = [&form, handler = decl.onClick](TObject* sender) { (form.*handler)(sender); };
  }
}

// References to components further down the table.
void LinkSpec(const ComponentSpec& decl, TConfigPropertiesForm& form) {
  // Only a label's row may name a focus control, and only a page control's row an image list; on
  // another type the lookup throws.
  if (*decl.focusControl) {
    Lookup<TLabel>(form, decl.name)->SetFocusControl(Lookup<TWinControl>(form, decl.focusControl));
  }
  if (*decl.images) Lookup<TPageControl>(form, decl.name)->SetImages(Lookup<TImageList>(form, decl.images));
}

const ComponentSpec& SpecOf(const TComponent& component) {
  for (const ComponentSpec& decl : kConfigPropertiesComponents) {
    if (component.Name() == decl.name) return decl;
  }
  throw std::logic_error("the dialog's table has no component " + component.Name());
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

// For "C:\drv\a.dll" start moves to 2, 3 and 7, which leaves "a.dll". A path without a separator
// comes back whole, and one that ends in a separator gives an empty name.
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
  // A second pass, because a link may point to a row that did not exist yet when its own row was
  // applied.
  for (const ComponentSpec& decl : kConfigPropertiesComponents) LinkSpec(decl, *this);

  // Find throws rather than return null, so these pointers are all set once construction has
  // succeeded.
  btnOk = Find<TBitBtn>("btnOk");
  btnCancel = Find<TBitBtn>("btnCancel");
  PageControl = Find<TPageControl>("PageControl");
  edSrvName = Find<TEdit>("edSrvName");
  edDBName = Find<TEdit>("edDBName");
  edUserName = Find<TEdit>("edUserName");
  edUserPwd = Find<TEdit>("edUserPwd");
  OpenDialog = Find<TOpenDialog>("OpenDialog");
  for (const ComponentSpec& decl : kConfigPropertiesComponents) {
    // Rows count from 1 in the table and from 0 in driverRows_: row 1 is entry 0. at() throws for
    // a row outside the range.
    if (decl.role == RowRole::Check) driverRows_.at(decl.row - 1).check = Find<TCheckBox>(decl.name);
    if (decl.role == RowRole::Name) driverRows_.at(decl.row - 1).edit = Find<TEdit>(decl.name);
  }
  SetActiveControl(Find<TWinControl>(kConfigPropertiesForm.activeControl));
}

template <class T>
T* TConfigPropertiesForm::Find(const char* name) const {
  return Lookup<T>(*this, name);
}

void TConfigPropertiesForm::SetValues(const ConfigDialogValues& values) {
  edSrvName->SetText(values.server);
  edDBName->SetText(values.database);
  edUserName->SetText(values.login);
  edUserPwd->SetText(kPasswordPlaceholder);
  // Cleared after the text is set, so that Values sees the flag only when the box has changed
  // since.
  edUserPwd->SetModified(false);
  // Entry i of values.drivers belongs to table row i + 1, here and in Values, so both arrays must
  // keep the same order.
  for (std::size_t i = 0; i < driverRows_.size(); ++i) {
    driverRows_[i].edit->SetText(values.drivers[i].name);
    driverRows_[i].check->SetChecked(values.drivers[i].enabled);
  }
}

ConfigDialogValues TConfigPropertiesForm::Values() const {
  ConfigDialogValues values;
  values.server = edSrvName->Text();
  values.database = edDBName->Text();
  values.login = edUserName->Text();
  // An untouched box still shows the placeholder: the stored password stays.
  if (edUserPwd->Modified()) values.newPassword = edUserPwd->Text();
  for (std::size_t i = 0; i < driverRows_.size(); ++i) {
    values.drivers[i] = {driverRows_[i].edit->Text(), driverRows_[i].check->Checked()};
  }
  return values;
}

void TConfigPropertiesForm::SelectPage(int index) { PageControl->SetActivePageIndex(index); }

void TConfigPropertiesForm::BrowseDriver(TEdit& edit) {
  OpenDialog->FileName = edit.Text();
  if (OpenDialog->Execute()) {
    // A name the slot cannot hold whole is not taken: the box keeps what it had rather
    // than a name that would be stored cut.
    const std::string name = BareFileName(OpenDialog->FileName);
    // The size is in bytes, so a double-byte character counts as two towards the limit.
    if (name.size() <= static_cast<std::size_t>(kDriverBoxBytes)) edit.SetText(name);
  }
  // Done after a cancelled choice as well. The parent window is raised first and this form second,
  // so that the form ends up in front of it.
  os::SetForegroundWindow(ParentWindow());
  os::SetForegroundWindow(Handle());
}

// Takes the name as it stands in the box now, whether or not it has been saved.
void TConfigPropertiesForm::SetupDriver(const std::string& libraryName) {
  if (libraryName.empty()) return;
  // Whatever the library does, including raising an exception, the dialog carries on.
  os::CallDriverShowProperties(libraryName, ParentWindow());
}

// The sender must be a component named in the table: the reference cast throws std::bad_cast for
// anything else, and SpecOf throws for an unknown name. A Browse button with row 2 thus works on
// the name box in driverRows_[1]; a role other than Browse or Setup does nothing.
void TConfigPropertiesForm::RowButtonClick(TObject* sender) {
  const ComponentSpec& decl = SpecOf(dynamic_cast<TComponent&>(*sender));
  TEdit& edit = *driverRows_.at(decl.row - 1).edit;
  if (decl.role == RowRole::Browse) BrowseDriver(edit);
  if (decl.role == RowRole::Setup) SetupDriver(edit.Text());
}

// Each row button has a handler of its own name, as the table wires them; the table tells
// each handler its row and role through the button.
void TConfigPropertiesForm::btnUserCardBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnUserCardSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnPrnBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnPrnSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnShutDownBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnShutDownSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnBillBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnBillSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnMoneyDrawerBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnMoneyDrawerSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnICCardBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnICardSetupClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnRingBoxBrowseClick(TObject* sender) { RowButtonClick(sender); }
void TConfigPropertiesForm::btnRingBoxSetupClick(TObject* sender) { RowButtonClick(sender); }

}  // namespace tav
