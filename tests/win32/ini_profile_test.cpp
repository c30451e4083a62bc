// The INI layer against the system's profile functions: a file either of them writes reads
// the same through the other.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ini.h"

namespace tav {
namespace {

class IniProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    // The profile functions look a bare name up in the Windows folder: always a full path.
    path_ = std::string(temp) + "tav-ini-profile-" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(path_.c_str());
  }
  void TearDown() override { DeleteFileA(path_.c_str()); }

  void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

  // The profile functions' answer, with a default that no test value equals.
  std::string Profile(const std::string& section, const std::string& key) const {
    std::vector<char> buffer(65536);
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", buffer.data(),
                             static_cast<DWORD>(buffer.size()), path_.c_str());
    return buffer.data();
  }
  std::string Ours(const std::string& section, const std::string& key) const {
    TIniFile ini(path_);
    return ini.ValueExists(section, key) ? ini.ReadString(section, key, "") : "<none>";
  }

  std::string path_;
};

struct Entry {
  std::string section, key, value;
};

const std::string kGbkSection = "\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3";  // 语言设置
const std::string kGbkKey = "\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4";      // 系统语言

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {kGbkSection, kGbkKey, "EN"},
      {"TConfigPropertiesForm", "Caption", "\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3"},  // 参数设置
      {"TConfigPropertiesForm", "Hint", ""},
      {"TConfigPropertiesForm", "TabSheet1.Caption", " \xCA\xFD\xBE\xDD\xBF\xE2(&B)"},
      {"TConfigPropertiesForm", "OpenDialog.Filter", "Drivers (*.dll)|*.dll"},
      {"TConfigPropertiesForm", "list.Items", "a\\nb\\n"},
      {"TConfigPropertiesForm", "trailing", "x  "},
      {"TConfigPropertiesForm", "quoted", "\"q\""},
      {"TConfigPropertiesForm", "equals", "a=b;c"},
      {"TConfigPropertiesForm.inner", "part.Text", "inner"},
  };
  return entries;
}

// Lookups to compare, asked in other spellings too.
std::vector<Entry> Lookups() {
  std::vector<Entry> lookups = Entries();
  lookups.push_back({"tconfigpropertiesform", "CAPTION", ""});
  lookups.push_back({"TConfigPropertiesForm", "missing", ""});
  lookups.push_back({"missing", "Caption", ""});
  lookups.push_back({"TConfigPropertiesForm.INNER", "PART.text", ""});
  return lookups;
}

TEST_F(IniProfileTest, WhatTheProfileFunctionsWriteReadsTheSameHere) {
  for (const Entry& e : Entries())
    ASSERT_TRUE(WritePrivateProfileStringA(e.section.c_str(), e.key.c_str(), e.value.c_str(),
                                           path_.c_str()));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());  // flush the cache
  for (const Entry& e : Lookups()) {
    SCOPED_TRACE(e.section + "/" + e.key);
    EXPECT_EQ(Ours(e.section, e.key), Profile(e.section, e.key));
  }
  EXPECT_EQ(Ours(kGbkSection, kGbkKey), "EN");
}

TEST_F(IniProfileTest, WhatThisLayerWritesReadsTheSameThroughTheProfileFunctions) {
  Write("; made by hand\r\n");  // the layer rewrites files, it never creates one
  {
    TIniFile ini(path_);
    for (const Entry& e : Entries()) ini.WriteString(e.section, e.key, e.value);
    ini.UpdateFile();
  }
  for (const Entry& e : Entries()) {
    SCOPED_TRACE(e.section + "/" + e.key);
    EXPECT_EQ(Profile(e.section, e.key), e.value);  // blanks and quotes survive too
  }
  for (const Entry& e : Lookups()) {
    SCOPED_TRACE(e.section + "/" + e.key);
    EXPECT_EQ(Ours(e.section, e.key), Profile(e.section, e.key));
  }
}

TEST_F(IniProfileTest, AHandWrittenFileReadsTheSameBothWays) {
  Write("; settings\n"
        "\n"
        "  [ " + kGbkSection + " ]  \n"
        "\t" + kGbkKey + "  =  EN  \n"
        "[Form]\r\n"
        "; a comment=x\r\n"
        "Caption = Settings dialog\r\n"
        "btnOk.Caption='&OK'\r\n"
        "btnCancel.Caption=\"Cancel \"\r\n"
        "empty=\r\n"
        "k=a ;not a comment\r\n");
  const Entry lookups[] = {
      {kGbkSection, kGbkKey, ""},      {"Form", "Caption", ""},      {"FORM", "btnok.caption", ""},
      {"Form", "btnCancel.Caption", ""}, {"Form", "empty", ""},      {"Form", "k", ""},
      {"Form", "missing", ""},
  };
  // Not compared: Wine finds "; a comment" as a key, while this layer takes ';' lines for
  // comments, as the profile functions are documented to. No component name starts with ';'.
  EXPECT_EQ(Ours("Form", "; a comment"), "<none>");
  for (const Entry& e : lookups) {
    SCOPED_TRACE(e.section + "/" + e.key);
    EXPECT_EQ(Ours(e.section, e.key), Profile(e.section, e.key));
  }
  EXPECT_EQ(Ours(kGbkSection, kGbkKey), "EN");
}

TEST_F(IniProfileTest, ChangingAProfileWrittenFileKeepsItsOtherValues) {
  for (const Entry& e : Entries())
    WritePrivateProfileStringA(e.section.c_str(), e.key.c_str(), e.value.c_str(), path_.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  std::vector<std::string> before;
  for (const Entry& e : Lookups()) before.push_back(Profile(e.section, e.key));
  {
    TIniFile ini(path_);
    ini.WriteString("TConfigPropertiesForm", "btnOk.Caption", "OK");
    ini.UpdateFile();
  }
  std::vector<std::string> after;
  for (const Entry& e : Lookups()) after.push_back(Profile(e.section, e.key));
  EXPECT_EQ(after, before);
  EXPECT_EQ(Profile("TConfigPropertiesForm", "btnOk.Caption"), "OK");
}

}  // namespace
}  // namespace tav
