// The file layer on Windows: the ANSI functions, so that paths are taken in the system code
// page exactly as the host program passes them.
#include "platform/files.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files_faults.h"
#include "platform/system.h"

namespace tav::files {

namespace {

[[noreturn]] void Fail(const std::string& step, const std::string& path, DWORD error) {
  throw FileError(step + " failed for '" + path + "': error " + std::to_string(error));
}

// The ANSI functions cannot reach paths of MAX_PATH characters or more. Some systems and
// Wine let them through anyway; refusing them here gives every system the same clean
// failure instead of a result that depends on where the library runs.
bool FitsAnsiPath(const std::string& path) { return !path.empty() && path.size() < MAX_PATH; }

void RequireAnsiPath(const std::string& step, const std::string& path) {
  if (!FitsAnsiPath(path)) Fail(step, path, ERROR_FILENAME_EXCED_RANGE);
}

// The last component of a path, found as FolderOf finds the folder.
std::string LastComponent(const std::string& path);

bool EqualsAsciiNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// Names that reach a device instead of a file wherever they stand in a path, also with an
// extension ("con.dat") or trailing blanks, and everything in the device namespace (\\.\).
// Such a path is never a configuration file: reading a console or a serial port may never
// end, and a save must not write to one. Tested by name because opening a serial device to
// ask for its type can itself block.
bool IsDevicePath(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  std::string base = LastComponent(path);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
  static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* name : kReserved)
    if (EqualsAsciiNoCase(base, name)) return true;
  if (base.size() == 4 && (EqualsAsciiNoCase(base.substr(0, 3), "COM") || EqualsAsciiNoCase(base.substr(0, 3), "LPT")))
    return base[3] >= '1' && base[3] <= '9';
  return false;
}

void RequireNoDevice(const std::string& step, const std::string& path) {
  if (IsDevicePath(path)) Fail(step, path, ERROR_FILE_NOT_FOUND);
}

// Owns one file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle& operator=(FileHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now so that the caller sees the error; the destructor then has nothing to do.
  bool Close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_;
};

// Other programs may read the file while it is open here, but nobody may write it.
FileHandle OpenForReading(const std::string& path) {
  RequireAnsiPath("open", path);
  RequireNoDevice("open", path);
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("open", path, ::GetLastError());
  // Whatever else answers to a name (a pipe, a device the list above does not know) is no file.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) Fail("open", path, ERROR_FILE_NOT_FOUND);
  return file;
}

// Reads until size bytes arrived or the file ended.
std::size_t ReadUpTo(const FileHandle& file, const std::string& path, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
    DWORD got = 0;
    if (!::ReadFile(file.get(), out + done, want, &got, nullptr)) Fail("read", path, ::GetLastError());
    if (got == 0) break;
    done += got;
  }
  return done;
}

// True only when every byte was accepted: a short write counts as a failure.
bool WriteAll(const FileHandle& file, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(file.get(), data + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// In double-byte code pages such as GBK the second byte of a character may be 0x5C, the
// backslash; only separators that start a character count.
std::string FolderOf(const std::string& path) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (os::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size())
      ++i;
    else if (c == '\\' || c == '/')
      end = i + 1;
  }
  return path.substr(0, end);
}

std::string LastComponent(const std::string& path) { return path.substr(FolderOf(path).size()); }

struct TempFile {
  std::string path;
  FileHandle file{INVALID_HANDLE_VALUE};
};

// A new file in the target's folder, so that the final move stays within one volume. The
// name is short so that a target close to MAX_PATH can still be saved.
TempFile CreateTempBeside(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  TempFile temp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "~tk%05lx%03x.tmp", ::GetCurrentProcessId() & 0xFFFFFul,
                  sequence++ & 0xFFFu);
    temp.path = FolderOf(target) + name;
    RequireAnsiPath("create", temp.path);
    // WRITE_DAC, to give the new file the old one's protection.
    temp.file = FileHandle(::CreateFileA(temp.path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp.file.valid()) return temp;
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) Fail("create", temp.path, error);
  }
  Fail("create", target, ERROR_FILE_EXISTS);
}

// A security descriptor that the system allocated for us.
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using LocalDescriptor = std::unique_ptr<void, LocalFreer>;

// Installers shut the configuration file, which holds the database credentials, off from
// other users with a DACL of its own; a new file would get its folder's defaults instead.
// Where the DACL cannot be read there is nothing to keep, and the save goes on with the
// defaults as it always did. A file without a DACL is open to everyone, so the defaults
// cannot be more open than it was (and a file system without DACLs reports just that).
// Both give an empty result.
LocalDescriptor DaclOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return nullptr;
  LocalDescriptor owned(descriptor);
  return dacl ? std::move(owned) : nullptr;
}

// Written as read: the entries, their marks of inheritance and the flag that shuts the DACL
// off from its folder. SetSecurityInfo would derive the inherited entries from the folder
// again; under Wine, which shows a DACL without that flag, it then adds the folder's
// entries, and a file that only its owner could read would come out readable by everyone.
//
// Once the old DACL was read, the volume holds DACLs, and a new file left with its folder's
// defaults might be open to users that the old one kept out: failing to give it the old DACL
// fails the save. The handle was opened with WRITE_DAC on a file just created, so this fails
// only on a system in trouble.
void GiveDacl(const LocalDescriptor& descriptor, const TempFile& temp) {
  if (!descriptor) return;
  if (!::SetKernelObjectSecurity(temp.file.get(), DACL_SECURITY_INFORMATION, descriptor.get()))
    Fail("protect", temp.path, ::GetLastError());
}

}  // namespace

bool FileExists(const std::string& path) {
  if (!FitsAnsiPath(path) || IsDevicePath(path)) return false;
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::size_t ReadFileHead(const std::string& path, void* buffer, std::size_t size) {
  FileHandle file = OpenForReading(path);
  return ReadUpTo(file, path, static_cast<char*>(buffer), size);
}

std::string ReadWholeFile(const std::string& path) {
  FileHandle file = OpenForReading(path);
  std::string content;
  std::vector<char> chunk(65536);
  while (std::size_t got = ReadUpTo(file, path, chunk.data(), chunk.size())) {
    content.append(chunk.data(), got);
    if (got < chunk.size()) break;
  }
  return content;
}

// ReplaceFileA is not used: under Wine it moves the old file away before the new one takes
// its name, so for a moment no file exists at the path. MoveFileExA is one rename.
void ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size) {
  RequireAnsiPath("replace", path);
  RequireNoDevice("replace", path);
  // Windows refuses to move a file over a read-only one; Wine's rename does not. Checking
  // first makes both keep a read-only configuration file as it is.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    Fail("replace", path, ERROR_ACCESS_DENIED);
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  const LocalDescriptor oldDacl = replacing ? DaclOf(path) : nullptr;
  if (InjectedSaveFault(SaveStep::Create, path) == SaveFault::Fail) Fail("create", path, ERROR_WRITE_FAULT);
  TempFile temp = CreateTempBeside(path);
  try {
    // Before any byte is written, so that the content is never open to more users than the
    // old file was. The move keeps a file's DACL as it is.
    GiveDacl(oldDacl, temp);
    const char* bytes = static_cast<const char*>(data);
    std::size_t to_write = size;
    SaveFault write_fault = InjectedSaveFault(SaveStep::Write, path);
    if (write_fault == SaveFault::Fail) Fail("write", temp.path, ERROR_WRITE_FAULT);
    if (write_fault == SaveFault::ShortWrite) to_write = size / 2;
    if (!WriteAll(temp.file, bytes, to_write)) Fail("write", temp.path, ::GetLastError());
    if (to_write != size) Fail("write (short)", temp.path, ERROR_WRITE_FAULT);

    if (InjectedSaveFault(SaveStep::Flush, path) == SaveFault::Fail) Fail("flush", temp.path, ERROR_WRITE_FAULT);
    if (!::FlushFileBuffers(temp.file.get())) Fail("flush", temp.path, ::GetLastError());
    if (!temp.file.Close()) Fail("close", temp.path, ::GetLastError());

    if (InjectedSaveFault(SaveStep::Replace, path) == SaveFault::Fail) Fail("replace", path, ERROR_WRITE_FAULT);
    if (!::MoveFileExA(temp.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      Fail("replace", path, ::GetLastError());
  } catch (...) {
    if (temp.file.valid()) temp.file.Close();
    ::DeleteFileA(temp.path.c_str());
    throw;
  }
}

void OverwriteExistingFile(const std::string& path, const void* data, std::size_t size) {
  RequireAnsiPath("open for writing", path);
  RequireNoDevice("open for writing", path);
  // TRUNCATE_EXISTING never creates the file; a read-only file fails to open.
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("open for writing", path, ::GetLastError());
  if (!WriteAll(file, static_cast<const char*>(data), size)) Fail("write", path, ::GetLastError());
  if (!file.Close()) Fail("close", path, ::GetLastError());
}

std::string HostProgramFolder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD got = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) Fail("GetModuleFileNameA", "", ::GetLastError());
    // A full buffer means the name may have been cut.
    if (got < buffer.size()) return FolderOf(std::string(buffer.data(), got));
    if (buffer.size() >= 32768) Fail("GetModuleFileNameA", "", ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tav::files
