/*
 * Hands each dialog to one shared runner, a function-local static built on first use, so
 * installing one works even during static initialization.
 */
#include "platform/fileDialogs.h"

#include <utility>

namespace tav {

namespace {
FileDialogRunner& TheFileDialogRunner() {
  static FileDialogRunner runner;
  return runner;
}
}  // namespace

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
  return std::exchange(TheFileDialogRunner(), std::move(runner));
}

bool TOpenDialog::Execute() {
  const FileDialogRunner& runner = TheFileDialogRunner();
  return runner ? runner(*this) : false;
}

}  // namespace tav
