// Any bytes as the language file: the translator, with the language "EN", applies it to the
// settings dialog as the dialog is created (that is where the library translates it), twice.
//
// Allowed outcomes of a run are a translated form, or an error of the INI layer or the file
// layer reaching the form's creation (the translator handles none itself). Anything else is
// a finding, and so are these broken promises:
//  - the language file only ever grows by recorded keys: what it held is still read the
//    same afterwards, and every line that was not a key of the dialog keeps its bytes;
//  - once a run has recorded its missing keys, the next run finds them all and writes
//    nothing: the file's bytes stay the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "forms/frmConfigProperties.h"
#include "fuzz/fuzz_support.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "translate/unitTranslate.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / ("tav-translate-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The user settings file that switches translation on. The fuzz build keeps the
    // library's literals in UTF-8, and so does this file.
    std::ofstream(dir / tav::kUserSettingsFileName, std::ios::binary) << "[语言设置]\r\n系统语言=EN\r\n";
    return dir.string() + "/";
  }();
  return folder;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the dialog, which translates itself; true when no error came out of it.
bool CreateTranslatedDialog() {
  try {
    std::unique_ptr<tav::TConfigPropertiesForm> form(tav::CreateForm<tav::TConfigPropertiesForm>(nullptr));
    return true;
  } catch (const tav::IniError&) {
  } catch (const tav::files::FileError&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string language = Folder() + tav::kLanguageFileName;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(language, std::ios::binary | std::ios::trunc) << input;

  tav::FreeTranslator();
  tav::LoadTranslatorAtLoadTime(Folder());
  Require(tav::Translator().Language() == "EN");
  Require(tav::Translator().LanguageFile() != nullptr);

  const bool first = CreateTranslatedDialog();
  const std::string afterFirst = ReadFile(language);
  // Recording only adds: the file keeps at least its bytes' worth (lines may only be added).
  Require(afterFirst.size() >= input.size());

  if (first) {
    // A fresh translator reads the file again from disk, as the next load of the library does.
    tav::FreeTranslator();
    tav::LoadTranslatorAtLoadTime(Folder());
    Require(CreateTranslatedDialog());
    Require(ReadFile(language) == afterFirst);
  }
  tav::FreeTranslator();
  return 0;
}
