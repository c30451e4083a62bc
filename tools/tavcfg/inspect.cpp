/*
 * Reads a configuration image in two ways: as a view of its settings, and as a list of findings
 * about what is unusual in it. Both start from the tag, and both convert an older-format image on
 * a copy, so the caller's bytes stay as they were. The check then works with two images side by
 * side: text that should be plain is judged on the converted one, enciphered fields and in-use
 * flags on the bytes as stored. Its helpers append to one list, so findings come out in a fixed
 * order: size, tag, records, slots.
 */
#include "tools/tavcfg/inspect.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cipher/unitPwd.h"
#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

using namespace layout;

// Indexed by slot number less one, so the order matters: slot 1 is the staff card reader, slot 7
// the voice box.
constexpr std::string_view kDevices[] = {
    "staff card reader", "kitchen printer", "automatic shutdown", "bill printer",
    "cash drawer",       "stored-value card", "voice box",
};

std::string Hex32(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

}  // namespace

std::string PrintableTag(std::string_view tag) {
  std::string out;
  // The unsigned type keeps a byte such as 0xB0 positive; as a negative char it would widen and
  // print as more than two hex digits.
  for (unsigned char c : tag) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out;
}

namespace {

// The explicit length keeps zero bytes in the tag, which a read up to a terminator would drop.
std::string TagOf(const ImageBytes& image) {
  return std::string(reinterpret_cast<const char*>(image.data() + kTagOffset), kTagSize);
}

FormatKind FormatOf(const ImageBytes& image) {
  const std::string tag = TagOf(image);
  if (tag == kCurrentTag) return FormatKind::Current;
  if (tag == kOlderTag) return FormatKind::Older;
  return FormatKind::Unknown;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of GBK text from 0x80 up are negative and would count as
    // below 0x20 without this cast.
    const auto b = static_cast<std::uint8_t>(c);
    return b < 0x20 || b == 0x7F;
  });
}

std::uint32_t EnabledValue(const ImageBytes& image, int slot) {
  std::uint32_t v = 0;
  std::memcpy(&v, image.data() + EnabledOffset(slot), sizeof v);  // the file is little-endian, like x86
  return v;
}

// Text shown in the dialog and passed to drivers is GBK; other bytes come out as garbage.
void CheckGbk(std::vector<Finding>& out, const std::string& text, const std::string& where) {
  if (!IsValidGbk(text)) out.push_back({where, "holds bytes that are not GBK text"});
}

// A plain text field: a full field has no terminator, which readers that expect one run past.
void CheckPlainText(std::vector<Finding>& out, const ImageBytes& image, TextField field, const std::string& where) {
  const std::string text = ReadTextField(image, field);
  if (text.size() == field.width)
    out.push_back({where,
                   "fills all " + std::to_string(field.width) + " bytes of its field and has no terminator, which the "
                   "library allows but readers that expect one run past",
                   Severity::Warning});
  if (HasControlByte(text)) out.push_back({where, "holds control bytes"});
  CheckGbk(out, text, where);
}

// The length alone decides which form the text is taken for: kHexPairTextLength means hex pairs,
// any other length the byte-wise form. A 7-byte text is therefore reported as cut, while an 8-byte
// or empty one passes this step.
void CheckCipherText(std::vector<Finding>& out, const ImageBytes& image, TextField field, const std::string& where) {
  const std::string text = ReadTextField(image, field);
  if (text.size() == kHexPairTextLength) {
    auto bad = std::find_if_not(text.begin(), text.end(), IsHexDigit);
    // Only the first bad digit is reported, counted from 1: a bad character at index 0 is "byte
    // 1".
    if (bad != text.end())
      out.push_back({where, "is 32 bytes long but not hex-pair text: byte " + std::to_string(bad - text.begin() + 1) +
                                " is not a hex digit (read as 0)"});
  } else if (text.size() % 2 != 0) {
    // The byte-wise form always has an even length; an odd one was cut where a byte came
    // out as zero, so part of the value is lost.
    out.push_back({where, "is byte-wise text of odd length " + std::to_string(text.size()) +
                              ": cut short, part of the value is lost"});
  }
  // Runs whatever was found above, so one damaged field can give two findings.
  CheckGbk(out, DecryptPwdText(text), where);
}

}  // namespace

std::string_view DeviceName(int slot) {
  return slot >= 1 && slot <= static_cast<int>(std::size(kDevices)) ? kDevices[slot - 1] : std::string_view();
}

ConfigView ViewConfig(const ImageBytes& stored) {
  ConfigView view;
  // Tag and format come from the stored bytes, before the conversion below, so a converted file is
  // still shown as the older format.
  view.tag = TagOf(stored);
  view.format = FormatOf(stored);
  ImageBytes image = stored;
  if (IsOlderFormat(image)) MigrateConfigImage(image);
  for (int r = 1; r <= kDBRecordCount; ++r) view.records[r - 1] = ReadDBRecord(r, image);
  for (int s = 1; s <= kDriverSlotCount; ++s) view.slots[s - 1] = ReadDriverSlot(s, image);
  return view;
}

// `size` is the whole file's length and may exceed `bytes`, which can be just the head: a
// 5000-byte file read up to 4096 bytes is still reported as too long.
std::vector<Finding> CheckConfigBytes(std::string_view bytes, std::uint64_t size) {
  std::vector<Finding> out;
  if (size != kImageSize)
    out.push_back({"file", "is " + std::to_string(size) + " bytes long instead of " +
                               std::to_string(kImageSize) +
                               (size < kImageSize ? "; the library reads it over the image it already holds"
                                                          : "; the library ignores the bytes past 4096")});
  ImageBytes image{};
  std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), image.size()));

  switch (FormatOf(image)) {
    case FormatKind::Current:
      break;
    case FormatKind::Older:
      out.push_back({"tag",
                     "older format \"7000\": the library converts and rewrites the file when it loads it "
                     "('tavcfg migrate' does the same now)",
                     Severity::Warning});
      break;
    case FormatKind::Unknown:
      // An unknown tag does not end the check; the fields are still examined, as the current
      // format.
      out.push_back({"tag", "unknown format tag \"" + PrintableTag(TagOf(image)) +
                                "\": the library reads the file as the current format"});
      break;
  }
  // The plain fields of an older file are enciphered; judge them as the library will hold them.
  ImageBytes plain = image;
  if (IsOlderFormat(plain)) MigrateConfigImage(plain);

  const std::pair<const char*, TextField (*)(int)> cipherFields[] = {
      {"server", ServerField}, {"database", DatabaseField}, {"login", LoginField}, {"password", PasswordField}};
  for (int r = 1; r <= kDBRecordCount; ++r) {
    const std::string rec = "record " + std::to_string(r) + " ";
    CheckPlainText(out, plain, KindField(r), rec + "kind");
    for (const auto& [name, field] : cipherFields) CheckCipherText(out, image, field(r), rec + name);
  }
  for (int s = 1; s <= kDriverSlotCount; ++s) {
    const std::string slot = "slot " + std::to_string(s) + " ";
    CheckPlainText(out, plain, NameField(s), slot + "name");
    const std::uint32_t flag = EnabledValue(image, s);
    // A flag of 1 is reported as 0x00000001, while 0xFFFFFFFF is -1 in 32 bits and passes. The
    // name test below is separate, so a slot with flag 1 and no name gets both warnings.
    if (flag != 0 && flag != 0xFFFFFFFFu)
      out.push_back({slot + "in-use flag", "is " + Hex32(flag) + ": read as in use, but only -1 and 0 are written",
                     Severity::Warning});
    if (flag != 0 && ReadTextField(plain, NameField(s)).empty())
      out.push_back({slot + "name", "is empty although the slot is in use: host programs find no library to load",
                     Severity::Warning});
  }
  return out;
}

}  // namespace tav::tool
