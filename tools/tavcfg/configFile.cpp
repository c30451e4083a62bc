#include "tools/tavcfg/configFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

// The file layer's messages already name the path and the failing step.
template <class Body>
auto ReportingFileErrors(const std::string& path, const char* doing, Body&& body) {
  try {
    return body();
  } catch (const files::FileError& e) {
    throw ToolError(path + ": " + doing + ": " + e.what());
  }
}

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::string ReadExistingFile(const std::string& path) {
  if (path.empty()) throw ToolError("no file given");
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a configuration file");
  if (!files::FileExists(path)) throw ToolError(path + ": no such file");
  return ReportingFileErrors(path, "cannot read it", [&] { return files::ReadWholeFile(path); });
}

ImageBytes ReadConfigFile(const std::string& path) {
  const std::string bytes = ReadExistingFile(path);
  if (bytes.size() != layout::kImageSize)
    throw ToolError(path + ": is " + std::to_string(bytes.size()) + " bytes long; a configuration file has exactly " +
                    std::to_string(layout::kImageSize) + " (run 'tavcfg check' for details)");
  ImageBytes image{};
  std::copy_n(bytes.begin(), image.size(), reinterpret_cast<char*>(image.data()));
  return image;
}

void WriteConfigFile(const std::string& path, const ImageBytes& image) {
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a configuration file");
  ReportingFileErrors(path, "cannot save it, the file is unchanged", [&] {
    files::ReplaceFileAtomically(path, image.data(), image.size());
    return 0;
  });
}

}  // namespace tav::tool
