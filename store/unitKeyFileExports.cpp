// The store's exports. Each is a few lines around one call; errors never leave them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "TAVKey70.h"
#include "platform/exports.h"
#include "platform/files.h"
#include "store/unitKeyFile.h"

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

}  // namespace

extern "C" {

TAVKey70Bool TAVKEY70_CALL InitConfigFile(const char* path) {
  return tav::GuardedBool([&] {
    tav::ConfigFilePath = path ? path : "";
    if (!tav::files::FileExists(tav::ConfigFilePath)) ShowConfigProperties(nullptr);
    // LoadConfigFile tests for the file itself and reports false when there is still none
    // (the prompt was cancelled, or the file vanished), so no second test is needed here.
    return tav::LoadConfigFile();
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDB(int index, char* kind, char* server, char* database, char* login,
                                  char* password) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet() || !IsDBRecordIndex(index)) return false;
    // Nothing can fail once the index is known good, so the texts go straight to the host.
    static_assert(tav::kDBTextBufferSize == TAVKEY70_DB_TEXT_SIZE);
    tav::ReadDBRecordInto(index, tav::ConfigImage, kind, server, database, login, password);
    return true;
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDriver(int index, char* name) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet() || !IsDriverSlotIndex(index)) return false;
    const tav::DriverSlotView slot = tav::ViewDriverSlot(index, tav::ConfigImage);
    // A slot not in use shows only as an empty name, whatever its name field holds.
    CopyOut(name, TAVKEY70_DRIVER_NAME_SIZE, slot.enabled ? slot.name : std::string_view(""));
    return true;
  });
}

TAVKey70Bool TAVKEY70_CALL ShowConfigProperties(TAVKey70Window parent) {
  return tav::GuardedBool([&] { return tav::EditConfigFile(WindowValue(parent), 0); });
}

TAVKey70Bool TAVKEY70_CALL ShowDriverProperties(TAVKey70Window parent) {
  return tav::GuardedBool([&] { return tav::EditConfigFile(WindowValue(parent), 1); });
}

}  // extern "C"
