// The store's exports. Each is a few lines around one call; errors never leave them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "TAVKey70.h"
#include "platform/exports.h"
#include "platform/files.h"
#include "store/unitKeyFile.h"

namespace {

// Copies text into a caller's buffer of `size` bytes, cut so that it and its NUL fit.
void CopyOut(char* out, std::size_t size, const std::string& text) {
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
    // LoadConfigFile learns from its one open whether there is a file; it reports false when
    // there is none, and only then is the prompt shown. A file that cannot be read fails it.
    if (tav::LoadConfigFile()) return true;
    ShowConfigProperties(nullptr);
    return tav::LoadConfigFile();
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDB(int index, char* kind, char* server, char* database, char* login,
                                  char* password) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet() || !IsDBRecordIndex(index)) return false;
    const tav::DBRecordTexts record = tav::ReadDBRecord(index);
    CopyOut(kind, TAVKEY70_DB_TEXT_SIZE, record.kind);
    CopyOut(server, TAVKEY70_DB_TEXT_SIZE, record.server);
    CopyOut(database, TAVKEY70_DB_TEXT_SIZE, record.database);
    CopyOut(login, TAVKEY70_DB_TEXT_SIZE, record.login);
    CopyOut(password, TAVKEY70_DB_TEXT_SIZE, record.password);
    return true;
  });
}

TAVKey70Bool TAVKEY70_CALL ReadDriver(int index, char* name) {
  return tav::GuardedBool([&] {
    if (!tav::IsConfigPathSet() || !IsDriverSlotIndex(index)) return false;
    const tav::DriverSlotValue slot = tav::ReadDriverSlot(index);
    // A slot not in use shows only as an empty name, whatever its name field holds.
    CopyOut(name, TAVKEY70_DRIVER_NAME_SIZE, slot.enabled ? slot.name : std::string());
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
