// What the library needs of the file system, on Windows and POSIX alike. Paths are 8-bit
// text in the system code page. Every failure is a FileError naming the path and the step.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tav::files {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when a file, not a folder, exists at path.
bool FileExists(const std::string& path);

// Opens path for reading (other readers may share it), reads up to size bytes from its
// start into buffer and closes it. Returns how many bytes arrived.
std::size_t ReadFileHead(const std::string& path, void* buffer, std::size_t size);

// The whole content of an existing file.
std::string ReadWholeFile(const std::string& path);

// Replaces (or creates) the file at path with exactly these bytes without ever leaving a cut
// file behind: a new file in the same folder, flushed, closed, then moved over the old one
// in one step. On failure the old file is untouched and no new file is left. A replaced
// file's protection passes to the new one before any byte is written: owner, group and mode
// on POSIX, the DACL on Windows; a new file gets the system's defaults.
void ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);

// Rewrites an existing file in place with these bytes; fails when it cannot be opened for
// writing (a read-only file, for instance) and never creates the file.
void OverwriteExistingFile(const std::string& path, const void* data, std::size_t size);

// Folder of the host program's executable (the process's, not this library's), with its
// trailing path separator.
std::string HostProgramFolder();

}  // namespace tav::files
