// The file layer on Windows: the ANSI functions, so that paths are taken in the system code
// page exactly as the host program passes them.
#include "platform/files.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/filesFaults.h"
#include "platform/system.h"

namespace tav::files {

namespace {

[[noreturn]] void Fail(const std::string& step, const std::string& path, DWORD error) {
  throw FileError(step + " failed for '" + path + "': error " + std::to_string(error), step, error);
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

// A program that holds a file without sharing it for a moment (a backup tool, a virus
// scanner, Wine's own move of a file over another) makes opens and moves fail with one of
// these; they are worth waiting for.
bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Runs attempt until it succeeds, or fails with an error that waiting cannot cure, or about
// budgetMs have passed. The delays start at 1 ms and grow slowly up to 25 ms: a reader holds
// the file for a fraction of a millisecond, and several readers in a loop leave it free only
// now and then, so many short tries find such a moment where a few long ones would not.
// Returns the last error, ERROR_SUCCESS on success.
template <class Attempt, class Retryable>
DWORD RetryWhileBusy(DWORD budgetMs, Attempt&& attempt, Retryable&& retryable) {
  const DWORD start = ::GetTickCount();
  for (DWORD i = 0;; ++i) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    if (::GetTickCount() - start >= budgetMs || !retryable(error)) return error;
    ::Sleep(std::min<DWORD>(1 + i / 8, 25));
  }
}

// A read waits up to a quarter of a second, so that a load fails soon when the file is held
// for good.
constexpr DWORD kReadBudgetMs = 250;
// The final move of a save waits up to 1.5 s: other programs open the file to read it for a
// moment, and a file that is open cannot be replaced.
constexpr DWORD kReplaceBudgetMs = 1500;

// Other programs may read, write, rename and delete the file while it is open here, so that
// a reader never makes another program's save fail. No value (with the system's error left
// for GetLastError) when it cannot be opened.
FileHandle OpenShared(const std::string& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD error = RetryWhileBusy(
      kReadBudgetMs,
      [&] {
        handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      },
      IsBusy);
  ::SetLastError(error);
  return FileHandle(handle);
}

FileHandle OpenForReading(const std::string& path) {
  RequireAnsiPath("open", path);
  RequireNoDevice("open", path);
  FileHandle file = OpenShared(path);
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

// Temporary files are named "~tk<process id: 8 hex digits><n: 3 hex digits>.tmp", short so
// that a target close to MAX_PATH can still be saved. Earlier builds wrote five digits of
// the process id; their names are known too, by their length.
constexpr char kTempPattern[] = "~tk*.tmp";

bool IsHexDigits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool ProcessIsGone(DWORD pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool exited = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return exited;
}

bool OlderThanAMinute(const FILETIME& written) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return ticks(now) > ticks(written) && ticks(now) - ticks(written) > 60ull * 10000000ull;
}

// A save in progress keeps its temporary file for a few seconds at most, and open without
// sharing while it writes, so that it cannot be deleted then. One whose process is gone, or
// that is older than a minute, was left by a save that was killed.
bool IsStaleTemp(const WIN32_FIND_DATAA& found) {
  const std::string name = found.cFileName;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  const bool current = name.size() == 18 && IsHexDigits(name, 3, 11);
  const bool earlier = name.size() == 15 && IsHexDigits(name, 3, 8);
  if (!current && !earlier) return false;
  if (OlderThanAMinute(found.ftLastWriteTime)) return true;
  if (!current) return false;
  const DWORD pid = static_cast<DWORD>(std::strtoul(name.substr(3, 8).c_str(), nullptr, 16));
  return pid != ::GetCurrentProcessId() && ProcessIsGone(pid);
}

void RemoveStaleTemps(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + kTempPattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsStaleTemp(found)) ::DeleteFileA((folder + found.cFileName).c_str());
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

// The new file cannot be made in the target's folder. Saving needs a writable folder, which
// is easily overlooked when only the file itself was made writable: the message says so.
[[noreturn]] void FailFolder(const std::string& target, DWORD error) {
  const std::string folder = FolderOf(target).empty() ? std::string(".") : FolderOf(target);
  if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
    throw FileError("cannot save '" + target + "': the folder '" + folder +
                    "' is not writable (saving makes a new file beside the old one): error " + std::to_string(error));
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
    throw FileError("cannot save '" + target + "': the folder '" + folder + "' does not exist");
  Fail("create", target, error);
}

// count lower-case hex digits of value, zero-padded, appended to out.
void AppendHex(std::string& out, unsigned long value, int count) {
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xFu];
}

// The name kTempPattern describes. Formatted by hand: printf's engine would be the largest
// part of the C runtime in the library, for this one name.
std::string TempName(DWORD pid, unsigned n) {
  std::string name = "~tk";
  AppendHex(name, pid, 8);
  AppendHex(name, n, 3);
  return name + ".tmp";
}

// A new file in the target's folder, so that the final move stays within one volume.
TempFile CreateTempBeside(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  TempFile temp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp.path = FolderOf(target) + TempName(::GetCurrentProcessId(), sequence++ & 0xFFFu);
    RequireAnsiPath("create", temp.path);
    // WRITE_DAC, to give the new file the old one's protection.
    temp.file = FileHandle(::CreateFileA(temp.path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp.file.valid()) return temp;
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) FailFolder(target, error);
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

// One open on the way that counts: only when it fails is the name asked about again, to tell
// a file that cannot be read from no file at all, with the same answer FileExists gives.
std::optional<std::size_t> ReadFileHeadIfExists(const std::string& path, void* buffer, std::size_t size) {
  if (!FitsAnsiPath(path) || IsDevicePath(path)) return std::nullopt;
  FileHandle file = OpenShared(path);
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (!FileExists(path)) return std::nullopt;
    Fail("open", path, error);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    if (!FileExists(path)) return std::nullopt;
    Fail("open", path, ERROR_FILE_NOT_FOUND);
  }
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

namespace {

// The full form of a path, for comparing two names of one file.
std::string FullPathOf(const std::string& path) {
  char full[MAX_PATH];
  const DWORD got = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return got > 0 && got < MAX_PATH ? std::string(full, got) : path;
}

// The file that a symbolic link at path leads to, so that a save replaces that file and
// the link stays; path itself for a plain file, a missing one, or when the system cannot
// tell. Windows marks a link as a reparse point; Wine does not, but opening the name
// follows the link on both, and the opened file's final name is that of the target.
std::string ResolveLinks(const std::string& path) {
  FileHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return path;
  char final[MAX_PATH + 8];
  const DWORD got = ::GetFinalPathNameByHandleA(file.get(), final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (got == 0 || got >= sizeof final) return path;
  std::string target(final, got);
  if (target.rfind("\\\\?\\UNC\\", 0) == 0)
    target = "\\\\" + target.substr(8);
  else if (target.rfind("\\\\?\\", 0) == 0)
    target = target.substr(4);
  if (!FitsAnsiPath(target) || ::lstrcmpiA(target.c_str(), FullPathOf(path).c_str()) == 0) return path;
  return target;
}

// A plain file that may be written: worth waiting for when another program holds it.
bool IsWritableFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

// One rename, which Windows and Wine both make in one step. While another program has the
// file open, the system refuses to replace it (Wine even while a reader shares everything),
// so the move is retried for a while, as long as the target is a file that may be written.
bool MoveOver(const std::string& temp, const std::string& path) {
  const DWORD error = RetryWhileBusy(
      kReplaceBudgetMs,
      [&] { return ::MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0; },
      [&](DWORD e) { return (IsBusy(e) || e == ERROR_ACCESS_DENIED) && IsWritableFile(path); });
  ::SetLastError(error);
  return error == ERROR_SUCCESS;
}

enum class Target { CreateOrReplace, ExistingOnly };

// ReplaceFileA is not used: under Wine it moves the old file away before the new one takes
// its name, so for a moment no file exists at the path and a reader would take it for
// missing. MoveFileExA is one rename.
void Replace(const std::string& given, const void* data, std::size_t size, Target target) {
  RequireAnsiPath("replace", given);
  RequireNoDevice("replace", given);
  const std::string path = ResolveLinks(given);
  // Windows refuses to move a file over a read-only one; Wine's rename does not. Checking
  // first makes both keep a read-only configuration file as it is.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    Fail("replace", given, ERROR_ACCESS_DENIED);
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!replacing && target == Target::ExistingOnly) Fail("replace", given, ERROR_FILE_NOT_FOUND);
  const LocalDescriptor oldDacl = replacing ? DaclOf(path) : nullptr;
  RemoveStaleTemps(FolderOf(path));
  if (InjectedSaveFault(SaveStep::Create, given) == SaveFault::Fail) Fail("create", given, ERROR_WRITE_FAULT);
  TempFile temp = CreateTempBeside(path);
  try {
    // Before any byte is written, so that the content is never open to more users than the
    // old file was. The move keeps a file's DACL as it is.
    GiveDacl(oldDacl, temp);
    const char* bytes = static_cast<const char*>(data);
    std::size_t to_write = size;
    SaveFault write_fault = InjectedSaveFault(SaveStep::Write, given);
    if (write_fault == SaveFault::Fail) Fail("write", temp.path, ERROR_WRITE_FAULT);
    if (write_fault == SaveFault::ShortWrite) to_write = size / 2;
    if (!WriteAll(temp.file, bytes, to_write)) Fail("write", temp.path, ::GetLastError());
    if (to_write != size) Fail("write (short)", temp.path, ERROR_WRITE_FAULT);

    if (InjectedSaveFault(SaveStep::Flush, given) == SaveFault::Fail) Fail("flush", temp.path, ERROR_WRITE_FAULT);
    if (!::FlushFileBuffers(temp.file.get())) Fail("flush", temp.path, ::GetLastError());
    if (!temp.file.Close()) Fail("close", temp.path, ::GetLastError());

    if (InjectedSaveFault(SaveStep::Replace, given) == SaveFault::Fail) Fail("replace", given, ERROR_WRITE_FAULT);
    if (!MoveOver(temp.path, path)) Fail("replace", given, ::GetLastError());
  } catch (...) {
    if (temp.file.valid()) temp.file.Close();
    ::DeleteFileA(temp.path.c_str());
    throw;
  }
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size) {
  Replace(path, data, size, Target::CreateOrReplace);
}

void ReplaceExistingFileAtomically(const std::string& path, const void* data, std::size_t size) {
  Replace(path, data, size, Target::ExistingOnly);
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
