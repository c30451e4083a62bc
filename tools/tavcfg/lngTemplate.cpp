// The template is not written from a list of our own: the dialog is created, in memory only,
// under a translator that records into a copy of the file, so that what comes out is what
// the dialog itself records, and stays so when the dialog changes.
#include "tools/tavcfg/lngTemplate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "forms/frmConfigProperties.h"
#include "store/unitKeyFile.h"
#include "tools/tavcfg/configFile.h"
#include "tools/tavcfg/textCodec.h"
#include "translate/unitTranslate.h"

namespace tav::tool {

namespace fs = std::filesystem;

namespace {

// The user settings that make the translator record: section "语言设置", key "系统语言".
constexpr const char* kRecordingSettings = "[语言设置]\r\n系统语言=EN\r\n";

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The process's one translator is used for the dialog's creation and freed afterwards, also
// when the creation fails.
struct TranslatorScope {
  explicit TranslatorScope(const std::string& folder) {
    FreeTranslator();
    LoadTranslatorAtLoadTime(folder);
  }
  ~TranslatorScope() { FreeTranslator(); }
};

// The dialog's texts are GBK; added to a file saved as UTF-8 they would make a file of two
// encodings, which no editor shows right.
void RequireCodePageText(const std::string& path, const std::string& bytes) {
  const char* fix = "; save it in the ANSI code page (GBK) first; the file is unchanged";
  if (bytes.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0)
    throw ToolError(path + ": is saved as UTF-8 (it starts with a byte-order mark), but the dialog's texts are GBK" + fix);
  if (IsUtf8Text(bytes))
    throw ToolError(path + ": holds UTF-8 text, but the dialog's texts are GBK" + fix);
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) throw ToolError("cannot find a folder for temporary files: " + ec.message());
  for (unsigned n = 0; n < 1000 && path_.empty(); ++n) {
    fs::path candidate = base / ("tavcfg-lng-" + std::to_string(::time(nullptr)) + "-" + std::to_string(n));
    if (fs::create_directory(candidate, ec)) path_ = candidate;
  }
  if (path_.empty()) throw ToolError("cannot create a temporary folder in " + base.string());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScratchFolder::Put(const char* name, const std::string& bytes) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw ToolError(path + ": cannot write the temporary file");
  return path;
}

void RequireLanguageText(const std::string& path, const std::string& bytes) {
  if (bytes.size() == layout::kImageSize &&
      (bytes.compare(0, kCurrentTag.size(), kCurrentTag) == 0 || bytes.compare(0, kOlderTag.size(), kOlderTag) == 0))
    throw ToolError(path + ": looks like a configuration file, not a language file; the file is unchanged");
  if (bytes.find('\0') != std::string::npos)
    throw ToolError(path + ": holds zero bytes, so it is no language file (GBK text); the file is unchanged");
}

std::string RecordDialogTexts(const std::string& before) {
  ScratchFolder scratch;
  scratch.Put(kUserSettingsFileName, kRecordingSettings);
  const std::string work = scratch.Put(kLanguageFileName, before);
  try {
    TranslatorScope translator(scratch.Prefix());
    std::unique_ptr<TConfigPropertiesForm> form(CreateForm<TConfigPropertiesForm>(nullptr));
  } catch (const std::exception& e) {
    throw ToolError(std::string("could not record the dialog's texts: ") + e.what());
  }
  return ReadExistingFile(work);
}

int RecordLanguageTemplate(const std::string& path) {
  if (path.empty()) throw ToolError("no file given");
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a language file");
  const std::string before = PathExists(path) ? ReadExistingFile(path) : std::string();
  RequireLanguageText(path, before);
  RequireCodePageText(path, before);
  std::string after;
  try {
    after = RecordDialogTexts(before);
  } catch (const ToolError& e) {
    throw ToolError(path + ": " + e.what());
  }
  if (after == before) return 0;
  ReplaceWithBytes(path, after);
  return std::max(0, CountLines(after) - CountLines(before));
}

}  // namespace tav::tool
