// The configuration file's layout: byte offsets from the start of the file and the widths of
// its fields. It depends on nothing, so that the settings form can size its boxes by the
// fields they fill without seeing the store.
#pragma once

#include <cstddef>

namespace tav {
namespace layout {
inline constexpr std::size_t kImageSize = 4096;

inline constexpr std::size_t kTagOffset = 0;
inline constexpr std::size_t kTagSize = 4;

inline constexpr int kDBRecordCount = 2;             // records 1 and 2
inline constexpr std::size_t kDBRecordBase = 512;    // record i at base + size * i
inline constexpr std::size_t kDBRecordSize = 512;
inline constexpr std::size_t kKindOffset = 0;        // within a record
inline constexpr std::size_t kServerOffset = 32;
inline constexpr std::size_t kDatabaseOffset = 64;
inline constexpr std::size_t kLoginOffset = 96;
inline constexpr std::size_t kPasswordOffset = 128;
inline constexpr std::size_t kDBTextWidth = 32;      // Kind and the four cipher fields
// The plain bytes a cipher field carries: one hex pair per byte.
inline constexpr std::size_t kCredentialTextBytes = kDBTextWidth / 2;

inline constexpr int kDriverSlotCount = 32;          // slots 1 to 32
inline constexpr std::size_t kDriverSlotBase = 2016; // slot i at base + size * i
inline constexpr std::size_t kDriverSlotSize = 32;
inline constexpr std::size_t kNameOffset = 0;        // within a slot
inline constexpr std::size_t kNameWidth = 28;
inline constexpr std::size_t kEnabledOffset = 28;
inline constexpr std::size_t kEnabledSize = 4;

inline constexpr std::size_t kReservedOffset = 3072;  // kept as loaded, except by migration
inline constexpr int kReservedShortCount = 30;        // 30 fields of 32 bytes ...
inline constexpr std::size_t kReservedShortWidth = 32;
inline constexpr std::size_t kReservedLongOffset = 4032;  // ... then one of 64 bytes
inline constexpr std::size_t kReservedLongWidth = 64;
inline constexpr int kReservedTextCount = kReservedShortCount + 1;

static_assert(kDBRecordBase + kDBRecordSize * 1 == 1024);
static_assert(kDriverSlotBase + kDriverSlotSize * 1 == 2048);
static_assert(kDriverSlotBase + kDriverSlotSize * (kDriverSlotCount + 1) == kReservedOffset);
static_assert(kReservedOffset + kReservedShortWidth * kReservedShortCount == kReservedLongOffset);
static_assert(kReservedLongOffset + kReservedLongWidth == kImageSize);
}  // namespace layout

}  // namespace tav
