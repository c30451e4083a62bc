// What the library needs of the file system, on Windows and POSIX alike. Paths are 8-bit
// text in the system code page. Every failure is a FileError naming the path and the step.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tav::files {

// The message names the path and the step. A failure the system reported also carries the
// step and the system's error code (errno, or GetLastError on Windows), for a caller that
// words the cause itself; step is empty and code 0 for the library's own refusals.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
  FileError(const std::string& message, std::string failedStep, unsigned long systemCode)
      : std::runtime_error(message), step(std::move(failedStep)), code(systemCode) {}
  std::string step;
  unsigned long code = 0;
};

// True when a file, not a folder, exists at path.
bool FileExists(const std::string& path);

// Every read opens the file so that other programs may read, write, rename and delete it
// meanwhile: a reader never makes a save fail. A sharing or lock violation (a program that
// holds the file without sharing, for a moment) is waited out for a short bounded time.

// Opens path for reading, reads up to size bytes from its start into buffer and closes it.
// Returns how many bytes arrived.
std::size_t ReadFileHead(const std::string& path, void* buffer, std::size_t size);

// The same in one open that also tells whether a file exists at path: no value when there is
// none (missing, a folder, a device name, a name too long), FileError when there is one that
// cannot be read. A file that another program is replacing at that moment is a file.
std::optional<std::size_t> ReadFileHeadIfExists(const std::string& path, void* buffer, std::size_t size);

// The whole content of an existing file.
std::string ReadWholeFile(const std::string& path);

// Replaces (or creates) the file at path with exactly these bytes without ever leaving a cut
// file behind: a new file in the same folder, flushed, closed, then moved over the old one
// in one step, so a process killed at any moment leaves the old file or the new one. On
// failure the old file is untouched and no new file is left. A replaced file's protection
// passes to the new one before any byte is written: owner, group and mode on POSIX, the DACL
// on Windows; a new file gets the system's defaults.
//  - The folder must be writable: the new file is made there.
//  - A read-only file (no write permission at all on POSIX, whoever saves; the read-only
//    attribute on Windows) is refused, and so is anything that is not a plain file.
//  - A symbolic link at path stays: the file it leads to is replaced, in that file's folder.
//  - While another program holds the file open, the move is retried with growing delays for
//    at most about 1.5 s in all; past that the save fails as above.
//  - Temporary files of this layer's naming left beside the file by a save that was killed
//    (their process is gone, or they are older than a minute) are removed.
void ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);

// The same for a file that must exist already: fails, creating nothing, when there is none.
void ReplaceExistingFileAtomically(const std::string& path, const void* data, std::size_t size);

// Folder of the host program's executable (the process's, not this library's), with its
// trailing path separator.
std::string HostProgramFolder();

}  // namespace tav::files
