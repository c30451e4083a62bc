// Configuration files at a path of the tool's choosing, with the library's own image, field
// rules and crash-safe save. Every failure is a ToolError whose message starts with the path.
#pragma once

#include <string>

#include "store/unitKeyFile.h"

namespace tav::tool {

// The bytes of an existing file, whatever its size (for `check`). Refuses a missing path, a
// folder and a file that cannot be read.
std::string ReadExistingFile(const std::string& path);

// An image from a file that must hold exactly the image's 4096 bytes.
ImageBytes ReadConfigFile(const std::string& path);

// Replaces (or creates) the file with the image: the old file stays whole until the new one
// has been written and flushed, so an interrupted run leaves one or the other.
void WriteConfigFile(const std::string& path, const ImageBytes& image);

// True when anything (a file, a folder, ...) exists at path.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace tav::tool
