// The settings dialog "参数设置": a database page that edits database record 1 and a
// driver-interface page that edits driver slots 1 to 7, each row with Browse (pick the
// library file) and Setup (open the library's own setup dialog).
//
// The dialog's shape lives in one place, kConfigPropertiesComponents below: every component
// in the order the form owns it (which is the order the translator visits and records
// them), with its kind, parent, bounds, caption, tab order, settings, click handler and, on
// the driver page, its row and role there. The form is built from it, its driver rows and
// the row buttons' handlers come from it, and the language template tool reads it too.
//
// The form takes and gives plain values (SetValues, Values); what it shows is its own
// business, down to the placeholder in the password box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "forms/frmBaseDialog.h"
#include "forms/glyphs.h"
#include "store/configLayout.h"

namespace tav {

// The most bytes the configuration file holds: a database box takes as many bytes as a
// credential field keeps, a driver box as many as a slot's name field.
inline constexpr int kDatabaseBoxBytes = static_cast<int>(layout::kCredentialTextBytes);
inline constexpr int kDriverBoxBytes = static_cast<int>(layout::kNameWidth);

// Row n of the driver page edits driver slot n.
inline constexpr int kDriverRowCount = 7;

// What the dialog shows and what the user leaves in it.
struct DriverRowValues {
  std::string name;
  bool enabled = false;
};
struct ConfigDialogValues {
  std::string server, database, login;
  // Given back only: the password box's text when the user edited it. The box always opens
  // with a placeholder, so the stored password is never put into a control.
  std::optional<std::string> newPassword;
  std::array<DriverRowValues, kDriverRowCount> drivers{};
};

class TConfigPropertiesForm;
using ClickHandler = void (TConfigPropertiesForm::*)(TObject* sender);

enum class ComponentKind { PageControl, TabSheet, GroupBox, Label, Edit, CheckBox, BitBtn, ImageList, OpenDialog };

// What a control of a driver row is to its row.
enum class RowRole { None, Check, Name, Browse, Setup };

struct ComponentBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// One component of a form. Settings that do not apply to a kind stay at their defaults.
struct ComponentSpec {
  const char* name;
  ComponentKind kind;
  const char* parent = "";          // the parent control; "" for the form itself
  ComponentBounds bounds{};         // tab sheets take the page control's page area
  const char* caption = "";
  int tabOrder = -1;                // -1: the order of placement
  int maxLength = 0;                // edit boxes: bytes, 0 for no limit
  char passwordChar = 0;            // edit boxes
  int modalResult = 0;              // buttons
  bool cancel = false;              // buttons: Esc presses it
  int glyph = kGlyphNone;           // bit buttons
  int imageIndex = -1;              // tab sheets
  const char* focusControl = "";    // labels: the control their accelerator focuses
  const char* images = "";          // page controls: the image list of the page icons
  std::array<int, 2> pictures{};    // image lists
  const char* filter = "";          // file dialogs
  const char* title = "";           // file dialogs
  std::uint32_t options = 0;        // file dialogs
  int row = 0;                      // driver page: the row 1..7, with the role in it
  RowRole role = RowRole::None;
  const char* handlerName = "";     // buttons: OnClick, by name and by member
  ClickHandler onClick = nullptr;
};

struct FormSpec {
  const char* caption;
  int clientWidth, clientHeight;
  int left, top;
  const char* activeControl;
};

class TConfigPropertiesForm : public TBaseDialogForm {
 public:
  explicit TConfigPropertiesForm(TComponent* owner);
  TAV_CLASS_NAME(TConfigPropertiesForm)

  // Puts the values into the controls: the password box gets the placeholder, marked as
  // unchanged. Values() reads them back, after the dialog has closed.
  void SetValues(const ConfigDialogValues& values);
  ConfigDialogValues Values() const;
  // Puts page `index` in front (0: database, 1: driver interfaces).
  void SelectPage(int index);

  // Lets the user pick a library file for the row of `edit`; stores the bare file name.
  void BrowseDriver(TEdit& edit);
  // Opens the setup dialog of the named driver-interface library, if it loads and has one.
  void SetupDriver(const std::string& libraryName);

  void btnUserCardBrowseClick(TObject* sender);
  void btnUserCardSetupClick(TObject* sender);
  void btnPrnBrowseClick(TObject* sender);
  void btnPrnSetupClick(TObject* sender);
  void btnShutDownBrowseClick(TObject* sender);
  void btnShutDownSetupClick(TObject* sender);
  void btnBillBrowseClick(TObject* sender);
  void btnBillSetupClick(TObject* sender);
  void btnMoneyDrawerBrowseClick(TObject* sender);
  void btnMoneyDrawerSetupClick(TObject* sender);
  void btnICCardBrowseClick(TObject* sender);
  void btnICardSetupClick(TObject* sender);
  void btnRingBoxBrowseClick(TObject* sender);
  void btnRingBoxSetupClick(TObject* sender);

  // The components the dialog's code works with.
  TBitBtn* btnOk = nullptr;
  TBitBtn* btnCancel = nullptr;
  TPageControl* PageControl = nullptr;
  TEdit* edSrvName = nullptr;
  TEdit* edDBName = nullptr;
  TEdit* edUserName = nullptr;
  TEdit* edUserPwd = nullptr;
  TOpenDialog* OpenDialog = nullptr;

  // Row n - 1 edits driver slot n.
  struct DriverRow {
    TCheckBox* check;
    TEdit* edit;
  };
  const std::array<DriverRow, kDriverRowCount>& DriverRows() const { return driverRows_; }

 private:
  template <class T>
  T* Find(const char* name) const;
  // What every row button's handler does: Browse or Setup for the row that the table gives
  // the button.
  void RowButtonClick(TObject* sender);
  std::array<DriverRow, kDriverRowCount> driverRows_{};
};

// The file name of a path without its drive and folders, scanning whole characters of the
// ANSI code page so that a trail byte equal to '\' is not taken for a separator.
std::string BareFileName(const std::string& path);

inline constexpr FormSpec kConfigPropertiesForm = {
    .caption = "参数设置",
    .clientWidth = 449,
    .clientHeight = 262,
    .left = 388,
    .top = 192,
    .activeControl = "PageControl",
};

#define TAV_ON_CLICK(handler) .handlerName = #handler, .onClick = &TConfigPropertiesForm::handler

// Driver rows: check box at (8, 14 + 28(n-1)), edit box at (120, 12 + 28(n-1)), Browse at
// (272, 10 + 28(n-1)), Setup at (296, 10 + 28(n-1)). Each of the four names its row and role.
inline constexpr auto kConfigPropertiesComponents = std::to_array<ComponentSpec>({
    {.name = "btnOk", .kind = ComponentKind::BitBtn, .bounds = {352, 8, 89, 25},
     .caption = "确定(&O)", .tabOrder = 1, .modalResult = mrOk, .glyph = kGlyphOk},
    {.name = "btnCancel", .kind = ComponentKind::BitBtn, .bounds = {352, 40, 89, 25},
     .caption = "取消(&C)", .tabOrder = 2, .modalResult = mrCancel, .cancel = true,
     .glyph = kGlyphCancel},
    {.name = "PageControl", .kind = ComponentKind::PageControl, .bounds = {8, 8, 337, 246},
     .tabOrder = 0, .images = "ImageList"},
    {.name = "TabSheet1", .kind = ComponentKind::TabSheet, .parent = "PageControl",
     .caption = " 数据库(&B)", .imageIndex = 0},
    {.name = "GroupBox1", .kind = ComponentKind::GroupBox, .parent = "TabSheet1",
     .bounds = {16, 8, 297, 153}, .tabOrder = 0},
    {.name = "Label1", .kind = ComponentKind::Label, .parent = "GroupBox1",
     .bounds = {24, 24, 90, 12}, .caption = "服务器名称(&S)：", .focusControl = "edSrvName"},
    {.name = "Label2", .kind = ComponentKind::Label, .parent = "GroupBox1",
     .bounds = {24, 56, 90, 12}, .caption = "数据库名称(&D)：", .focusControl = "edDBName"},
    {.name = "Label3", .kind = ComponentKind::Label, .parent = "GroupBox1",
     .bounds = {24, 88, 90, 12}, .caption = "登录用户名(&U)：", .focusControl = "edUserName"},
    {.name = "Label4", .kind = ComponentKind::Label, .parent = "GroupBox1",
     .bounds = {24, 120, 78, 12}, .caption = "登录密码(&W)：", .focusControl = "edUserPwd"},
    {.name = "edSrvName", .kind = ComponentKind::Edit, .parent = "GroupBox1",
     .bounds = {128, 20, 145, 20}, .tabOrder = 0, .maxLength = kDatabaseBoxBytes},
    {.name = "edDBName", .kind = ComponentKind::Edit, .parent = "GroupBox1",
     .bounds = {128, 52, 145, 20}, .tabOrder = 1, .maxLength = kDatabaseBoxBytes},
    {.name = "edUserName", .kind = ComponentKind::Edit, .parent = "GroupBox1",
     .bounds = {128, 84, 145, 20}, .tabOrder = 2, .maxLength = kDatabaseBoxBytes},
    {.name = "edUserPwd", .kind = ComponentKind::Edit, .parent = "GroupBox1",
     .bounds = {128, 116, 145, 20}, .tabOrder = 3, .maxLength = kDatabaseBoxBytes,
     .passwordChar = '*'},
    {.name = "TabSheet3", .kind = ComponentKind::TabSheet, .parent = "PageControl",
     .caption = " 驱动接口(&V)", .imageIndex = 1},
    {.name = "cbUserCard", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 14, 89, 17}, .caption = "员工卡：", .tabOrder = 0,
     .row = 1, .role = RowRole::Check},
    {.name = "edUserCard", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 12, 145, 20}, .tabOrder = 1, .maxLength = kDriverBoxBytes,
     .row = 1, .role = RowRole::Name},
    {.name = "edPrn", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 40, 145, 20}, .tabOrder = 5, .maxLength = kDriverBoxBytes,
     .row = 2, .role = RowRole::Name},
    {.name = "cbPrn", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 42, 89, 17}, .caption = "厨房打印机：", .tabOrder = 4,
     .row = 2, .role = RowRole::Check},
    {.name = "cbShutDown", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 70, 89, 17}, .caption = "自动关机：", .tabOrder = 8,
     .row = 3, .role = RowRole::Check},
    {.name = "edShutDown", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 68, 145, 20}, .tabOrder = 9, .maxLength = kDriverBoxBytes,
     .row = 3, .role = RowRole::Name},
    {.name = "btnShutDownBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 66, 25, 25}, .tabOrder = 10, .glyph = kGlyphBrowse,
     .row = 3, .role = RowRole::Browse, TAV_ON_CLICK(btnShutDownBrowseClick)},
    {.name = "btnShutDownSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 66, 25, 25}, .tabOrder = 11, .glyph = kGlyphSetup,
     .row = 3, .role = RowRole::Setup, TAV_ON_CLICK(btnShutDownSetupClick)},
    {.name = "btnBillBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 94, 25, 25}, .tabOrder = 15, .glyph = kGlyphBrowse,
     .row = 4, .role = RowRole::Browse, TAV_ON_CLICK(btnBillBrowseClick)},
    {.name = "edBill", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 96, 145, 20}, .tabOrder = 13, .maxLength = kDriverBoxBytes,
     .row = 4, .role = RowRole::Name},
    {.name = "cbBill", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 98, 89, 17}, .caption = "打印餐单：", .tabOrder = 12,
     .row = 4, .role = RowRole::Check},
    {.name = "cbMoneyDrawer", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 126, 89, 17}, .caption = "钱箱接口：", .tabOrder = 16,
     .row = 5, .role = RowRole::Check},
    {.name = "edMoneyDrawer", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 124, 145, 20}, .tabOrder = 17, .maxLength = kDriverBoxBytes,
     .row = 5, .role = RowRole::Name},
    {.name = "btnMoneyDrawerBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 122, 25, 25}, .tabOrder = 18, .glyph = kGlyphBrowse,
     .row = 5, .role = RowRole::Browse, TAV_ON_CLICK(btnMoneyDrawerBrowseClick)},
    {.name = "btnMoneyDrawerSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 122, 25, 25}, .tabOrder = 19, .glyph = kGlyphSetup,
     .row = 5, .role = RowRole::Setup, TAV_ON_CLICK(btnMoneyDrawerSetupClick)},
    {.name = "btnICCardBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 150, 25, 25}, .tabOrder = 22, .glyph = kGlyphBrowse,
     .row = 6, .role = RowRole::Browse, TAV_ON_CLICK(btnICCardBrowseClick)},
    {.name = "edICCard", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 152, 145, 20}, .tabOrder = 21, .maxLength = kDriverBoxBytes,
     .row = 6, .role = RowRole::Name},
    {.name = "cbICCard", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 154, 105, 17}, .caption = "储值卡/一卡通：", .tabOrder = 20,
     .row = 6, .role = RowRole::Check},
    {.name = "btnUserCardBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 10, 25, 25}, .tabOrder = 2, .glyph = kGlyphBrowse,
     .row = 1, .role = RowRole::Browse, TAV_ON_CLICK(btnUserCardBrowseClick)},
    {.name = "btnUserCardSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 10, 25, 25}, .tabOrder = 3, .glyph = kGlyphSetup,
     .row = 1, .role = RowRole::Setup, TAV_ON_CLICK(btnUserCardSetupClick)},
    {.name = "btnPrnBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 38, 25, 25}, .tabOrder = 6, .glyph = kGlyphBrowse,
     .row = 2, .role = RowRole::Browse, TAV_ON_CLICK(btnPrnBrowseClick)},
    {.name = "btnPrnSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 38, 25, 25}, .tabOrder = 7, .glyph = kGlyphSetup,
     .row = 2, .role = RowRole::Setup, TAV_ON_CLICK(btnPrnSetupClick)},
    {.name = "btnBillSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 94, 25, 25}, .tabOrder = 14, .glyph = kGlyphSetup,
     .row = 4, .role = RowRole::Setup, TAV_ON_CLICK(btnBillSetupClick)},
    {.name = "btnICCardSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 150, 25, 25}, .tabOrder = 23, .glyph = kGlyphSetup,
     .row = 6, .role = RowRole::Setup, TAV_ON_CLICK(btnICardSetupClick)},
    {.name = "cbRingBox", .kind = ComponentKind::CheckBox, .parent = "TabSheet3",
     .bounds = {8, 182, 89, 17}, .caption = "语音盒：", .tabOrder = 24,
     .row = 7, .role = RowRole::Check},
    {.name = "edRingBox", .kind = ComponentKind::Edit, .parent = "TabSheet3",
     .bounds = {120, 180, 145, 20}, .tabOrder = 25, .maxLength = kDriverBoxBytes,
     .row = 7, .role = RowRole::Name},
    {.name = "btnRingBoxBrowse", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {272, 178, 25, 25}, .tabOrder = 26, .glyph = kGlyphBrowse,
     .row = 7, .role = RowRole::Browse, TAV_ON_CLICK(btnRingBoxBrowseClick)},
    {.name = "btnRingBoxSetup", .kind = ComponentKind::BitBtn, .parent = "TabSheet3",
     .bounds = {296, 178, 25, 25}, .tabOrder = 27, .glyph = kGlyphSetup,
     .row = 7, .role = RowRole::Setup, TAV_ON_CLICK(btnRingBoxSetupClick)},
    {.name = "ImageList", .kind = ComponentKind::ImageList,
     .pictures = {kIconDatabase, kIconDriver}},
    {.name = "OpenDialog", .kind = ComponentKind::OpenDialog, .filter = "驱动接口(*.dll)|*.dll",
     .title = "驱动接口",
     .options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing | ofDontAddToRecent},
});

#undef TAV_ON_CLICK

// Every driver row has exactly one control of each role.
constexpr bool EveryDriverRowIsWhole() {
  for (int row = 1; row <= kDriverRowCount; ++row) {
    for (RowRole role : {RowRole::Check, RowRole::Name, RowRole::Browse, RowRole::Setup}) {
      int found = 0;
      for (const ComponentSpec& decl : kConfigPropertiesComponents) found += decl.row == row && decl.role == role;
      if (found != 1) return false;
    }
  }
  return true;
}
static_assert(EveryDriverRowIsWhole());

}  // namespace tav
