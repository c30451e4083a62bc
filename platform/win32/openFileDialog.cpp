/*
 * Translates a dialog component's settings into the system's open-file structure, runs the dialog
 * modally and writes the chosen name back. The strings and the name buffer belong to the component
 * or to the running function, so the pointers in the structure stay valid throughout the call. The
 * component changes only when the user confirms a file.
 */
#include "platform/win32/openFileDialog.h"

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/win32/systemLibraries.h"

namespace tav::win32 {
namespace {

// "description|pattern|..." as the dialog wants it: NUL-separated, ending in two NULs.
std::string FilterList(const std::string& filter) {
  // "Text|*.txt" becomes Text NUL *.txt NUL NUL: the first added NUL ends the last pattern, the
  // second ends the list.
  std::string list = filter;
  for (char& c : list) {
    if (c == '|') c = '\0';
  }
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

DWORD Flags(std::uint32_t options) {
  struct Bit {
    std::uint32_t option;
    DWORD flag;
  } constexpr bits[] = {
      {ofReadOnly, OFN_READONLY},           {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
      {ofHideReadOnly, OFN_HIDEREADONLY},   {ofNoChangeDir, OFN_NOCHANGEDIR},
      {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST},
      {ofEnableSizing, OFN_ENABLESIZING},   {ofDontAddToRecent, OFN_DONTADDTORECENT},
  };
  // Options without a row in the table are dropped.
  DWORD flags = OFN_EXPLORER;
  for (const Bit& b : bits) {
    if (options & b.option) flags |= b.flag;
  }
  return flags;
}

HWND OwnerWindow(const TOpenDialog& dialog) {
  // The form that owns the dialog, when it is shown; else whatever is active.
  if (auto* form = dynamic_cast<const TCustomForm*>(dialog.Owner())) {
    if (HWND hwnd = reinterpret_cast<HWND>(form->Handle()); hwnd && IsWindow(hwnd)) return hwnd;
  }
  return GetActiveWindow();
}

}  // namespace

bool RunOpenFileDialog(TOpenDialog& dialog) {
  const std::string filter = FilterList(dialog.Filter);
  std::vector<char> file(32768, '\0');
  // Copies at most 32767 characters and adds no terminator; the zero-filled buffer supplies it.
  dialog.FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerWindow(dialog);
  ofn.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
  ofn.lpstrInitialDir = dialog.InitialDir.empty() ? nullptr : dialog.InitialDir.c_str();
  ofn.lpstrDefExt = dialog.DefaultExt.empty() ? nullptr : dialog.DefaultExt.c_str();
  ofn.Flags = Flags(dialog.Options);
  // Cancelling and failing both give false, with FileName untouched.
  if (!DialogFunctions().GetOpenFileNameA(&ofn)) return false;
  dialog.FileName = file.data();
  return true;
}

}  // namespace tav::win32
