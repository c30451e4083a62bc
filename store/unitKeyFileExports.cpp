// The store's exports and the process's image and path, which they alone use. Each export is
// a few lines around one call; errors never leave them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "TAVKey70.h"
#include "platform/exports.h"
#include "platform/files.h"
#include "store/configDialog.h"
#include "store/unitKeyFileExports.h"

namespace tav {

ImageBytes ConfigImage{};
std::string ConfigFilePath;

void unitKeyFile_Stop() { ConfigFilePath.clear(); }

}  // namespace tav

namespace {

// Copies text into a caller's buffer of `size` bytes, cut so that it and its NUL fit.
void CopyOut(char* out, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool IsDBRecordIndex(int index) { return index >= 1 && index <= tav::layout::kDBRecordCount; }
bool IsDriverSlotIndex(int index) { return index >= 1 && index <= tav::layout::kDriverSlotCount; }

std::uintptr_t WindowValue(TAVKey70Window window) { return reinterpret_cast<std::uintptr_t>(window); }

// The first-run prompt: the dialog with no parent window. Only the file it leaves behind
// counts, so its result is not looked at and an error in it ends it like a cancel.
void PromptForTheFirstFile(const std::string& path, tav::ImageBytes& image) {
  try {
    tav::EditConfigFile(path, image, 0, 0);
  } catch (...) {
  }
}

}  // namespace

extern "C" {

TAVKey70Bool TAVKEY70_CALL InitConfigFile(const char* path) {
  return tav::GuardedBool([&] {
    tav::ConfigFilePath = path ? path : "";
    // LoadConfigFile learns from its one open whether there is a file; it reports false when
    // there is none, and only then is the prompt shown. A file that cannot be read fails it.
    if (tav::LoadConfigFile(tav::ConfigFilePath, tav::ConfigImage)) return true;
    PromptForTheFirstFile(tav::ConfigFilePath, tav::ConfigImage);
    return tav::LoadConfigFile(tav::ConfigFilePath, tav::ConfigImage);
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDB(int index, char* kind, char* server, char* database, char* login,
                                  char* password) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet(tav::ConfigFilePath) || !IsDBRecordIndex(index)) return false;
    // Nothing can fail once the index is known good, so the texts go straight to the host.
    static_assert(tav::kDBTextBufferSize == TAVKEY70_DB_TEXT_SIZE);
    tav::ReadDBRecordInto(index, tav::ConfigImage, kind, server, database, login, password);
    return true;
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDriver(int index, char* name) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet(tav::ConfigFilePath) || !IsDriverSlotIndex(index)) return false;
    const tav::DriverSlotView slot = tav::ViewDriverSlot(index, tav::ConfigImage);
    // A slot not in use shows only as an empty name, whatever its name field holds.
    CopyOut(name, TAVKEY70_DRIVER_NAME_SIZE, slot.enabled ? slot.name : std::string_view(""));
    return true;
  });
}

TAVKey70Bool TAVKEY70_CALL ShowConfigProperties(TAVKey70Window parent) {
  return tav::GuardedBool(
      [&] { return tav::EditConfigFile(tav::ConfigFilePath, tav::ConfigImage, WindowValue(parent), 0); });
}

TAVKey70Bool TAVKEY70_CALL ShowDriverProperties(TAVKey70Window parent) {
  return tav::GuardedBool(
      [&] { return tav::EditConfigFile(tav::ConfigFilePath, tav::ConfigImage, WindowValue(parent), 1); });
}

}  // extern "C"
