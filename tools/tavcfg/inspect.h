// What a configuration file says, as the library reads it, and what in it is unusual.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/unitKeyFile.h"

namespace tav::tool {

// The devices of the slots the settings dialog edits (1 to 7); empty for slots 8 to 32.
std::string_view DeviceName(int slot);

enum class FormatKind { Current, Older, Unknown };

struct ConfigView {
  std::string tag;  // the four bytes as stored
  FormatKind format = FormatKind::Current;
  std::array<DBRecordTexts, layout::kDBRecordCount> records;
  std::array<DriverSlotValue, layout::kDriverSlotCount> slots;
};

// The four tag bytes for a message: printable ASCII as it is, anything else as \xNN.
std::string PrintableTag(std::string_view tag);

// The settings as the library serves them: an older-format image is read as the library
// reads it after its conversion at load.
ConfigView ViewConfig(const ImageBytes& image);

// A warning is something legal that may surprise (a full field, the older format); a
// problem is something the library or a host program reads other than meant.
enum class Severity { Warning, Problem };

struct Finding {
  std::string where;    // "file", "tag", "record 1 server", "slot 3 name", ...
  std::string problem;  // one sentence
  Severity severity = Severity::Problem;
};

// Everything unusual in a configuration file of `size` bytes whose start is `head`. Only the
// first 4096 bytes are examined beyond the size itself, laid over a zero image as a first
// load would.
std::vector<Finding> CheckConfigBytes(std::string_view head, std::uint64_t size);
inline std::vector<Finding> CheckConfigBytes(std::string_view bytes) { return CheckConfigBytes(bytes, bytes.size()); }

}  // namespace tav::tool
