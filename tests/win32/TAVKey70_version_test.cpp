// The version resources of TAVKey70.dll and tavcfg.exe, read back the way Explorer and
// installers read them: GetFileVersionInfoA and VerQueryValueA. Each field must hold what
// tav_version.h says (the project version, the texts in the system code page).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tav_version.h"

namespace {

// One file under test and what its resource must say. file is a bare name, so the version
// functions look for it along the library search path, and it also serves as the text expected in
// OriginalFilename.
struct Binary {
  const char* file;
  const char* description;
  DWORD fileType;
};

const Binary kBinaries[] = {
    {"TAVKey70.dll", TAV_DLL_DESCRIPTION, VFT_DLL},
    {"tavcfg.exe", TAV_TOOL_DESCRIPTION, VFT_APP},
};

class VersionResource : public ::testing::TestWithParam<Binary> {
 protected:
  // A failed ASSERT here is fatal, so googletest skips the test body; the tests can rely on data_
  // holding the whole resource.
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(GetParam().file, &ignored);
    ASSERT_NE(size, 0u) << GetParam().file << " has no version resource (error " << GetLastError() << ")";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(GetParam().file, 0, size, data_.data()));
  }

  // The value at path, or nullptr when it is missing.
  const void* Query(const std::string& path, UINT* length) {
    void* value = nullptr;
    *length = 0;
    // value points into data_, not to a copy, so it stays valid as long as data_ is neither
    // resized nor destroyed.
    if (!VerQueryValueA(data_.data(), path.c_str(), &value, length)) return nullptr;
    return value;
  }

  std::string Text(const char* name) {
    UINT length = 0;
    auto* value = static_cast<const char*>(Query(std::string("\\StringFileInfo\\" TAV_VERSION_BLOCK "\\") + name, &length));
    // A missing string becomes a marker with its name: without FileVersion the comparison shows
    // "<missing FileVersion>" instead of reading through a null pointer.
    if (!value) return "<missing " + std::string(name) + ">";
    return value;  // VerQueryValueA's length counts the terminating NUL or not, by version
  }

  std::vector<char> data_;
};

TEST_P(VersionResource, FixedPartCarriesTheProjectVersion) {
  UINT length = 0;
  auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD ms = MAKELONG(TAV_VERSION_MINOR, TAV_VERSION_MAJOR);
  const DWORD ls = MAKELONG(TAV_VERSION_TWEAK, TAV_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, GetParam().fileType);
  // A flag bit counts where the mask marks it as valid, hence the AND before comparing with 0.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
}

TEST_P(VersionResource, TranslationTableIsChineseWithCodePage936) {
  UINT length = 0;
  auto* pairs = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", &length));
  ASSERT_NE(pairs, nullptr);
  // One pair is two WORDs, 4 bytes; a second pair would make the length 8. Checking it first also
  // keeps pairs[1] inside the value.
  ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one language and code page pair";
  EXPECT_EQ(pairs[0], TAV_VERSION_LANGUAGE);
  EXPECT_EQ(pairs[1], TAV_VERSION_CODEPAGE);
}

TEST_P(VersionResource, StringFieldsHoldTheirTexts) {
  const struct {
    const char* name;
    std::string expected;
  } fields[] = {
      {"FileDescription", GetParam().description},
      {"FileVersion", TAV_VERSION_TEXT},
      {"ProductName", TAV_PRODUCT_NAME},
      {"ProductVersion", TAV_VERSION_TEXT},
      {"OriginalFilename", GetParam().file},
      {"LegalCopyright", TAV_COPYRIGHT},
  };
  for (const auto& f : fields) EXPECT_EQ(Text(f.name), f.expected) << f.name;
}

INSTANTIATE_TEST_SUITE_P(Binaries, VersionResource, ::testing::ValuesIn(kBinaries),
                         [](const auto& info) { return std::string(info.param.fileType == VFT_DLL ? "Dll" : "Tool"); });

}  // namespace
