// Configuration files at a path of the tool's choosing, with the library's own image, field
// rules and crash-safe save. Every failure is a ToolError whose message starts with the
// user's path, names the cause found (folder missing or not writable, file read-only or in
// use) with the system's message, and says whether anything was written. The tool's calls
// into the library's file layer are all in configFile.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/unitKeyFile.h"

namespace tav::tool {

// The start of an existing file and its whole size: never more than the image's 4096 bytes
// are read, however long the file is.
struct FileHead {
  std::string bytes;
  std::uint64_t size = 0;
};
FileHead ReadFileHead(const std::string& path);

// The bytes of an existing file whatever its size (for language files). Refuses a missing
// path, a folder and a file that cannot be read.
std::string ReadExistingFile(const std::string& path);

// An image from a file that must hold exactly the image's 4096 bytes.
ImageBytes ReadConfigFile(const std::string& path);

// The image a host program's first load makes of the file: up to 4096 bytes over a zero
// image. `warning` is set when the file is not 4096 bytes long, and says what that means.
ImageBytes ReadConfigFileAsLibrary(const std::string& path, std::string& warning);

// Replaces (or creates) the file with the bytes: the old file stays whole until the new one
// has been written and flushed, so an interrupted run leaves one or the other.
void WriteConfigFile(const std::string& path, const ImageBytes& image);
void ReplaceWithBytes(const std::string& path, const std::string& bytes);

// Writes a new file (or replaces one with --force) under the edit lock. A file that did not
// exist comes out readable by its owner only natively, and with its folder's inherited
// protection on Windows; a replaced file keeps its protection.
void CreateConfigFile(const std::string& path, const ImageBytes& image, bool replace);

// One read-modify-write of an existing 4096-byte file under its edit lock: `change` gets
// the image as read and edits it (or throws, and nothing is written); the result is saved
// when it differs from what was read, and `true` returned then.
bool EditConfigFile(const std::string& path, const std::function<void(ImageBytes&)>& change);

// True when anything (a file, a folder, ...) exists at path.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace tav::tool
