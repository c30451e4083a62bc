// The configuration store: field rules, records and slots, the default image, the migration
// of the older format, and loading and saving the file.
#include "store/unitKeyFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "cipher/unitPwd.h"
#include "platform/files.h"

namespace tav {

// ---- Where the fields lie ----

namespace {

using namespace layout;

std::size_t RecordStart(int record) {
  if (record < 1 || record > kDBRecordCount) throw std::out_of_range("no database record " + std::to_string(record));
  return kDBRecordBase + kDBRecordSize * static_cast<std::size_t>(record);
}

std::size_t SlotStart(int slot) {
  if (slot < 1 || slot > kDriverSlotCount) throw std::out_of_range("no driver slot " + std::to_string(slot));
  return kDriverSlotBase + kDriverSlotSize * static_cast<std::size_t>(slot);
}

}  // namespace

TextField KindField(int record) { return {RecordStart(record) + kKindOffset, kDBTextWidth}; }
TextField ServerField(int record) { return {RecordStart(record) + kServerOffset, kDBTextWidth}; }
TextField DatabaseField(int record) { return {RecordStart(record) + kDatabaseOffset, kDBTextWidth}; }
TextField LoginField(int record) { return {RecordStart(record) + kLoginOffset, kDBTextWidth}; }
TextField PasswordField(int record) { return {RecordStart(record) + kPasswordOffset, kDBTextWidth}; }
TextField NameField(int slot) { return {SlotStart(slot) + kNameOffset, kNameWidth}; }
std::size_t EnabledOffset(int slot) { return SlotStart(slot) + kEnabledOffset; }

TextField ReservedTextField(int k) {
  if (k >= 0 && k < kReservedShortCount)
    return {kReservedOffset + kReservedShortWidth * static_cast<std::size_t>(k), kReservedShortWidth};
  if (k == kReservedShortCount) return {kReservedLongOffset, kReservedLongWidth};
  throw std::out_of_range("no reserved text field " + std::to_string(k));
}

// ---- The text rules ----

namespace {
void RequireInsideImage(TextField field) {
  if (field.offset > kImageSize || field.width > kImageSize - field.offset)
    throw std::out_of_range("text field outside the image");
}
}  // namespace

std::string_view TextFieldView(const ImageBytes& image, TextField field) {
  RequireInsideImage(field);
  const auto* begin = image.data() + field.offset;
  const auto* end = std::find(begin, begin + field.width, std::uint8_t{0});
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

std::string ReadTextField(const ImageBytes& image, TextField field) {
  return std::string(TextFieldView(image, field));
}

void WriteTextField(ImageBytes& image, TextField field, std::string_view text) {
  RequireInsideImage(field);
  const std::size_t n = std::min(text.size(), field.width);
  std::memcpy(image.data() + field.offset, text.data(), n);
  // The bytes after the terminator keep what they held: reading stops at it.
  if (n < field.width) image[field.offset + n] = 0;
}

// ---- Records and slots ----

void ReadDBRecordInto(int index, const ImageBytes& image, char* kind, char* server, char* database,
                      char* login, char* password) {
  const std::string_view stored = TextFieldView(image, KindField(index));
  std::memcpy(kind, stored.data(), stored.size());
  kind[stored.size()] = '\0';
  // A field of 32 bytes decodes to at most 32, so each fits its buffer whole. Each view ends
  // at the field's terminator already.
  DecryptNulFreeInto(TextFieldView(image, ServerField(index)), server, kDBTextBufferSize);
  DecryptNulFreeInto(TextFieldView(image, DatabaseField(index)), database, kDBTextBufferSize);
  DecryptNulFreeInto(TextFieldView(image, LoginField(index)), login, kDBTextBufferSize);
  DecryptNulFreeInto(TextFieldView(image, PasswordField(index)), password, kDBTextBufferSize);
}

DBRecordTexts ReadDBRecord(int index, const ImageBytes& image) {
  char t[5][kDBTextBufferSize];
  ReadDBRecordInto(index, image, t[0], t[1], t[2], t[3], t[4]);
  return {t[0], t[1], t[2], t[3], t[4]};
}

void WriteDBRecord(int index, const DBRecordTexts& values, ImageBytes& image) {
  WriteTextField(image, KindField(index), values.kind);
  WriteTextField(image, ServerField(index), EncryptPwdText(values.server));
  WriteTextField(image, DatabaseField(index), EncryptPwdText(values.database));
  WriteTextField(image, LoginField(index), EncryptPwdText(values.login));
  WriteTextField(image, PasswordField(index), EncryptPwdText(values.password));
}

DriverSlotView ViewDriverSlot(int index, const ImageBytes& image) {
  const std::size_t flag = EnabledOffset(index);
  DriverSlotView out;
  out.name = TextFieldView(image, NameField(index));
  out.enabled = std::any_of(image.begin() + flag, image.begin() + flag + kEnabledSize,
                            [](std::uint8_t b) { return b != 0; });
  return out;
}

DriverSlotValue ReadDriverSlot(int index, const ImageBytes& image) {
  const DriverSlotView slot = ViewDriverSlot(index, image);
  return {std::string(slot.name), slot.enabled};
}

void WriteDriverSlot(int index, std::string_view name, bool enabled, ImageBytes& image) {
  const std::size_t flag = EnabledOffset(index);
  WriteTextField(image, NameField(index), name);
  // -1 or 0 as a 32-bit integer: all four bytes alike in either byte order.
  std::fill_n(image.begin() + flag, kEnabledSize, enabled ? std::uint8_t{0xFF} : std::uint8_t{0});
}

// ---- Default image and migration ----

namespace {
void WriteTag(ImageBytes& image, std::string_view tag) {
  std::memcpy(image.data() + kTagOffset, tag.data(), kTagSize);
}

// Every field that the older format kept enciphered, in the order they are converted.
std::array<TextField, kDBRecordCount + kDriverSlotCount + kReservedTextCount> OlderFormatTextFields() {
  std::array<TextField, kDBRecordCount + kDriverSlotCount + kReservedTextCount> fields{};
  std::size_t n = 0;
  for (int record = 1; record <= kDBRecordCount; ++record) fields[n++] = KindField(record);
  for (int slot = 1; slot <= kDriverSlotCount; ++slot) fields[n++] = NameField(slot);
  for (int k = 0; k < kReservedTextCount; ++k) fields[n++] = ReservedTextField(k);
  return fields;
}
}  // namespace

void NewConfigImage(ImageBytes& image) {
  image.fill(0);
  WriteTag(image, kCurrentTag);
  WriteDBRecord(1, DBRecordTexts{std::string(kDefaultKind), "", "", "", ""}, image);
}

bool IsOlderFormat(const ImageBytes& image) {
  return std::memcmp(image.data() + kTagOffset, kOlderTag.data(), kTagSize) == 0;
}

void MigrateConfigImage(ImageBytes& image) {
  WriteTag(image, kCurrentTag);
  // Each field is decoded from its own bytes and stored back within them, so converting
  // one field can never disturb the next.
  for (TextField field : OlderFormatTextFields())
    WriteTextField(image, field, DecryptPwdText(ReadTextField(image, field)));
}

// ---- The file ----

bool IsConfigPathSet(const std::string& path) { return !path.empty(); }

namespace {
// Lays the file's first bytes over the image; false when no file is there. The read goes to
// a buffer of its own first, so that a read that fails part-way leaves the image as it was.
// One open tells both whether the file is there and what it holds.
bool ReadConfigFileIntoImage(const std::string& path, ImageBytes& image) {
  ImageBytes head{};
  const std::optional<std::size_t> got = files::ReadFileHeadIfExists(path, head.data(), head.size());
  if (!got) return false;
  std::copy_n(head.begin(), std::min(*got, head.size()), image.begin());
  return true;
}
}  // namespace

bool LoadConfigFile(const std::string& path, ImageBytes& image) {
  if (!ReadConfigFileIntoImage(path, image)) return false;
  if (!IsOlderFormat(image)) return true;
  MigrateConfigImage(image);
  SaveConfigFile(path, image);
  // Read back what was written; its tag is now the current one, so this ends here. Should
  // the file still say "7000" the image keeps it unmigrated rather than loop.
  return ReadConfigFileIntoImage(path, image);
}

void SaveConfigFile(const std::string& path, const ImageBytes& image) {
  if (!IsConfigPathSet(path)) throw files::FileError("no configuration file path is set");
  files::ReplaceFileAtomically(path, image.data(), image.size());
}

}  // namespace tav
