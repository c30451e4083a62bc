// The language-file template of the settings dialog, and what the language-file commands
// share: a folder for scratch files, and the test that a file is language text at all.
#pragma once

#include <filesystem>
#include <string>

namespace tav::tool {

// Records into the language file at path (created when missing) the texts of the settings
// dialog that it does not hold yet, exactly as the dialog records them on a run with the
// language "EN": same section, keys, order and texts. Keys already there are kept, and new
// lines take the file's own line end. A file saved as UTF-8 is refused: GBK lines added to it
// would make a file of two encodings. Returns how many entries were added. The file is
// replaced in one step or left as it was.
int RecordLanguageTemplate(const std::string& path);

// The bytes of a language file after the dialog has recorded into it what `before` lacks.
std::string RecordDialogTexts(const std::string& before);

// Throws a ToolError naming path when bytes are no language text: a configuration file
// named by mistake, or binary data.
void RequireLanguageText(const std::string& path, const std::string& bytes);

// A folder of its own for temporary files, removed with what it holds on every path out.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // With its trailing separator, as the translator's folders are given.
  std::string Prefix() const { return (path_ / "").string(); }
  std::string File(const char* name) const { return (path_ / name).string(); }
  // Writes bytes into the named file of the folder and returns its path.
  std::string Put(const char* name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tav::tool
