// The DACL of a replaced file: installers shut the configuration file off from other users
// with a DACL of its own, and a save must not hand the new file its folder's defaults.
//
// Wine keeps no DACL for a file: it shows one made from the Unix mode (the system, the owner,
// and Everyone with the "other" bits), and a DACL that is set only changes the mode: an
// Everyone entry that allows adds bits, one that denies takes them away. So there only the
// cases that allow or deny Everyone differ from the folder's default; the other trustees, the
// inheritance flags and the "P" of a DACL shut off from its folder show only on Windows.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/filesFaults.h"
#include "tests/native/configBuilder.h"

namespace {

using tavtest::ReadAll;
using tavtest::TempFolder;

struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
template <class T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// The SID of the user running the test, as SDDL writes it.
std::string CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) throw std::runtime_error("OpenProcessToken");
  std::unique_ptr<void, HandleCloser> token(raw);
  DWORD size = 0;
  ::GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (!::GetTokenInformation(raw, TokenUser, buffer.data(), size, &size)) throw std::runtime_error("GetTokenInformation");
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    throw std::runtime_error("ConvertSidToStringSidA");
  LocalPtr<char> owned(text);
  return text;
}

// A file's DACL as SDDL ("D:P(A;;FA;;;SY)..."), "P" marking one shut off from its folder.
std::string DaclOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  const DWORD error = ::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return "unreadable, error " + std::to_string(error);
  LocalPtr<void> owned(descriptor);
  char* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
    return "not convertible";
  LocalPtr<char> ownedText(text);
  return text;
}

// Gives path the DACL written in SDDL, shut off from the folder when it says "D:P".
void SetDacl(const std::string& path, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                      nullptr))
      << sddl;
  LocalPtr<void> owned(descriptor);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  const bool isProtected = sddl.rfind("D:P", 0) == 0;
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
  ASSERT_EQ(::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                                    nullptr),
            static_cast<DWORD>(ERROR_SUCCESS))
      << sddl;
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class FileProtection : public ::testing::Test {
 protected:
  void TearDown() override { tav::files::SetSaveFaultHook({}); }

  // The DACL that a file made in the test folder gets from it.
  std::string FolderDefault() {
    const std::string probe = folder_.File("default-probe");
    Put(probe, "");
    std::string dacl = DaclOf(probe);
    std::filesystem::remove(probe);
    return dacl;
  }

  TempFolder folder_;
  const std::string me_ = CurrentUserSid();
};

TEST_F(FileProtection, AReplacedFileKeepsItsOwnDacl) {
  struct Case {
    const char* what;
    std::string sddl;
  };
  const Case cases[] = {
      {"owner and system only", "D:P(A;;FA;;;SY)(A;;FA;;;" + me_ + ")"},
      {"owner only", "D:P(A;;FA;;;" + me_ + ")"},
      // Allowing before denying, so that the deny shuts out everyone but the owner.
      {"owner, everyone else denied", "D:P(A;;FA;;;SY)(A;;FA;;;" + me_ + ")(D;;FA;;;WD)"},
      {"owner, and users may read", "D:P(A;;FA;;;SY)(A;;FA;;;" + me_ + ")(A;;FR;;;BU)"},
      {"everyone may change it", "D:P(A;;FA;;;SY)(A;;FA;;;" + me_ + ")(A;;FA;;;WD)"},
      {"inherits, and shuts guests out", "D:(D;;FA;;;BG)(A;;FA;;;" + me_ + ")"},
  };
  const std::string folderDefault = FolderDefault();
  const std::string path = folder_.File("cfg");
  int distinguishable = 0;
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    Put(path, "old");
    SetDacl(path, c.sddl);
    const std::string before = DaclOf(path);
    if (before != folderDefault) ++distinguishable;

    tav::files::ReplaceFileAtomically(path, "new", 3);
    EXPECT_EQ(ReadAll(path), "new") << c.what;
    EXPECT_EQ(DaclOf(path), before) << c.what << ", set as " << c.sddl;
    EXPECT_EQ(folder_.EntryCount(), 1u) << c.what;
  }
  if (distinguishable == 0) GTEST_SKIP() << "this system shows every file its folder's DACL: " << folderDefault;
}

TEST_F(FileProtection, NewFilesAndFilesWithTheDefaultGetTheFolderDefault) {
  const std::string folderDefault = FolderDefault();
  const std::string path = folder_.File("cfg");
  tav::files::ReplaceFileAtomically(path, "first", 5);
  EXPECT_EQ(DaclOf(path), folderDefault) << "new file";
  tav::files::ReplaceFileAtomically(path, "second", 6);
  EXPECT_EQ(DaclOf(path), folderDefault) << "replaced file";
}

TEST_F(FileProtection, AFailedReplaceLeavesTheOldDaclAlone) {
  const std::string path = folder_.File("cfg");
  Put(path, "old");
  SetDacl(path, "D:P(A;;FA;;;SY)(A;;FA;;;" + me_ + ")");
  const std::string before = DaclOf(path);
  tav::files::SetSaveFaultHook([](tav::files::SaveStep step, const std::string&) {
    return step == tav::files::SaveStep::Replace ? tav::files::SaveFault::Fail : tav::files::SaveFault::None;
  });
  EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "new", 3), tav::files::FileError);
  EXPECT_EQ(DaclOf(path), before);
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(folder_.EntryCount(), 1u) << "the new file is gone";
}

}  // namespace
