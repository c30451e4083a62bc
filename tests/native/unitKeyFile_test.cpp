// The configuration store: the field rules and layout, records and slots, the default image,
// the migration of "7000" files, loading and saving, and the three reading exports with their
// preconditions and buffer bounds.
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TAVKey70.h"
#include "cipher/unitPwd.h"
#include "config_builder.h"
#include "libraryState.h"
#include "platform/files.h"
#include "platform/files_faults.h"

namespace {

namespace fs = std::filesystem;
using tav::DBRecordTexts;
using tav::DriverSlotValue;
using tav::ImageBytes;
using tavtest::AsBytes;
using tavtest::ConfigBuilder;
using tavtest::Credential;
using tavtest::SameBytes;
using tavtest::OlderCipher;
using tavtest::ReadAll;
using tavtest::TempFolder;

// Fill for every output buffer before a call. It is neither a terminator nor printable ASCII, so
// an exported text, or even the single zero of an empty one, shows up against it.
constexpr char kSentinel = '\xCC';
// 24 bytes, so with its terminator it takes 25 of the kind field's 32. The default-image test
// counts on that 25.
const std::string kDefaultKind = "MSS Microsoft SQL Server";

// Five output buffers larger than the documented 33 bytes, so that a write past the bound
// shows in the bytes behind it.
struct DBOutputs {
  // One buffer per text, in the order ReadDB takes them: kind, server, database, login, password.
  // Texts() relies on the same order to build a DBRecordTexts that can be compared as a whole.
  std::vector<std::vector<char>> buffers = std::vector<std::vector<char>>(5, std::vector<char>(64, kSentinel));
  int Read(int index) {
    return ReadDB(index, buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                  buffers[4].data());
  }
  // Only meaningful after Read returned -1. The strings are built up to the first zero, and an
  // untouched buffer holds none in its 64 bytes, so calling this after a refused read would run
  // past the buffer.
  DBRecordTexts Texts() const {
    return {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), buffers[4].data()};
  }
  // Compares the whole buffers, not just their first bytes, so a refused call that wrote a lone
  // terminator or cleared an output is caught too.
  bool Untouched() const {
    for (const auto& b : buffers)
      if (std::count(b.begin(), b.end(), kSentinel) != static_cast<long>(b.size())) return false;
    return true;
  }
  // Checks from the documented size to the end of each buffer, bytes 33 to 63. It says nothing
  // about the bytes in front, so tests pair it with a check of the texts themselves.
  bool NothingPastBound() const {
    for (const auto& b : buffers)
      if (!std::all_of(b.begin() + TAVKEY70_DB_TEXT_SIZE, b.end(), [](char c) { return c == kSentinel; })) return false;
    return true;
  }
};

// The single-buffer counterpart of DBOutputs for ReadDriver, with the same rule: Text() needs a
// terminator and may only follow a read that returned -1.
struct DriverOutput {
  std::vector<char> buffer = std::vector<char>(64, kSentinel);
  int Read(int index) { return ReadDriver(index, buffer.data()); }
  std::string Text() const { return buffer.data(); }
  bool Untouched() const { return std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kSentinel; }); }
  bool NothingPastBound() const {
    return std::all_of(buffer.begin() + TAVKEY70_DRIVER_NAME_SIZE, buffer.end(), [](char c) { return c == kSentinel; });
  }
};

// The process's image and path are shared by every test: each starts as the library does
// when loaded, with no fault hook.
class Store : public tavtest::LibraryState {
 protected:
  // Googletest builds a new fixture object for each test, so the folder is a test's own and
  // EntryCount() counts only what that test or the library put there.
  TempFolder folder_;
};

// A "7000" image with something in every field the migration converts, in both cipher forms
// where the field can hold them, and a pattern everywhere else.
std::string SlotName(int slot) { return "drv" + std::string(1, static_cast<char>('a' + slot)) + ".dll"; }
// Gives each reserved field a text of its own, so a field decoded into its neighbour's place would
// differ. For k from 26 to 29 the last character runs past 'Z' into punctuation, which is harmless
// here.
std::string ReservedText(int k) { return "reserved-" + std::string(1, static_cast<char>('A' + k)); }
// Exactly as wide as a slot's name field, so no byte is left for a terminator and the flag follows
// the last character directly.
const std::string kFullName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.d";  // 28 bytes

// Slot 2 has a full name, slot 3 an empty one, and slots 2 and 32 carry flags other than 0 and
// 0xFFFFFFFF. The migration has to keep those flag bytes as they are, not normalise them the way
// WriteDriverSlot does.
ConfigBuilder MakeOlderFormatFixture() {
  ConfigBuilder b(0x5A);
  b.Tag("7000")
      .Kind(1, tav::EncryptPwdText("MSS Microsoft SQL"))  // hex-pair form, fills the field
      .Kind(2, OlderCipher("ORA Oracle"))                  // byte-wise form
      .Credentials(1, "srv", "db", "sa", "secret")
      .Cipher(2, Credential::Server, OlderCipher("old-server"))
      .Slot(2, OlderCipher(kFullName), 0x00000001)  // no terminator in the field
      .Slot(3, "", 0)
      .Slot(32, OlderCipher(SlotName(32)), 0x12345678);
  // The list is every slot not set above: all but 2, 3 and 32. Multiples of three get a zero flag,
  // so slot 6 is disabled and slot 7 enabled, and names must be converted in both. The letter is
  // 'a' plus the slot number, which makes slots 31 and 32 carry a byte above 127.
  for (int slot : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
    b.Slot(slot, OlderCipher(SlotName(slot)), slot % 3 ? 0xFFFFFFFF : 0);
  for (int k = 0; k < 30; ++k) b.Reserved(k, OlderCipher(ReservedText(k)));
  // Set apart from the loop because this last reserved field is 64 bytes wide and gets a text that
  // leaves no terminator.
  b.Reserved(30, OlderCipher(std::string(64, 'R')));  // fills the 64-byte field
  return b;
}

// Built once: the credentials carry random filler, and every test must see the same bytes.
const ConfigBuilder& OlderFormatFixture() {
  // Built on first use and shared from then on as const. Tests that need a variation copy it
  // first; building a second one would draw other filler and make byte comparisons fail.
  static const ConfigBuilder fixture = MakeOlderFormatFixture();
  return fixture;
}

// What the migration must make of OlderFormatFixture: each converted field holds its plain
// text (and a terminator when shorter) over its old bytes; nothing else changes.
ConfigBuilder OlderFormatMigrated() {
  // Starting from a copy keeps everything the migration must not touch: the flags, the pattern,
  // the credentials in their encrypted form, and the cipher bytes that stay behind a shorter plain
  // text's terminator.
  ConfigBuilder b = OlderFormatFixture();
  // The fixture's kind 1 is "MSS Microsoft SQL", 17 bytes. The hex-pair form spends two of the
  // field's 32 characters on each byte, so only 16 fit and the final 'L' is already gone before
  // the migration runs.
  b.Tag("8000").Kind(1, "MSS Microsoft SQ").Kind(2, "ORA Oracle");  // hex-pair carries 16 bytes
  // Slot 3 is skipped because an empty name has nothing to convert, and slot 2 because its text is
  // kFullName, not the generated name.
  for (int slot = 1; slot <= 32; ++slot)
    if (slot != 2 && slot != 3) b.Name(slot, SlotName(slot));
  b.Name(2, kFullName);
  for (int k = 0; k < 30; ++k) b.Reserved(k, ReservedText(k));
  b.Reserved(30, std::string(64, 'R'));
  return b;
}

// ---------------------------------------------------------------------------------------
// Layout and text rules

TEST(Layout, RecordsAndSlotsAreReadFromTheirOwnBytes) {
  // Every field gets a different text, so reading from the wrong record, or two fields swapped,
  // cannot pass by coincidence.
  ConfigBuilder b(0x5A);
  b.Kind(1, "kind one").Credentials(1, "s1", "d1", "l1", "p1");
  b.Kind(2, "kind two").Credentials(2, "s2", "d2", "l2", "p2");
  // The first and last slot plus two neighbours. Odd slots are enabled and even ones disabled, so
  // 7 and 8 differ in both name and flag.
  for (int slot : {1, 7, 8, 32}) b.Slot(slot, "slot" + std::to_string(slot) + ".dll", slot % 2 ? 0xFFFFFFFF : 0);
  const ImageBytes image = b.Image();

  EXPECT_EQ(tav::ReadDBRecord(1, image), (DBRecordTexts{"kind one", "s1", "d1", "l1", "p1"}));
  EXPECT_EQ(tav::ReadDBRecord(2, image), (DBRecordTexts{"kind two", "s2", "d2", "l2", "p2"}));
  for (int slot : {1, 7, 8, 32})
    EXPECT_EQ(tav::ReadDriverSlot(slot, image), (DriverSlotValue{"slot" + std::to_string(slot) + ".dll", slot % 2 == 1}))
        << "slot " << slot;
}

// Writing one record or slot touches its own bytes only; everything else keeps a pattern.
TEST(Layout, WritesStayInsideTheirRecordOrSlot) {
  struct Case {
    const char* what;
    void (*write)(ImageBytes&);
    // Half-open range. A record uses five 32-byte fields, so record 1 spans 1024 to 1184. Slot n
    // starts at 2048 + (n - 1) * 32, which puts slot 32 at 3040 and its end at 3072.
    std::size_t begin, end;  // the bytes that may change
  };
  // Record 2 and slot 1 get texts longer than their fields, 40 bytes into 32 and 40 into 28,
  // because that is where a missing cut would spill into what follows.
  const Case cases[] = {
      {"record 1", [](ImageBytes& i) { tav::WriteDBRecord(1, {"k", "s", "d", "l", "p"}, i); }, 1024, 1184},
      {"record 2", [](ImageBytes& i) { tav::WriteDBRecord(2, {std::string(40, 'k'), std::string(20, 's'), "", "", ""}, i); }, 1536, 1696},
      {"slot 1", [](ImageBytes& i) { tav::WriteDriverSlot(1, std::string(40, 'n'), true, i); }, 2048, 2080},
      {"slot 32", [](ImageBytes& i) { tav::WriteDriverSlot(32, "x.dll", false, i); }, 3040, 3072},
  };
  for (const Case& c : cases) {
    // A non-zero pattern is needed here: on a cleared image a stray terminator would write zero
    // over zero and go unnoticed.
    const ImageBytes before = ConfigBuilder(0x5A).Image();
    ImageBytes image = before;
    c.write(image);
    for (std::size_t i = 0; i < image.size(); ++i)
      if (i < c.begin || i >= c.end) {
        ASSERT_EQ(image[i], before[i]) << c.what << " wrote byte " << i;
      }
  }
}

// The values just outside the range catch an off-by-one. INT_MIN and INT_MAX catch an index that
// is turned into an offset before it is checked, since the multiplication could overflow.
TEST(Layout, BadIndexesThrowInsteadOfTouchingMemory) {
  ImageBytes image{};
  for (int record : {0, 3, -1, INT_MIN, INT_MAX}) {
    EXPECT_THROW(tav::ReadDBRecord(record, image), std::out_of_range);
    EXPECT_THROW(tav::WriteDBRecord(record, {}, image), std::out_of_range);
  }
  for (int slot : {0, 33, -1, INT_MIN, INT_MAX}) {
    EXPECT_THROW(tav::ReadDriverSlot(slot, image), std::out_of_range);
    EXPECT_THROW(tav::WriteDriverSlot(slot, "x", true, image), std::out_of_range);
  }
}

// Each case writes a text into an image full of 'x' and checks four things: the field's raw bytes,
// the text read back, and the byte on either side of the field.
TEST(TextRules, WritingAndReadingFieldsOfEveryWidth) {
  struct Case {
    tav::TextField field;
    std::string text;
    std::string stored;  // the field's bytes afterwards, from a field full of 'x'
    std::string read;
  };
  // A terminator is written only when there is room, and bytes behind it stay. An empty text
  // changes one byte and leaves 31, "abc" changes four. In a 28-byte field 27 characters get a
  // terminator, 28 fill it, and 29 are cut to 28.
  const Case cases[] = {
      {{1024, 32}, "", std::string(1, '\0') + std::string(31, 'x'), ""},
      {{1024, 32}, "abc", std::string("abc\0", 4) + std::string(28, 'x'), "abc"},
      {{1024, 32}, std::string(32, 'k'), std::string(32, 'k'), std::string(32, 'k')},
      {{1024, 32}, std::string(40, 'k'), std::string(32, 'k'), std::string(32, 'k')},
      {{2048, 28}, std::string(27, 'n'), std::string(27, 'n') + '\0', std::string(27, 'n')},
      {{2048, 28}, std::string(28, 'n'), std::string(28, 'n'), std::string(28, 'n')},
      {{2048, 28}, std::string(29, 'n'), std::string(28, 'n'), std::string(28, 'n')},
      {{4032, 64}, std::string(64, 'r'), std::string(64, 'r'), std::string(64, 'r')},
      {{4032, 64}, std::string(70, 'r'), std::string(64, 'r'), std::string(64, 'r')},
      // A double-byte character cut at the end of the field stays cut.
      {{2048, 28}, std::string(27, 'n') + "\xB1\xED", std::string(27, 'n') + "\xB1", std::string(27, 'n') + "\xB1"},
  };
  for (const Case& c : cases) {
    ImageBytes image{};
    image.fill('x');
    tav::WriteTextField(image, c.field, c.text);
    // Taken by width instead of up to a zero, because a full field has no terminator and a shorter
    // text has old bytes behind it that are part of the check.
    std::string field(reinterpret_cast<const char*>(image.data() + c.field.offset), c.field.width);
    EXPECT_EQ(field, std::string(c.stored.data(), c.field.width)) << "text of " << c.text.size() << " bytes";
    EXPECT_EQ(tav::ReadTextField(image, c.field), c.read);
    // The 64-byte field at 4032 ends at 4096, the end of the image, so there is no following byte
    // to look at.
    if (c.field.offset + c.field.width < image.size()) {
      EXPECT_EQ(image[c.field.offset + c.field.width], 'x');
    }
    EXPECT_EQ(image[c.field.offset - 1], 'x');
  }
}

// Three ways to be outside: starting inside but ending at 4122, starting right at the end, and an
// offset whose sum with the width wraps round. SIZE_MAX + 2 comes out as 1, which a check on the
// plain sum would accept.
TEST(TextRules, FieldsOutsideTheImageAreRefused) {
  ImageBytes image{};
  EXPECT_THROW(tav::ReadTextField(image, {4090, 32}), std::out_of_range);
  EXPECT_THROW(tav::WriteTextField(image, {4096, 1}, "a"), std::out_of_range);
  EXPECT_THROW(tav::WriteTextField(image, {SIZE_MAX, 2}, "a"), std::out_of_range);
}

// ---------------------------------------------------------------------------------------
// Records and slots

TEST(Records, AnAllZeroRecordAndSlotReadEmpty) {
  // A credential field that starts with zero has to read as an empty text, not as cipher text to
  // be decoded, and a zero flag as disabled.
  const ImageBytes zero{};
  EXPECT_EQ(tav::ReadDBRecord(2, zero), DBRecordTexts{});
  EXPECT_EQ(tav::ReadDriverSlot(5, zero), DriverSlotValue{});
}

TEST(Records, KindOfFortyBytesKeepsThirtyTwoAndLeavesServerAlone) {
  ImageBytes image{};
  tav::WriteDBRecord(1, {"k", "server", "", "", ""}, image);
  // The raw bytes are kept as well as the decoded text. The 8 bytes by which the kind is too long
  // would land at 1056, where the server's encrypted form begins.
  const std::string serverBytes = AsBytes(image).substr(1024 + 32, 32);
  tav::WriteTextField(image, tav::KindField(1), std::string(40, 'K'));
  EXPECT_EQ(tav::ReadDBRecord(1, image).kind, std::string(32, 'K'));
  EXPECT_EQ(AsBytes(image).substr(1024 + 32, 32), serverBytes);
  EXPECT_EQ(tav::ReadDBRecord(1, image).server, "server");
}

// Each byte is stored as two characters, so 16 bytes fill the 32-byte field. A 20-byte text loses
// its last four, here "GHIJ", and reads back as the first 16 with no error.
TEST(Records, CredentialsCarrySixteenBytes) {
  struct Case {
    std::string written, read;
  };
  const Case cases[] = {
      {"", ""},
      {"p", "p"},
      {"0123456789abcde", "0123456789abcde"},
      {"0123456789abcdef", "0123456789abcdef"},
      {"0123456789abcdefGHIJ", "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    ImageBytes image{};
    tav::WriteDBRecord(2, {"kind", c.written, c.written, c.written, c.written}, image);
    EXPECT_EQ(tav::ReadDBRecord(2, image), (DBRecordTexts{"kind", c.read, c.read, c.read, c.read})) << c.written;
    // The field is full whatever the length of the text, the empty one included, because shorter
    // values are padded with filler. A stored credential therefore has no terminator, and readers
    // must stop at the field's width.
    for (auto field : {tav::ServerField(2), tav::DatabaseField(2), tav::LoginField(2), tav::PasswordField(2)})
      EXPECT_EQ(tav::ReadTextField(image, field).size(), 32u) << "the hex-pair form fills the field";
  }
}

// The counter lives across calls, so the second record written draws other bytes than the first,
// and the test does not hang on real randomness giving two different results. It wraps from 255 to
// 0.
std::uint8_t CountingRandom() {
  static std::uint8_t next = 0;
  return next++;
}

TEST(Records, RewritingShortValuesDrawsNewFillerButReadsTheSame) {
  const auto previous = tav::SetRandomByteSource(&CountingRandom);
  const DBRecordTexts values{"kind", "", "db", "sa", "pw"};
  ImageBytes first{}, second{};
  tav::WriteDBRecord(1, values, first);
  tav::WriteDBRecord(1, values, second);
  // The byte source is shared by the whole process, so it is put back as soon as both records are
  // written; otherwise later tests would draw their filler from the counter.
  tav::SetRandomByteSource(previous);
  // The 128 bytes from 1056 are the four credential fields. The kind in front is left out because
  // it is plain text without filler and is equal in both images.
  EXPECT_NE(AsBytes(first).substr(1024 + 32, 128), AsBytes(second).substr(1024 + 32, 128));
  EXPECT_EQ(tav::ReadDBRecord(1, first), values);
  EXPECT_EQ(tav::ReadDBRecord(1, second), values);
}

// The reader has to recognise the form from the field itself, as nothing else in the image says
// which one was used. The fields not written here stay empty and must read so.
TEST(Records, OlderByteWiseCredentialsAreRead) {
  const ImageBytes image = ConfigBuilder()
                               .Cipher(1, Credential::Server, OlderCipher("server"))
                               .Cipher(1, Credential::Password, OlderCipher("abc"))
                               .Image();
  EXPECT_EQ(tav::ReadDBRecord(1, image), (DBRecordTexts{"", "server", "", "", "abc"}));
}

TEST(Slots, EnabledFlagReadsAnyNonZeroAndWritesMinusOneOrZero) {
  struct Case {
    std::uint32_t flag;
    bool enabled;
  };
  // 0x80000000 and 0x00000100 each set a byte other than the lowest, so a reader that looks at one
  // byte of the flag, or compares it with 1 or -1, would fail on them.
  const Case cases[] = {{0, false}, {1, true}, {0xFFFFFFFF, true}, {0x80000000, true}, {0x00000100, true}, {2, true}};
  for (const Case& c : cases) {
    ImageBytes image = ConfigBuilder().Slot(4, "drv.dll", c.flag).Image();
    EXPECT_EQ(tav::ReadDriverSlot(4, image), (DriverSlotValue{"drv.dll", c.enabled})) << std::hex << c.flag;
    // Writing normalises: a slot read with flag 1, 2 or 0x100 goes back as four 0xFF bytes. Slot 4
    // starts at 2048 + 3 * 32 = 2144 and its flag follows 28 bytes later.
    tav::WriteDriverSlot(4, "drv.dll", c.enabled, image);
    EXPECT_EQ(AsBytes(image).substr(2144 + 28, 4), std::string(4, c.enabled ? '\xFF' : '\0'));
  }
}

// The flag comes straight after the 28th character. A read that looks for a terminator would run
// into it, and a write that always adds one would clear the flag's first byte or reach further on.
// Slot 4 shows that the next slot survives.
TEST(Slots, NameOfTwentyEightBytesReadsWholeAndKeepsTheFlag) {
  const std::string name(28, 'N');
  ImageBytes image = ConfigBuilder().Slot(3, name, 1).Slot(4, "next.dll", 0xFFFFFFFF).Image();
  EXPECT_EQ(tav::ReadDriverSlot(3, image), (DriverSlotValue{name, true}));
  tav::WriteDriverSlot(3, name, false, image);
  EXPECT_EQ(tav::ReadDriverSlot(3, image), (DriverSlotValue{name, false}));
  EXPECT_EQ(tav::ReadDriverSlot(4, image), (DriverSlotValue{"next.dll", true}));
}

// ---------------------------------------------------------------------------------------
// Default image and migration

TEST(DefaultImage, ReadsAsDefaultKindAndEmptyEverythingElse) {
  ImageBytes image;
  image.fill(0xA5);  // the default image replaces whatever was there
  tav::NewConfigImage(image);
  const std::string bytes = AsBytes(image);
  EXPECT_EQ(bytes.substr(0, 4), "8000");
  EXPECT_EQ(tav::ReadDBRecord(1, image), (DBRecordTexts{kDefaultKind, "", "", "", ""}));
  EXPECT_EQ(tav::ReadDBRecord(2, image), DBRecordTexts{});
  for (int slot = 1; slot <= 32; ++slot) EXPECT_EQ(tav::ReadDriverSlot(slot, image), DriverSlotValue{});
  // True when every byte from the first offset up to, but not including, the second is zero.
  auto zero = [&](std::size_t from, std::size_t to) {
    return std::all_of(bytes.begin() + from, bytes.begin() + to, [](char c) { return c == 0; });
  };
  EXPECT_TRUE(zero(4, 1024));
  EXPECT_EQ(bytes.substr(1024, 25), kDefaultKind + '\0');
  EXPECT_TRUE(zero(1024 + 25, 1024 + 32));
  // The 128 bytes from 1056 to 1183 are left out of the zero checks: record 1's empty credentials
  // are stored with random filler, so only their decoded value can be compared.
  EXPECT_TRUE(zero(1024 + 160, 4096)) << "record 1's unused part, record 2, slots and reserved";
}

// The whole image is compared first, so a change to a flag, a credential or a pattern byte fails
// even though the readers below would not show it.
TEST(Migration, ConvertsExactlyTheOlderFormatsTextFields) {
  ImageBytes image = OlderFormatFixture().Image();
  tav::MigrateConfigImage(image);
  const std::string expected = OlderFormatMigrated().Bytes();
  EXPECT_TRUE(SameBytes(AsBytes(image), expected));
  EXPECT_EQ(tav::ReadDBRecord(1, image), (DBRecordTexts{"MSS Microsoft SQ", "srv", "db", "sa", "secret"}));
  EXPECT_EQ(tav::ReadDBRecord(2, image).server, "old-server");
  EXPECT_EQ(tav::ReadDriverSlot(2, image), (DriverSlotValue{kFullName, true}));
  EXPECT_EQ(tav::ReadDriverSlot(3, image), DriverSlotValue{});
}

// All four bytes of the flag 0x01020304 are non-zero and different, so a terminator written behind
// the 28 characters of slot 5 would destroy one of them and show in the comparison. Slot 6 is the
// contrast: a short name that does get its terminator.
TEST(Migration, ADecodedTextThatFillsItsFieldLeavesNoTerminatorBehindIt) {
  const ConfigBuilder older =
      ConfigBuilder().Tag("7000").Slot(5, OlderCipher(std::string(28, 'Q')), 0x01020304).Slot(6, OlderCipher("six.dll"), 0);
  ImageBytes image = older.Image();
  tav::MigrateConfigImage(image);
  const std::string expected = ConfigBuilder(older.Image()).Tag("8000").Name(5, std::string(28, 'Q')).Name(6, "six.dll").Bytes();
  EXPECT_TRUE(SameBytes(AsBytes(image), expected));
  EXPECT_EQ(tav::ReadDriverSlot(5, image), (DriverSlotValue{std::string(28, 'Q'), true}));
  EXPECT_EQ(tav::ReadDriverSlot(6, image), (DriverSlotValue{"six.dll", false}));
}

// With no text to convert, the tag is the only thing that may change; decoding an empty field must
// not write into it.
TEST(Migration, EmptyFieldsStayEmpty) {
  ImageBytes image = ConfigBuilder().Tag("7000").Image();
  tav::MigrateConfigImage(image);
  EXPECT_TRUE(SameBytes(AsBytes(image), ConfigBuilder().Tag("8000").Bytes()));
}

// ---------------------------------------------------------------------------------------
// Loading and the reading exports

TEST_F(Store, ReadingBeforeAnyPathIsSetGivesZeroAndTouchesNothing) {
  // With content in the image, the zero results below can only come from the missing path.
  tav::NewConfigImage(tav::ConfigImage);  // even an image with content is not served without a path
  DBOutputs db;
  DriverOutput drv;
  EXPECT_EQ(db.Read(1), 0);
  EXPECT_EQ(drv.Read(1), 0);
  EXPECT_TRUE(db.Untouched());
  EXPECT_TRUE(drv.Untouched());
  EXPECT_EQ(ShowConfigProperties(nullptr), 0);
  EXPECT_EQ(ShowDriverProperties(nullptr), 0);
}

TEST_F(Store, IndexesOutOfRangeGiveZeroAndTouchNothing) {
  const std::string file = folder_.File("cfg.dat");
  // A valid path and a loaded file are needed first. Without them every call would give 0 for want
  // of a path, and the index check would not be tested.
  ConfigBuilder().Tag("8000").Kind(1, "k").WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  for (int index : {0, 3, -1, INT_MIN, INT_MAX}) {
    DBOutputs db;
    EXPECT_EQ(db.Read(index), 0) << index;
    EXPECT_TRUE(db.Untouched()) << index;
  }
  for (int index : {0, 33, -1, INT_MIN, INT_MAX}) {
    DriverOutput drv;
    EXPECT_EQ(drv.Read(index), 0) << index;
    EXPECT_TRUE(drv.Untouched()) << index;
  }
  // The upper ends of both ranges are accepted, even though the file puts nothing there: an empty
  // record or slot is a successful read, not a failure.
  DBOutputs db;
  EXPECT_EQ(db.Read(2), -1);
  DriverOutput drv;
  EXPECT_EQ(drv.Read(32), -1);
}

TEST_F(Store, CurrentFileIsServedFromTheImageUntilTheNextInit) {
  const std::string file = folder_.File("cfg.dat");
  ConfigBuilder().Tag("8000").Kind(1, "MSS x").Credentials(1, "srv", "db", "sa", "pw").Slot(7, "ring.dll", 0xFFFFFFFF).WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  // The file changes behind the library's back. The reads that follow must still give the loaded
  // values, since the exports work on the image and only InitConfigFile looks at the disk.
  ConfigBuilder().Tag("8000").Kind(1, "changed").WriteTo(file);

  DBOutputs db;
  ASSERT_EQ(db.Read(1), -1);
  EXPECT_EQ(db.Texts(), (DBRecordTexts{"MSS x", "srv", "db", "sa", "pw"}));
  DriverOutput drv;
  ASSERT_EQ(drv.Read(7), -1);
  EXPECT_EQ(drv.Text(), "ring.dll");

  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  ASSERT_EQ(db.Read(1), -1);
  EXPECT_EQ(db.Texts().kind, "changed");
}

TEST_F(Store, DisabledSlotShowsAnEmptyNameWhateverItHolds) {
  const std::string file = folder_.File("cfg.dat");
  ConfigBuilder().Tag("8000").Slot(2, "printer.dll", 0).WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  DriverOutput drv;
  EXPECT_EQ(drv.Read(2), -1);
  EXPECT_EQ(drv.Text(), "");
  // The name is blanked on its way out by the export. The image, and ReadDriverSlot on it, keep
  // the name beside the zero flag.
  EXPECT_EQ(tav::ReadDriverSlot(2, tav::ConfigImage).name, "printer.dll");
}

// The longest texts each output can get: a 32-byte kind without terminator, credentials in
// the byte-wise form of 31 bytes (which decode to 32) and a 28-byte name without terminator.
TEST_F(Store, OutputsNeverGetMoreThanTheirDocumentedSize) {
  const std::string file = folder_.File("cfg.dat");
  // An odd number of characters cannot be made of hex pairs, so the field is decoded as the
  // byte-wise form. The result is one byte longer than the input: 32, which with the terminator
  // takes exactly the documented 33.
  const std::string odd(31, '\x41');
  ConfigBuilder(0x5A)
      .Tag("8000")
      .Kind(1, std::string(32, 'K'))
      .Cipher(1, Credential::Server, odd)
      .Cipher(1, Credential::Database, odd)
      .Cipher(1, Credential::Login, odd)
      .Cipher(1, Credential::Password, odd)
      .Slot(1, std::string(28, 'N'), 0xFFFFFFFF)
      .WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  DBOutputs db;
  ASSERT_EQ(db.Read(1), -1);
  EXPECT_EQ(db.Texts().kind, std::string(32, 'K'));
  EXPECT_EQ(db.Texts().server.size(), 32u) << "a 31-byte byte-wise text decodes to 32 bytes";
  EXPECT_TRUE(db.NothingPastBound());
  DriverOutput drv;
  ASSERT_EQ(drv.Read(1), -1);
  EXPECT_EQ(drv.Text(), std::string(28, 'N'));
  EXPECT_TRUE(drv.NothingPastBound());
}

// A refused path must not leave the earlier one in force, or the host would go on reading the old
// configuration after a failed call. An empty text and a null pointer are treated alike.
TEST_F(Store, EmptyPathClearsAnEarlierPath) {
  const std::string file = folder_.File("cfg.dat");
  ConfigBuilder().Tag("8000").WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  EXPECT_EQ(InitConfigFile(""), 0);
  EXPECT_FALSE(tav::IsConfigPathSet(tav::ConfigFilePath));
  DBOutputs db;
  EXPECT_EQ(db.Read(1), 0);
  EXPECT_TRUE(db.Untouched());
  EXPECT_EQ(InitConfigFile(nullptr), 0);
  EXPECT_FALSE(tav::IsConfigPathSet(tav::ConfigFilePath));
}

TEST_F(Store, MissingFileWithThePromptCancelledLeavesTheDefaultImageAndNoFile) {
  // Filled with a value that no default image has there, so leftovers would show if the image were
  // not replaced.
  tav::ConfigImage.fill(0x77);
  const std::string file = folder_.File("missing.dat");
  EXPECT_EQ(InitConfigFile(file.c_str()), 0);
  // The path is kept although the result is 0. That is why the reads below succeed and give the
  // default values: a host that ignores the result still gets a usable configuration.
  EXPECT_EQ(tav::ConfigFilePath, file);
  EXPECT_EQ(folder_.EntryCount(), 0u) << "nothing written";
  DBOutputs db;
  ASSERT_EQ(db.Read(1), -1);
  EXPECT_EQ(db.Texts(), (DBRecordTexts{kDefaultKind, "", "", "", ""}));
  ASSERT_EQ(db.Read(2), -1);
  EXPECT_EQ(db.Texts(), DBRecordTexts{});
  for (int slot = 1; slot <= 32; ++slot) {
    DriverOutput drv;
    ASSERT_EQ(drv.Read(slot), -1);
    EXPECT_EQ(drv.Text(), "");
  }
}

TEST_F(Store, FolderAtThePathCountsAsNoFile) {
  const std::string dir = folder_.File("cfg.dat");
  fs::create_directory(dir);
  EXPECT_EQ(InitConfigFile(dir.c_str()), 0);
  EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).kind, kDefaultKind);
  // Saving has to fail without removing the folder to make room for the file. The single entry
  // counted below is the folder itself, so no temporary file is left either.
  EXPECT_THROW(tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage), tav::files::FileError);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(Store, OlderFileIsMigratedRewrittenAndReadBack) {
  const std::string file = folder_.File("cfg.dat");
  OlderFormatFixture().WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  const std::string expected = OlderFormatMigrated().Bytes();
  // File and image are each compared with the expected bytes, since the migrated image is both
  // kept for reading and written back during the same call.
  const std::string onDisk = ReadAll(file);
  EXPECT_TRUE(SameBytes(onDisk, expected));
  EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), expected));
  EXPECT_EQ(folder_.EntryCount(), 1u) << "no temporary file left";
  DBOutputs db;
  ASSERT_EQ(db.Read(2), -1);
  EXPECT_EQ(db.Texts().kind, "ORA Oracle");
}

// A longer file whose first 4096 bytes are "7000": the rewrite keeps 4096 bytes.
TEST_F(Store, OlderFileLongerThanTheImageIsRewrittenAtItsSize) {
  const std::string file = folder_.File("cfg.dat");
  ConfigBuilder(OlderFormatFixture()).Length(5000).WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  EXPECT_TRUE(SameBytes(ReadAll(file), OlderFormatMigrated().Bytes()));
}

TEST_F(Store, ShortAndLongFilesAreLaidOverTheImage) {
  const std::string a = folder_.File("a.dat"), b = folder_.File("b.dat");
  const ConfigBuilder fileA = ConfigBuilder(0x41).Tag("8000");
  const ConfigBuilder fileB = ConfigBuilder(0x42).Tag("8000").Length(100);
  fileA.WriteTo(a);
  fileB.WriteTo(b);
  ASSERT_EQ(InitConfigFile(a.c_str()), -1);
  ASSERT_EQ(InitConfigFile(b.c_str()), -1);
  // A load does not clear the image first. The 100 bytes of b replace bytes 0 to 99, and bytes 100
  // to 4095 are still those of a.
  EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), fileB.Bytes() + fileA.Bytes().substr(100)));

  const std::string longer = folder_.File("long.dat");
  // The 904 bytes from 4096 to 5000 are past the image and are ignored on loading. The save
  // afterwards writes the image alone, so they are gone from the file.
  ConfigBuilder(0x43).Tag("8000").Length(5000).Raw(4096, std::string(904, 'Z')).WriteTo(longer);
  ASSERT_EQ(InitConfigFile(longer.c_str()), -1);
  EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), ConfigBuilder(0x43).Tag("8000").Bytes()));
  tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage);
  EXPECT_EQ(fs::file_size(longer), 4096u);
}

TEST_F(Store, EmptyFileAtFirstUseReadsEmpty) {
  const std::string file = folder_.File("empty.dat");
  ConfigBuilder().Length(0).WriteTo(file);
  // Success with nothing read: the image keeps what it held. The texts are empty only because this
  // is the first load after a reset; after another file its values would remain, as in the test
  // above.
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  DBOutputs db;
  ASSERT_EQ(db.Read(1), -1);
  EXPECT_EQ(db.Texts(), DBRecordTexts{});
  EXPECT_EQ(fs::file_size(file), 0u) << "loading never writes a current-format file";
}

// Only bytes 0..3 decide: anything but exactly "7000" is loaded as it stands.
TEST_F(Store, OnlyTheExactOlderTagIsMigrated) {
  struct Case {
    std::string head;  // bytes 0..4
    bool migrated;
  };
  // Takes the array by reference to get all five bytes, zeros included. A string built from a
  // plain pointer would end at the first zero.
  auto five = [](const char (&bytes)[6]) { return std::string(bytes, 5); };
  // "700\0" and "0" are written as two literals because "\00" in one would be read as a single
  // octal escape. The last two cases hold a '7' or the whole tag at the wrong offset, which must
  // not count.
  const Case cases[] = {
      {five("8000X"), false}, {five("\0\0\0\0\0"), false}, {five("7001\0"), false}, {five("700\0" "0"), false},
      {five("70000"), true},  {five("7000\0"), true},        {five("abcd7"), false},  {five(" 7000"), false},
  };
  for (const Case& c : cases) {
    const std::string file = folder_.File("tag.dat");
    // The kind is encrypted in every case, so it shows whether the conversion ran: it reads "kind"
    // after a migration and stays cipher bytes otherwise.
    const ConfigBuilder b = ConfigBuilder().Raw(0, c.head).Kind(1, OlderCipher("kind"));
    b.WriteTo(file);
    ASSERT_EQ(InitConfigFile(file.c_str()), -1);
    if (c.migrated) {
      EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).kind, "kind");
      // Only four bytes of the tag are replaced. The fifth is kept, so "70000" becomes "80000".
      EXPECT_EQ(ReadAll(file).substr(0, 5), "8000" + c.head.substr(4));
    } else {
      EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), b.Bytes())) << "image as read";
      EXPECT_TRUE(SameBytes(ReadAll(file), b.Bytes())) << "file untouched";
    }
  }
}

// On Windows the same case runs through the exports with the ANSI file functions; the
// standard library's paths there do not take the system code page.
#ifndef _WIN32
TEST_F(Store, PathWithDoubleByteCharactersIsUsedAsGiven) {
  // GBK bytes, one of them with 0x5C ('\') as its second byte.
  const std::string file = folder_.File("\xC5\xE4\xD6\xC3\x81\x5C.dat");
  // An older file is used so that the path serves for both reading and rewriting. Code that
  // searches it byte by byte for a backslash would split the name at 0x5C; the single entry
  // counted below shows that nothing was written under another name.
  OlderFormatFixture().WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), -1);
  EXPECT_TRUE(SameBytes(ReadAll(file), OlderFormatMigrated().Bytes()));
  EXPECT_EQ(folder_.EntryCount(), 1u);
}
#endif

TEST_F(Store, PathTooLongForTheSystemFailsCleanly) {
  // The 300-byte folder name is over the usual limit of 255 for one name, and the whole is over
  // Linux's 4096 for a path, so the system itself refuses it.
  const std::string file = folder_.File(std::string(300, 'n') + "/" + std::string(5000, 'p'));
  tav::ConfigImage.fill(0x11);
  EXPECT_EQ(InitConfigFile(file.c_str()), 0);
  EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).kind, kDefaultKind) << "as for a missing file with the prompt cancelled";
  EXPECT_THROW(tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage), tav::files::FileError);
}

// ---------------------------------------------------------------------------------------
// Failures while rewriting a "7000" file, and saving

using tav::files::SaveFault;
using tav::files::SaveStep;

using tavtest::FaultCase;
// A reference to the shared table, not a copy, so it keeps its array type and can be walked by the
// loops below.
constexpr auto& kFaults = tavtest::kSaveFaults;

void InjectFault(const FaultCase& c) {
  // The case is captured by value because the hook outlives this call. It answers None at the
  // other steps, so the save really gets as far as the chosen one before it fails. The hook stays
  // in place until an empty one is set.
  tav::files::SetSaveFaultHook([c](SaveStep step, const std::string&) { return step == c.step ? c.fault : SaveFault::None; });
}

TEST_F(Store, OlderFileThatCannotBeRewrittenStaysAsItWasWhileTheImageIsMigrated) {
  for (const FaultCase& c : kFaults) {
    // Each round needs a fresh start: the previous one left a migrated image and a set path. The
    // file is written anew for the same reason.
    tavtest::ResetLibraryState();
    const std::string file = folder_.File("cfg.dat");
    OlderFormatFixture().WriteTo(file);
    InjectFault(c);
    EXPECT_EQ(InitConfigFile(file.c_str()), 0) << c.name;
    // Taken out before the checks, so the fault cannot reach a later save.
    tav::files::SetSaveFaultHook({});
    EXPECT_TRUE(SameBytes(ReadAll(file), OlderFormatFixture().Bytes())) << c.name << ": file unchanged";
    EXPECT_EQ(folder_.EntryCount(), 1u) << c.name << ": no temporary file left";
    // The conversion happens in memory and does not depend on the rewrite. The result is 0, yet
    // the path stays set and the host can read the converted values; the file is still "7000" and
    // would be migrated again at the next load.
    EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), OlderFormatMigrated().Bytes())) << c.name << ": image migrated";
    DBOutputs db;
    ASSERT_EQ(db.Read(1), -1);
    EXPECT_EQ(db.Texts(), (DBRecordTexts{"MSS Microsoft SQ", "srv", "db", "sa", "secret"})) << c.name;
  }
}

TEST_F(Store, FailedSaveLeavesImageAndFileAsTheyWere) {
  for (const FaultCase& c : kFaults) {
    for (bool fileExisted : {true, false}) {
      tavtest::ResetLibraryState();
      const std::string file = folder_.File("cfg.dat");
      // Clears what the round before left, so that the case without a file really starts without
      // one. Removing a file that is not there is no error.
      fs::remove(file);
      const ConfigBuilder old = ConfigBuilder(0x31).Tag("8000");
      if (fileExisted) old.WriteTo(file);
      // Set directly instead of through InitConfigFile, which would load the file or open the
      // prompt and so change the image under test.
      tav::ConfigFilePath = file;
      tav::NewConfigImage(tav::ConfigImage);
      const ImageBytes before = tav::ConfigImage;
      InjectFault(c);
      EXPECT_THROW(tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage), tav::files::FileError) << c.name;
      tav::files::SetSaveFaultHook({});
      EXPECT_EQ(tav::ConfigImage, before) << c.name;
      EXPECT_EQ(fs::exists(file), fileExisted) << c.name;
      if (fileExisted) {
        EXPECT_TRUE(SameBytes(ReadAll(file), old.Bytes())) << c.name;
      }
      // One entry if the file was there, none if not: a failed save must leave neither its
      // temporary file nor a half-made target.
      EXPECT_EQ(folder_.EntryCount(), fileExisted ? 1u : 0u) << c.name;
    }
  }
}

TEST_F(Store, SaveWritesExactlyTheImage) {
  const std::string file = folder_.File("cfg.dat");
  // Longer than the image and of another pattern, so an old tail left behind, or old bytes showing
  // through, would make the comparison fail.
  ConfigBuilder(0x39).Length(6000).WriteTo(file);
  tav::ConfigFilePath = file;
  tav::NewConfigImage(tav::ConfigImage);
  tav::WriteDriverSlot(3, "shutdown.dll", true, tav::ConfigImage);
  tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage);
  EXPECT_TRUE(SameBytes(ReadAll(file), AsBytes(tav::ConfigImage)));
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

// Skipped where file modes bind nobody (the superuser, or Wine run by it).
TEST_F(Store, ReadOnlyAndUnreadableFilesGiveZero) {
  if (!tavtest::ReadOnlyFilesAreRefused(folder_)) GTEST_SKIP() << "this user may write read-only files";
  const std::string older = folder_.File("older.dat");
  OlderFormatFixture().WriteTo(older);
  // The file can be read but not written: the migration runs in the image, the rewrite fails and
  // the result is 0, as with the injected faults.
  fs::permissions(older, fs::perms::owner_read);
  EXPECT_EQ(InitConfigFile(older.c_str()), 0);
  EXPECT_TRUE(SameBytes(ReadAll(older), OlderFormatFixture().Bytes()));
  EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).kind, "MSS Microsoft SQ");

#ifndef _WIN32  // Windows has no mode that forbids reading; a sharing lock does that there.
  // The first half left a migrated image and a set path; both must go before the unreadable file
  // is tried.
  tavtest::ResetLibraryState();
  tav::ConfigImage.fill(0x66);
  const ImageBytes before = tav::ConfigImage;
  const std::string locked = folder_.File("locked.dat");
  ConfigBuilder().Tag("8000").WriteTo(locked);
  fs::permissions(locked, fs::perms::none);
  EXPECT_EQ(InitConfigFile(locked.c_str()), 0);
  // Unlike a missing file, one that exists but cannot be opened does not bring in the default
  // image. The path is set all the same.
  EXPECT_EQ(tav::ConfigImage, before) << "image unchanged";
  EXPECT_TRUE(tav::IsConfigPathSet(tav::ConfigFilePath));
#endif
}

// Uses the global path without the Store fixture, so it sets the value itself. Stop has to leave
// it empty, after which the reading exports refuse to serve the image.
TEST(UnitKeyFileModule, StopEmptiesThePath) {
  tav::ConfigFilePath = "somewhere";
  tav::unitKeyFile_Stop();
  EXPECT_FALSE(tav::IsConfigPathSet(tav::ConfigFilePath));
}

}  // namespace
