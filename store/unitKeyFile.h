// The configuration store: the operations on a 4096-byte image of the configuration file
// (its records, slots, default content and migration) and loading and saving the file.
//
// Contract in short:
//  - Every text field has a fixed width W. Reading takes the bytes up to the first zero byte
//    or all W bytes; writing stores the first W bytes and, when shorter, one zero byte after
//    them. Nothing outside a field is ever read or written; bytes are never converted.
//  - Every operation works on the image and the path it is given; the process's own image
//    and path belong to the exports (store/unitKeyFileExports.h).
//  - The record and slot operations never touch the file and throw std::out_of_range for an
//    index that does not exist.
//  - Loading and saving throw files::FileError; the exports turn that into 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/configLayout.h"

namespace tav {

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
DBRecordTexts ReadDBRecord(int index, const ImageBytes& image);
// The same into five buffers of kDBTextBufferSize bytes each, without touching the heap.
inline constexpr std::size_t kDBTextBufferSize = layout::kDBTextWidth + 1;
void ReadDBRecordInto(int index, const ImageBytes& image, char* kind, char* server, char* database,
                      char* login, char* password);
// Kind as plain text; the four credentials in the 32-character hex-pair form.
void WriteDBRecord(int index, const DBRecordTexts& values, ImageBytes& image);
// The name has at most 28 bytes; enabled is any non-zero flag.
DriverSlotValue ReadDriverSlot(int index, const ImageBytes& image);
// The same with the name as a view into the image.
struct DriverSlotView {
  std::string_view name;
  bool enabled = false;
};
DriverSlotView ViewDriverSlot(int index, const ImageBytes& image);
// Stores the flag as -1 or 0.
void WriteDriverSlot(int index, std::string_view name, bool enabled, ImageBytes& image);

// The default image: zero, tag "8000", record 1 with the default kind and empty credentials.
void NewConfigImage(ImageBytes& image);
// True when bytes 0..3 are exactly "7000".
bool IsOlderFormat(const ImageBytes& image);
// Turns a "7000" image into "8000" in place: the tag, both kinds, the 32 names and the 31
// reserved text fields decoded field by field; everything else keeps its bytes.
void MigrateConfigImage(ImageBytes& image);

// True when the path is not empty.
bool IsConfigPathSet(const std::string& path);
// Reads up to 4096 bytes of the file at `path` over the start of `image`; a "7000" file is
// migrated, saved and read back. A missing file leaves the image alone and gives false, so
// that a file that vanished after the caller looked is not taken as loaded.
bool LoadConfigFile(const std::string& path, ImageBytes& image);
// Replaces the file at `path` with the image's 4096 bytes, never leaving a cut file.
void SaveConfigFile(const std::string& path, const ImageBytes& image);

}  // namespace tav
