// The open- and save-file dialogs of the component model.
//
// Contract in short:
//  - Execute runs through a replaceable runner, so that the window layer shows the system's
//    dialog and native tests play the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/component.h"

namespace tav {

// Option bits of the file dialogs.
enum TOpenOption : std::uint32_t {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofNoChangeDir = 1u << 3,
  ofPathMustExist = 1u << 4,
  ofFileMustExist = 1u << 5,
  ofEnableSizing = 1u << 6,
  ofDontAddToRecent = 1u << 7,
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
  TAV_CLASS_NAME(TOpenDialog)
  // Pairs of description and pattern, separated by '|'.
  std::string Filter;
  std::string Title;
  std::string FileName;  // in: proposed name; out: the picked file's full path
  std::string InitialDir;
  std::string DefaultExt;
  std::uint32_t Options = ofHideReadOnly | ofEnableSizing;
  // Shows the dialog through the installed runner; true when the user picked a file.
  virtual bool Execute();
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  TAV_CLASS_NAME(TSaveDialog)
};

// Shows a file dialog: fills its FileName and returns true when the user picked a file.
using FileDialogRunner = std::function<bool(TOpenDialog& dialog)>;
// Installs the runner every Execute uses and returns the one it replaces. With none installed
// Execute shows nothing and returns false.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

}  // namespace tav
