// The translator over the settings dialog, with the language "EN":
//  - translating the dialog against a language file that holds only its own section, and
//    against one that also holds 10,000 keys of 500 other sections around it: the lookup
//    must not scan the file, so the second may cost at most a little more;
//  - opening a language file and making its first lookup, for files of growing size: the
//    cost must grow linearly with the size.
// Every key the dialog needs is present in both files, so no run writes anything.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "forms/frmConfigProperties.h"
#include "platform/ini.h"
#include "translate/unitTranslate.h"

namespace {

namespace fs = std::filesystem;

struct Files {
  std::string folder, own, crowded;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `sections` sections of `keys` keys each, none of them the dialog's.
std::string OtherSections(int sections, int keys) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text += "[TOtherForm" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < keys; ++k)
      text += "Component" + std::to_string(k) + ".Caption=Some caption text " + std::to_string(k) + "\r\n";
  }
  return text;
}

const Files& TheFiles() {
  static const Files files = [] {
    Files f;
    f.folder = (fs::temp_directory_path() / ("tav-translate-bench-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(f.folder);
    std::atexit([] { fs::remove_all(TheFiles().folder); });
    WriteFile(f.folder + tav::kUserSettingsFileName, "[语言设置]\r\n系统语言=EN\r\n");
    // The dialog's own section, recorded by one run over an empty file.
    const std::string language = f.folder + tav::kLanguageFileName;
    WriteFile(language, "");
    tav::LoadTranslatorAtLoadTime(f.folder);
    delete tav::CreateForm<tav::TConfigPropertiesForm>(nullptr);
    const std::string own = ReadFile(language);
    f.own = f.folder + "own.lng";
    f.crowded = f.folder + "crowded.lng";
    WriteFile(f.own, own);
    // 10,000 keys of 500 other sections, half before the dialog's section and half after.
    WriteFile(f.crowded, OtherSections(250, 20) + own + OtherSections(250, 20));
    return f;
  }();
  return files;
}

// Translates one dialog again and again against the given file.
void TranslateAgainst(benchmark::State& state, const std::string& file) {
  tav::Translator().LoadLanguageFile(file);
  std::unique_ptr<tav::TConfigPropertiesForm> form(tav::CreateForm<tav::TConfigPropertiesForm>(nullptr));
  const std::string before = ReadFile(file);
  for (auto _ : state) tav::Translator().TranslateForm(*form);
  if (ReadFile(file) != before) state.SkipWithError("the language file was written");
}

void BM_Baseline_TranslateDialog_OwnSectionOnly(benchmark::State& state) { TranslateAgainst(state, TheFiles().own); }

void BM_TranslateDialog_With10000OtherKeys(benchmark::State& state) { TranslateAgainst(state, TheFiles().crowded); }

// Opening a language file of state.range(0) other keys (in sections of 20) plus the dialog's
// section, and the first lookup, which reads and indexes the file.
void BM_LoadLanguageFile(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string path = TheFiles().folder + "size-" + std::to_string(keys) + ".lng";
  const std::string bytes = OtherSections(keys / 20, 20) + ReadFile(TheFiles().own);
  WriteFile(path, bytes);
  for (auto _ : state) {
    tav::TIniFile file(path);
    benchmark::DoNotOptimize(file.ValueExists("TConfigPropertiesForm", "Caption"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  state.SetComplexityN(keys);
}

}  // namespace

BENCHMARK(BM_Baseline_TranslateDialog_OwnSectionOnly);
BENCHMARK(BM_TranslateDialog_With10000OtherKeys);
BENCHMARK(BM_LoadLanguageFile)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

BENCHMARK_MAIN();
