// The configuration store: the one 4096-byte image of the configuration file, the path of
// that file, the operations on the image's records and slots, and loading and saving.
//
// Contract in short:
//  - Every text field has a fixed width W. Reading takes the bytes up to the first zero byte
//    or all W bytes; writing stores the first W bytes and, when shorter, one zero byte after
//    them. Nothing outside a field is ever read or written; bytes are never converted.
//  - The record and slot operations work on an image (the process's one by default), never
//    touch the file and throw std::out_of_range for an index that does not exist.
//  - Loading and saving throw files::FileError; the exports turn that into 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// The file layout, byte offsets from the start of the file.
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

inline constexpr std::string_view kCurrentTag = "8000";
inline constexpr std::string_view kOlderTag = "7000";
inline constexpr std::string_view kDefaultKind = "MSS Microsoft SQL Server";

using ImageBytes = std::array<std::uint8_t, layout::kImageSize>;

// One text field of the image.
struct TextField {
  std::size_t offset;
  std::size_t width;
};

// Where the fields lie; an index that does not exist throws std::out_of_range.
TextField KindField(int record);
TextField ServerField(int record);
TextField DatabaseField(int record);
TextField LoginField(int record);
TextField PasswordField(int record);
TextField NameField(int slot);
std::size_t EnabledOffset(int slot);
TextField ReservedTextField(int k);  // k = 0..30; 30 is the 64-byte field

// The text rules.
std::string ReadTextField(const ImageBytes& image, TextField field);
// The same, as a view into the image.
std::string_view TextFieldView(const ImageBytes& image, TextField field);
void WriteTextField(ImageBytes& image, TextField field, std::string_view text);

// The process's one image (all zero at load) and configuration file path (empty at load).
extern ImageBytes ConfigImage;
extern std::string ConfigFilePath;

// The plain values of one database record.
struct DBRecordTexts {
  std::string kind, server, database, login, password;
  bool operator==(const DBRecordTexts&) const = default;
};

// One driver slot as read.
struct DriverSlotValue {
  std::string name;
  bool enabled = false;
  bool operator==(const DriverSlotValue&) const = default;
};

// Kind as stored; the four credentials decoded. Each text has at most 32 bytes.
DBRecordTexts ReadDBRecord(int index, const ImageBytes& image = ConfigImage);
// The same into five buffers of kDBTextBufferSize bytes each, without touching the heap.
inline constexpr std::size_t kDBTextBufferSize = layout::kDBTextWidth + 1;
void ReadDBRecordInto(int index, const ImageBytes& image, char* kind, char* server, char* database,
                      char* login, char* password);
// Kind as plain text; the four credentials in the 32-character hex-pair form.
void WriteDBRecord(int index, const DBRecordTexts& values, ImageBytes& image = ConfigImage);
// The name has at most 28 bytes; enabled is any non-zero flag.
DriverSlotValue ReadDriverSlot(int index, const ImageBytes& image = ConfigImage);
// The same with the name as a view into the image.
struct DriverSlotView {
  std::string_view name;
  bool enabled = false;
};
DriverSlotView ViewDriverSlot(int index, const ImageBytes& image);
// Stores the flag as -1 or 0.
void WriteDriverSlot(int index, std::string_view name, bool enabled, ImageBytes& image = ConfigImage);

// The default image: zero, tag "8000", record 1 with the default kind and empty credentials.
void NewConfigImage(ImageBytes& image = ConfigImage);
// True when bytes 0..3 are exactly "7000".
bool IsOlderFormat(const ImageBytes& image = ConfigImage);
// Turns a "7000" image into "8000" in place: the tag, both kinds, the 32 names and the 31
// reserved text fields decoded field by field; everything else keeps its bytes.
void MigrateConfigImage(ImageBytes& image = ConfigImage);

bool IsConfigPathSet();
// Reads up to 4096 bytes of the file at ConfigFilePath over the start of ConfigImage; a
// "7000" file is migrated, saved and read back. A missing file leaves the image alone and
// gives false, so that a file that vanished after the caller looked is not taken as loaded.
bool LoadConfigFile();
// Replaces the file at ConfigFilePath with the image's 4096 bytes, never leaving a cut file.
void SaveConfigFile();

// The settings dialog routine behind ShowConfigProperties (page 0) and
// ShowDriverProperties (page 1): true only when the user confirmed and the file was saved.
bool EditConfigFile(std::uintptr_t parentWnd, int page);

}  // namespace tav
