// Hostile language files, applied to the settings dialog as it is created with the language
// "EN": a file of 10 MB, a line of 1 MB, NUL bytes. Each time the dialog is made (a clean
// result), what the file held is still there byte for byte (nothing lost), what it says for
// the dialog is applied, and a second run writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config_builder.h"
#include "libraryState.h"
#include "forms/frmConfigProperties.h"
#include "platform/components.h"
#include "translate/unitTranslate.h"

namespace {

using tavtest::TempFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// True when every line of before appears in after, unchanged and in the same order: the
// translator may only have added lines.
::testing::AssertionResult OnlyLinesAdded(const std::string& before, const std::string& after) {
  const std::vector<std::string> old = Lines(before), now = Lines(after);
  std::size_t j = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    // A last line without its line end may have been given one when a key was added after it.
    const std::string& want = old[i];
    while (j < now.size() && now[j] != want && !(i + 1 == old.size() && now[j] == want + "\r\n") &&
           !(i + 1 == old.size() && now[j] == want + "\n"))
      ++j;
    if (j == now.size())
      return ::testing::AssertionFailure() << "line " << i << " of the old file is gone (" << want.size()
                                           << " bytes: '" << want.substr(0, 60) << "')";
    ++j;
  }
  return ::testing::AssertionSuccess();
}

// `sections` sections of `keys` keys each, none of them the dialog's.
std::string OtherSections(int sections, int keys) {
  std::string text;
  text.reserve(static_cast<std::size_t>(sections) * static_cast<std::size_t>(keys) * 40);
  for (int s = 0; s < sections; ++s) {
    text += "[TOtherForm" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < keys; ++k) text += "Component" + std::to_string(k) + ".Caption=Caption number " + std::to_string(k) + "\r\n";
  }
  return text;
}

class HostileLanguageFiles : public tavtest::LibraryState {
 protected:
  void SetUp() override {
    LibraryState::SetUp();
    WriteFile(folder_.File(tav::kUserSettingsFileName), "[语言设置]\r\n系统语言=EN\r\n");
  }

  std::string LanguagePath() const { return folder_.File(tav::kLanguageFileName); }

  // The dialog's own section, as a run over an empty file records it (lines end in CR LF).
  std::string Template() {
    WriteFile(LanguagePath(), "");
    CreateDialog();
    std::string text = ReadFile(LanguagePath());
    std::string crlf;
    for (char c : text) {
      if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
      crlf += c;
    }
    return crlf;
  }

  // Loads the translator as the library does at load and creates the dialog once.
  std::unique_ptr<tav::TConfigPropertiesForm> CreateDialog() {
    tav::FreeTranslator();
    tav::LoadTranslatorAtLoadTime(folder_.path().string() + "/");
    return std::unique_ptr<tav::TConfigPropertiesForm>(tav::CreateForm<tav::TConfigPropertiesForm>(nullptr));
  }

  // The full run: the dialog is made, the old bytes survive, a second run writes nothing.
  std::unique_ptr<tav::TConfigPropertiesForm> Survives(const std::string& bytes) {
    WriteFile(LanguagePath(), bytes);
    std::unique_ptr<tav::TConfigPropertiesForm> form;
    EXPECT_NO_THROW(form = CreateDialog());
    const std::string afterFirst = ReadFile(LanguagePath());
    EXPECT_TRUE(OnlyLinesAdded(bytes, afterFirst));
    EXPECT_NO_THROW(form = CreateDialog());
    EXPECT_EQ(ReadFile(LanguagePath()) == afterFirst, true) << "the second run wrote to the file";
    return form;
  }

  TempFolder folder_;
};

TEST_F(HostileLanguageFiles, TenMegabytesWithTheDialogsSectionAtTheEnd) {
  std::string bytes = OtherSections(10000, 27);
  ASSERT_GT(bytes.size(), 10u << 20);
  // The dialog's complete section, with two texts edited.
  std::string own = Template();
  own.replace(own.find("Caption="), own.find('\n', own.find("Caption=")) - own.find("Caption="), "Caption=Settings\r");
  own.replace(own.find("btnOk.Caption="), own.find('\n', own.find("btnOk.Caption=")) - own.find("btnOk.Caption="),
              "btnOk.Caption=OK\r");
  bytes += own;
  auto form = Survives(bytes);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->Caption(), "Settings");
  EXPECT_EQ(form->btnOk->Caption(), "OK");
}

TEST_F(HostileLanguageFiles, TenMegabytesWithoutTheDialogsSection) {
  const std::string bytes = OtherSections(10000, 27);
  auto form = Survives(bytes);
  ASSERT_TRUE(form);
  const std::string after = ReadFile(LanguagePath());
  EXPECT_EQ(after.compare(0, bytes.size(), bytes), 0) << "the old content is no longer at the start";
  EXPECT_NE(after.find("[TConfigPropertiesForm]", bytes.size()), std::string::npos) << "no template recorded";
}

TEST_F(HostileLanguageFiles, LineOfOneMegabyte) {
  const std::string huge(1 << 20, 'W');
  struct Case {
    const char* name;
    std::string bytes;
    std::string caption;  // what btnOk shows afterwards
  };
  const Case cases[] = {
      {"as a value", "[TConfigPropertiesForm]\r\nbtnOk.Caption=" + huge + "\r\n", huge},
      {"as the last line, without a line end", "[TConfigPropertiesForm]\r\nbtnOk.Caption=" + huge, huge},
      {"as a line without '='", "[TConfigPropertiesForm]\r\n" + huge + "\r\nbtnOk.Caption=OK\r\n", "OK"},
      {"as a section name", "[" + huge + "]\r\nbtnOk.Caption=elsewhere\r\n[TConfigPropertiesForm]\r\nbtnOk.Caption=OK\r\n", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = Survives(c.bytes);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->btnOk->Caption() == c.caption, true) << form->btnOk->Caption().size() << " bytes shown";
  }
}

TEST_F(HostileLanguageFiles, NulBytes) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"in a value", "[TConfigPropertiesForm]\r\nbtnOk.Caption=O\0K\r\n"s},
      {"in a key", "[TConfigPropertiesForm]\r\nbtn\0Ok.Caption=x\r\n"s},
      {"in a section name", "[TConfig\0PropertiesForm]\r\nCaption=x\r\n"s},
      {"a line of them", "[TConfigPropertiesForm]\r\n\0\0\0\0\r\nCaption=Settings\r\n"s},
      {"the whole file", std::string(4096, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = Survives(c.bytes);
    EXPECT_TRUE(form);
  }
}

}  // namespace
