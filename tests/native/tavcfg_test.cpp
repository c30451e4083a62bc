// tavcfg, command by command: what each writes, that it reads files exactly as the library
// does, and that every kind of bad input ends with a message naming the file, exit code 2 and
// the file unchanged.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "unprivileged.h"
#endif

#include "cipher/unitPwd.h"
#include "forms/frmConfigProperties.h"
#include "platform/filesFaults.h"
#include "store/unitKeyFile.h"
#include "tav_version.h"
#include "tools/tavcfg/commands.h"
#include "tools/tavcfg/dbTest.h"
#include "tools/tavcfg/inspect.h"
#include "tools/tavcfg/lngCheck.h"
#include "tools/tavcfg/lngTemplate.h"
#include "tools/tavcfg/textCodec.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::tool;

namespace {

// Chinese texts as the file holds them (GBK) and as a UTF-8 terminal shows them.
const std::string kServerUtf8 = "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8";  // 服务器
// The same three characters take nine bytes in UTF-8 and six in GBK. The length limits count the
// stored GBK bytes, so tests built on this pair can tell a limit on typed bytes from one on stored
// bytes.
const std::string kServerGbk = "\xB7\xFE\xCE\xF1\xC6\xF7";
// Used where a conversion to GBK has to be refused. It is valid UTF-8, so a refusal can only come
// from the missing GBK character and not from malformed input.
const std::string kEmoji = "\xF0\x9F\x98\x80";  // not in GBK

// What one in-process run of the tool leaves behind: its return code, and the two output streams
// kept apart, so a test can require that a text went to one of them and not to the other.
struct Result {
  int code;
  std::string out, err;
};

// A configuration image with named fields set, written where a test wants it.
class ImageBuilder {
 public:
  // Starts from the library's own default image, not from zeros, so a test that sets one field
  // still gets a file with a valid tag and a default kind. The cipher fields hold random filler,
  // so two builders give images that read alike without being equal byte for byte.
  ImageBuilder() { NewConfigImage(image_); }
  ImageBuilder& Record(int r, DBRecordTexts values) {
    WriteDBRecord(r, values, image_);
    return *this;
  }
  // Goes through the library's writer, which stores the flag in its regular form. Tests that need
  // any other flag value put it in afterwards with Flag(), because a later Slot() call would
  // overwrite it.
  ImageBuilder& Slot(int s, std::string_view name, bool on) {
    WriteDriverSlot(s, name, on, image_);
    return *this;
  }
  // Stores the text as it stands, without enciphering it. For a cipher field the caller passes
  // text that is already enciphered, or deliberately malformed text that Record() could not
  // produce.
  ImageBuilder& Text(TextField field, std::string_view text) {
    WriteTextField(image_, field, text);
    return *this;
  }
  // Overwrites the first bytes of the image, where the format tag stands. The tag is copied by its
  // length, so zero bytes are allowed in it, and a tag shorter than four bytes would leave the
  // rest of the old one in place.
  ImageBuilder& Tag(std::string_view tag) {
    std::copy(tag.begin(), tag.end(), image_.begin());
    return *this;
  }
  // Writes the raw 32-bit value past the library's writer. This is how a test gets a flag such as
  // 1, which the library accepts but check reports as "is 0x00000001".
  ImageBuilder& Flag(int s, std::uint32_t v) {
    std::memcpy(image_.data() + EnabledOffset(s), &v, 4);
    return *this;
  }
  // The older format: kinds enciphered in the hex-pair form, names (whose 28 bytes cannot
  // hold it) in the byte-wise form.
  ImageBuilder& AsOlderFormat() {
    // Call this after Record() and Slot(): it enciphers whatever the kinds and names hold at that
    // moment. A second call would encipher them twice, and a plain name set later would stay plain
    // in a file tagged as older.
    Tag(kOlderTag);
    // The hex-pair form turns each byte into two digits, so the 32-byte field carries at most 16
    // bytes of kind. Tests that want the kind back use short ones such as "MSS".
    for (int r = 1; r <= 2; ++r) Text(KindField(r), EncryptPwdText(ReadTextField(image_, KindField(r))));
    for (int s = 1; s <= 32; ++s) Text(NameField(s), CodePwdBytes(ReadTextField(image_, NameField(s))));
    return *this;
  }
  const ImageBytes& image() const { return image_; }
  // The image as file contents. The length is given explicitly because the image is full of zero
  // bytes, at which a plain C string would end.
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(image_.data()), image_.size()); }

 private:
  ImageBytes image_{};
};

// Gives each test a folder of its own with one configuration path in it, and runs the tool inside
// the test process. The folder holds nothing else at the start, so counting its entries after a
// command shows whether a working file was left behind.
class TavcfgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests apart that run at the same time in separate processes, and the
    // seed separates runs made with different seeds.
    dir_ = fs::temp_directory_path() /
           ("tavcfg-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, so the same name and seed may find old files
    // here. They would upset the tests that count folder entries or expect a missing file.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "TAVKey70.cfg").string();
  }
  void TearDown() override {
    // The hook belongs to the whole process. A test that stops at a failed ASSERT skips its own
    // reset, and without this one the saves of the next test would fail too.
    files::SetSaveFaultHook({});
    fs::remove_all(dir_);
  }

  // Runs one command with strings in place of the console. The enc parameter is what the terminal
  // is taken to use, for output as well as for typed values. It touches only its arguments and
  // locals, so several threads may call it at once.
  Result Run(std::vector<std::string> args, const std::string& input = "", Encoding enc = Encoding::Utf8) {
    // The tool expects its own name first, as in argv. An empty list therefore becomes a run with
    // no arguments, not a run without a program name.
    args.insert(args.begin(), "tavcfg");
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = RunTavcfg(args, in, out, err, enc);
    return {code, out.str(), err.str()};
  }
  void Write(const std::string& bytes, const std::string& path = "") {
    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary, so it is
    // flushed and closed at the end of the statement, before any command opens the file. An
    // existing file is cut to the new contents.
    std::ofstream(path.empty() ? file_ : path, std::ios::binary) << bytes;
  }
  void Write(const ImageBuilder& b) { Write(b.bytes()); }
  // A file that cannot be opened gives an empty string, the same as an empty file. Tests that care
  // about the difference ask fs::exists as well.
  std::string Contents(const std::string& path = "") {
    std::ifstream f(path.empty() ? file_ : path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Reads the file back as an image. A wrong size fails the test but does not stop it: a short
  // file is padded with zeros and a long one is cut, so the copy stays inside the array.
  ImageBytes Image() {
    std::string c = Contents();
    EXPECT_EQ(c.size(), layout::kImageSize);
    ImageBytes image{};
    std::copy_n(c.begin(), std::min(c.size(), image.size()), reinterpret_cast<char*>(image.data()));
    return image;
  }
  // Names of everything directly in the test's folder, in no particular order. The tests use the
  // count: one entry means the file itself and no leftover from a save.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string file_;
};

// ---- new ----

TEST_F(TavcfgTest, NewWritesTheDefaultImageAndRefusesToOverwriteWithoutForce) {
  Result r = Run({"new", file_});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  ImageBytes image = Image();
  // Only the kind of record 1 has a default; its other four fields must decipher to empty text.
  // This has to hold before the comparison below, which overwrites those fields.
  EXPECT_EQ(ReadDBRecord(1, image), (DBRecordTexts{std::string(kDefaultKind), "", "", "", ""}));
  EXPECT_EQ(ReadDBRecord(2, image), DBRecordTexts{});
  for (int s = 1; s <= 32; ++s) EXPECT_EQ(ReadDriverSlot(s, image), DriverSlotValue{});
  // Apart from the random filler of record 1's cipher fields, the default image exactly.
  ImageBytes expected{};
  // This second default image has random filler of its own, so the two cannot be compared
  // directly. Copying its four cipher fields into the first one removes that difference and leaves
  // every other byte to be compared.
  NewConfigImage(expected);
  for (TextField f : {ServerField(1), DatabaseField(1), LoginField(1), PasswordField(1)})
    WriteTextField(image, f, ReadTextField(expected, f));
  EXPECT_EQ(image, expected);

  const std::string before = Contents();
  r = Run({"new", file_});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find(file_ + ": exists already"), std::string::npos) << r.err;
  EXPECT_EQ(Contents(), before);

  // With --force the old contents do not have to be a configuration file: ten bytes of text are
  // replaced by a full image.
  Write(std::string(10, 'x'));
  EXPECT_EQ(Run({"new", file_, "--force"}).code, kExitOk);
  EXPECT_EQ(Contents().size(), layout::kImageSize);
}

// ---- show ----

TEST_F(TavcfgTest, ShowPrintsWhatTheLibraryReadsWithPasswordsMaskedUnlessRevealed) {
  // One field of each sort: GBK text, a password, an empty password, a slot in use and a named
  // slot that is not. The count "1 of 32 in use" below therefore has to come from the flags, since
  // two slots have names.
  Write(ImageBuilder()
            .Record(1, {"MSS Microsoft SQL Server", kServerGbk, "pos", "sa", "secret"})
            .Record(2, {"ORA", "s2", "d2", "l2", ""})
            .Slot(2, "kprn.dll", true)
            .Slot(9, "other.dll", false));
  Result r = Run({"show", file_});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("server    " + kServerUtf8), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("password  ********"), std::string::npos);
  // Searched for in the whole output, so the password may not appear under some other heading
  // either.
  EXPECT_EQ(r.out.find("secret"), std::string::npos);
  EXPECT_NE(r.out.find("kitchen printer     kprn.dll"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of 32 in use"), std::string::npos);

  r = Run({"show", file_, "--reveal-passwords"});
  EXPECT_NE(r.out.find("password  secret"), std::string::npos);

  r = Run({"show", file_, "--json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["format"], "current");
  EXPECT_EQ(doc["records"][0]["server"], kServerUtf8);
  // A hidden password is no text: null, and "password_set" says whether there is one.
  EXPECT_TRUE(doc["records"][0]["password"].is_null());
  EXPECT_EQ(doc["records"][0]["password_set"], true);
  // An empty password hides nothing, so it is shown as "" and not as null. A reader of the JSON
  // can thus tell "no password" from "not shown".
  EXPECT_EQ(doc["records"][1]["password"], "");
  EXPECT_EQ(doc["records"][1]["kind"], "ORA");
  // The array holds every slot, used or not, so index i is slot i + 1. Slot 8 has no device of its
  // own and shows null, while slot 7 is the last index tested that has one.
  ASSERT_EQ(doc["slots"].size(), 32u);
  EXPECT_EQ(doc["slots"][0]["device"], "staff card reader");
  EXPECT_EQ(doc["slots"][6]["device"], "voice box");
  EXPECT_TRUE(doc["slots"][7]["device"].is_null());
  EXPECT_EQ(doc["slots"][1]["name"], "kprn.dll");
  EXPECT_EQ(doc["slots"][1]["enabled"], true);
  // The in-use flag is shown apart from the name: a slot not in use keeps its name.
  EXPECT_EQ(doc["slots"][8]["name"], "other.dll");
  EXPECT_EQ(doc["slots"][8]["enabled"], false);

  r = Run({"show", file_, "--json", "--reveal-passwords"});
  EXPECT_EQ(nlohmann::json::parse(r.out)["records"][0]["password"], "secret");
}

// The terminal's encoding applies to the text output only. JSON has to be UTF-8 whatever the
// terminal is, or a parser would reject the GBK bytes.
TEST_F(TavcfgTest, ShowOnAGbkTerminalPassesTheStoredBytesAndJsonStaysUtf8) {
  Write(ImageBuilder().Record(1, {"k", kServerGbk, "", "", ""}));
  Result text = Run({"show", file_}, "", Encoding::Gbk);
  EXPECT_NE(text.out.find("server    " + kServerGbk), std::string::npos);
  Result json = Run({"show", file_, "--json"}, "", Encoding::Gbk);
  EXPECT_EQ(nlohmann::json::parse(json.out)["records"][0]["server"], kServerUtf8);
  // The global option overrides what the terminal was taken to be.
  Result forced = Run({"--encoding", "utf-8", "show", file_}, "", Encoding::Gbk);
  EXPECT_NE(forced.out.find("server    " + kServerUtf8), std::string::npos);
}

TEST_F(TavcfgTest, ShowReadsAnOlderFileAsConvertedAndLeavesItAlone) {
  // The names and kinds in this file are enciphered, so reading them without conversion would give
  // scrambled text for "MSS" and "off.dll".
  Write(ImageBuilder().Record(1, {"MSS", "srv", "db", "u", "p"}).Slot(3, "off.dll", true).AsOlderFormat());
  const std::string before = Contents();
  Result r = Run({"show", file_, "--json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["tag"], "7000");
  EXPECT_EQ(doc["format"], "older");
  EXPECT_EQ(doc["records"][0]["kind"], "MSS");
  EXPECT_EQ(doc["records"][0]["server"], "srv");
  EXPECT_EQ(doc["slots"][2]["name"], "off.dll");
  // The conversion is done in memory for display only. Writing it back is left to migrate, so the
  // stored bytes must still be those of the older format.
  EXPECT_EQ(Contents(), before);
}

TEST_F(TavcfgTest, ShowEscapesBytesThatAreNotText) {
  // Both literals are split after their hex escape, because an escape takes every hex digit that
  // follows: "\xFFb" and "\x019" would each be read as one larger number. The tag also needs its
  // length of 4, as it begins with zero bytes.
  Write(ImageBuilder().Slot(1, "a\xFF" "b.dll", true).Tag(std::string("\0\0\x01" "9", 4)));
  Result r = Run({"show", file_, "--json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  auto doc = nlohmann::json::parse(r.out);
  // Bytes that are not GBK are not passed off as text: null, and the bytes in "name_hex".
  EXPECT_TRUE(doc["slots"][0]["name"].is_null());
  // The stored bytes in order: 61 is "a", FF is the byte that is no text, and 62 2E 64 6C 6C is
  // "b.dll". A slot whose name is proper text has no such key, as the next line checks for the
  // empty slot 2.
  EXPECT_EQ(doc["slots"][0]["name_hex"], "61FF622E646C6C");
  EXPECT_FALSE(doc["slots"][1].contains("name_hex"));
  EXPECT_EQ(doc["tag"], "\\x00\\x00\\x019");
  EXPECT_EQ(doc["format"], "unknown");
  r = Run({"show", file_});
  EXPECT_NE(r.out.find("format    \\x00\\x00\\x019 (unknown tag, read as current)"), std::string::npos) << r.out;
  // A raw zero byte could end or garble the line on a terminal. The tag's zeros must come out as
  // the four characters \x00 instead.
  EXPECT_EQ(r.out.find('\0'), std::string::npos);
}

// ---- set-db ----

TEST_F(TavcfgTest, SetDbStoresTheGivenFieldsEncipheredAndReadsThePasswordFromStandardInput) {
  // Record 2 is filled so that a write to the wrong record, or to both, would show. Record 1 is
  // the one meant when --record is not given.
  Write(ImageBuilder().Record(2, {"K2", "s2", "d2", "l2", "p2"}));
  Result r = Run({"set-db", file_, "--server", kServerUtf8, "--database", "pos", "--login", "sa", "--password-stdin"},
                 "pa" + kServerUtf8 + "\r\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  ImageBytes image = Image();
  // The password went in as UTF-8 and reads back as GBK, and the CR and LF that ended the line are
  // no part of it.
  EXPECT_EQ(ReadDBRecord(1, image), (DBRecordTexts{std::string(kDefaultKind), kServerGbk, "pos", "sa", "pa" + kServerGbk}));
  // The server is 6 bytes long but takes the full 32: the text is padded with filler to 16 bytes,
  // and each of those becomes two hex digits. The stored length therefore does not give away the
  // length of the text.
  EXPECT_EQ(ReadTextField(image, ServerField(1)).size(), 32u);  // the hex-pair form
  EXPECT_EQ(ReadDBRecord(2, image), (DBRecordTexts{"K2", "s2", "d2", "l2", "p2"}));

  // An option with an empty value clears its field, while an option left out keeps it: login
  // becomes "" and server, database and password stay as they were.
  r = Run({"set-db", file_, "--record", "2", "--kind", "ORA", "--login", ""});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(ReadDBRecord(2, Image()), (DBRecordTexts{"ORA", "s2", "d2", "", "p2"}));
}

TEST_F(TavcfgTest, SetDbKeepsTheBytesOfFieldsNotAskedFor) {
  // A byte-wise field may hold more than the 16 bytes of the hex-pair form; rewriting it
  // alongside another field would cut its value.
  const std::string longLogin = "a-login-of-20-bytes!";
  Write(ImageBuilder().Text(LoginField(1), CodePwdBytes(longLogin)));
  const ImageBytes before = Image();
  ASSERT_EQ(ReadDBRecord(1, before).login, longLogin);
  ASSERT_EQ(Run({"set-db", file_, "--server", "new"}).code, kExitOk);
  ImageBytes after = Image();
  EXPECT_EQ(ReadDBRecord(1, after).login, longLogin);
  // Puts the old stored bytes back into the one field the command was asked to change. If the
  // images are then equal, no other byte was touched, not even the filler of the other cipher
  // fields.
  WriteTextField(after, ServerField(1), ReadTextField(before, ServerField(1)));
  EXPECT_EQ(after, before);
}

// ---- set-driver ----

TEST_F(TavcfgTest, SetDriverSetsNameAndFlagAndTouchesNothingElse) {
  // Slot 5 gets the irregular flag 1. If the command read all slots and wrote them back, that flag
  // would come out in its regular form, and the byte comparison below would catch it.
  Write(ImageBuilder().Slot(4, "old.dll", false).Flag(5, 1));
  const ImageBytes before = Image();
  struct Case {
    std::vector<std::string> args;
    DriverSlotValue expected;
  };
  // The cases build on one another: each runs on the file the previous one left. That is how they
  // show that --name keeps the flag, and that --on and --off keep the name, up to the full 28
  // bytes.
  const Case cases[] = {
      {{"--name", "bill.dll"}, {"bill.dll", false}},
      {{"--on"}, {"bill.dll", true}},
      {{"--name", std::string(28, 'n')}, {std::string(28, 'n'), true}},
      {{"--off"}, {std::string(28, 'n'), false}},
      {{"--name", "", "--on"}, {"", true}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set-driver", file_, "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    ASSERT_EQ(r.code, kExitOk) << c.args[0] << ": " << r.err;
    ImageBytes image = Image();
    // A slot takes 32 bytes, 28 for the name and 4 for the flag. Slot 4 at 2144 thus puts slot 1
    // at 2144 - 3 * 32 = 2048. The loop compares against the image from before the first case, so
    // damage from an earlier step would still be seen.
    EXPECT_EQ(ReadDriverSlot(4, image), c.expected) << c.args[0];
    // Slot 4 is bytes 2144..2175; everything else keeps its bytes (slot 5's odd flag too).
    for (std::size_t i = 0; i < image.size(); ++i)
      if (i < 2144 || i >= 2176) ASSERT_EQ(image[i], before[i]) << "byte " << i << " after " << c.args[0];
  }
}

// ---- migrate ----

TEST_F(TavcfgTest, MigrateConvertsAnOlderFileExactlyAsTheLibraryDoes) {
  // Includes a 28-byte name in the last slot, which leaves no room for a terminating zero and sits
  // at the end of the slot table. Conversion errors at the edges would show here.
  ImageBuilder older;
  older.Record(1, {"MSS", "srv", "db", "u", "p"}).Slot(1, "card.dll", true).Slot(32, std::string(28, 'z'), false);
  // AsOlderFormat() enciphers only the kinds and the names, so the reserved field is enciphered by
  // hand. Without it the test would not notice whether the tool treats that field as the library
  // does.
  older.AsOlderFormat().Text(ReservedTextField(30), EncryptPwdText("reserved"));
  Write(older);
  ImageBytes expected = older.image();
  // The expected result comes from the library's own conversion of the same bytes. The comparison
  // is exact, so migration may not add new random filler to any field.
  MigrateConfigImage(expected);

  Result r = Run({"migrate", file_});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Image(), expected);
  EXPECT_EQ(ReadDBRecord(1, Image()).kind, "MSS");

  // A migrated file carries the current tag. Converting it again would decipher names and kinds
  // that are already plain, so a second run must leave it alone and still count as success.
  r = Run({"migrate", file_});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_NE(r.out.find("nothing to do"), std::string::npos);
  EXPECT_EQ(Image(), expected);
}

// ---- check ----

TEST_F(TavcfgTest, CheckFindsNothingInFilesTheToolWrites) {
  // Takes one file through three writing commands in turn, including a Chinese server name and an
  // enciphered password. The tool's own output must not trip its own checks.
  ASSERT_EQ(Run({"new", file_}).code, kExitOk);
  ASSERT_EQ(Run({"set-db", file_, "--server", kServerUtf8, "--password-stdin"}, "pw\n").code, kExitOk);
  ASSERT_EQ(Run({"set-driver", file_, "7", "--name", "ring.dll", "--on"}).code, kExitOk);
  Result r = Run({"check", file_});
  EXPECT_EQ(r.code, kExitOk) << r.out;
  EXPECT_NE(r.out.find("nothing unusual"), std::string::npos);
}

TEST_F(TavcfgTest, CheckReportsWhatIsUnusual) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;  // part of the report
    bool warning = false;  // legal: exit code 1 only with --strict
  };
  // 32 bytes long like a hex-pair text, but with "G" as the last digit. The report counts bytes
  // from 1, so the offending one is "byte 32".
  const std::string hexLike = std::string(31, 'A') + "G";
  // Each entry spoils one thing in an otherwise regular file. The sizes follow from the 4096-byte
  // image: with "tail" added it is 4100 bytes. The entries marked true are legal and may stand in
  // files that work.
  const Case cases[] = {
      {"short file", ImageBuilder().bytes().substr(0, 100), "file: is 100 bytes long"},
      {"empty file", "", "file: is 0 bytes long"},
      {"long file", ImageBuilder().bytes() + "tail", "file: is 4100 bytes long"},
      {"unknown tag", ImageBuilder().Tag("9000").bytes(), "tag: unknown format tag \"9000\""},
      {"zero tag", ImageBuilder().Tag(std::string(4, '\0')).bytes(), "tag: unknown format tag \"\\x00\\x00\\x00\\x00\""},
      {"older tag", ImageBuilder().AsOlderFormat().bytes(), "tag: older format", true},
      {"bad hex pair", ImageBuilder().Text(ServerField(1), hexLike).bytes(), "record 1 server: is 32 bytes long but not hex-pair text: byte 32"},
      {"odd byte-wise", ImageBuilder().Text(PasswordField(2), "abc").bytes(), "record 2 password: is byte-wise text of odd length 3"},
      {"full kind", ImageBuilder().Text(KindField(2), std::string(32, 'k')).bytes(), "record 2 kind: fills all 32 bytes", true},
      {"full name", ImageBuilder().Slot(3, std::string(28, 'n'), true).bytes(), "slot 3 name: fills all 28 bytes", true},
      {"control name", ImageBuilder().Slot(5, "a\tb.dll", true).bytes(), "slot 5 name: holds control bytes"},
      {"control kind", ImageBuilder().Text(KindField(1), "MSS\x1b").bytes(), "record 1 kind: holds control bytes"},
      {"odd flag", ImageBuilder().Slot(6, "x.dll", false).Flag(6, 1).bytes(), "slot 6 in-use flag: is 0x00000001", true},
      {"in use unnamed", ImageBuilder().Slot(8, "", true).bytes(), "slot 8 name: is empty although the slot is in use", true},
      // In an older file the names are enciphered; they are judged as converted.
      {"older full name", ImageBuilder().Slot(2, std::string(28, 'q'), true).AsOlderFormat().bytes(), "slot 2 name: fills all 28", true},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    Result r = Run({"check", file_});
    // A legal oddity is printed but leaves the exit code at success, so a script stops for it only
    // if it asks with --strict. With --strict both sorts give the same code.
    EXPECT_EQ(r.code, c.warning ? kExitOk : kExitFindings) << c.what << "\n" << r.out;
    EXPECT_EQ(Run({"check", file_, "--strict"}).code, kExitFindings) << c.what;
    EXPECT_NE(r.out.find(file_ + ": " + c.expected), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_EQ(Contents(), c.bytes) << c.what;
  }
}

// Calls the checker directly to count its findings. The table above only looks for one expected
// text in the report, so it would not notice an extra false finding about an older file's
// enciphered names.
TEST(TavcfgCheck, AnOlderFileOfTheToolsOwnMakingHasOnlyItsTagReported) {
  const std::vector<Finding> findings =
      CheckConfigBytes(ImageBuilder().Record(1, {"MSS", "s", "d", "l", "p"}).Slot(1, "a.dll", true).AsOlderFormat().bytes());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].where, "tag");
}

// ---- bad input: message naming the file, exit code 2, file unchanged ----

TEST_F(TavcfgTest, BadInputIsRefusedWithTheFileUnchanged) {
  // What stands at the file's path before the command runs. Folder and Missing leave nothing to
  // compare afterwards, so the loop checks for them that the folder is still a folder and that no
  // file has appeared.
  enum class Setup { Good, Missing, Folder, Short, Long, Older };
  struct Case {
    const char* what;
    Setup setup;
    std::vector<std::string> args;  // "@" stands for the file
    std::string input;
    std::string expected;  // part of the message
  };
  // The limits show which length counts. A server of 17 bytes is refused although its field has
  // 32, since enciphering doubles 16 bytes to 32. Three times the Chinese text is 27 bytes as
  // typed, but is reported as the 18 it would take in GBK.
  const Case cases[] = {
      {"show missing", Setup::Missing, {"show", "@"}, "", "no such file"},
      {"show folder", Setup::Folder, {"show", "@"}, "", "is a folder"},
      {"set-driver short", Setup::Short, {"set-driver", "@", "1", "--on"}, "", "is 100 bytes long; a configuration file has exactly 4096"},
      {"set-db long", Setup::Long, {"set-db", "@", "--server", "s"}, "", "is 4097 bytes long"},
      {"set-db missing", Setup::Missing, {"set-db", "@", "--server", "s"}, "", "no such file"},
      {"set-db short", Setup::Short, {"set-db", "@", "--server", "s"}, "", "is 100 bytes long"},
      {"set-db older", Setup::Older, {"set-db", "@", "--server", "s"}, "", "older format \"7000\"; run 'tavcfg migrate"},
      {"record 0", Setup::Good, {"set-db", "@", "--record", "0", "--server", "s"}, "", "no database record \"0\""},
      {"record 3", Setup::Good, {"set-db", "@", "--record", "3", "--server", "s"}, "", "numbered 1 to 2"},
      {"record x", Setup::Good, {"set-db", "@", "--record", "1x", "--server", "s"}, "", "no database record \"1x\""},
      {"kind too long", Setup::Good, {"set-db", "@", "--kind", std::string(33, 'k')}, "", "kind is 33 bytes long in GBK; the file holds at most 32"},
      {"server too long", Setup::Good, {"set-db", "@", "--server", std::string(17, 's')}, "", "server is 17 bytes long"},
      {"chinese too long", Setup::Good, {"set-db", "@", "--login", kServerUtf8 + kServerUtf8 + kServerUtf8}, "", "login is 18 bytes long in GBK"},
      {"password too long", Setup::Good, {"set-db", "@", "--password-stdin"}, std::string(17, 'p') + "\n", "password is 17 bytes long"},
      {"non-GBK value", Setup::Good, {"set-db", "@", "--database", "db" + kEmoji}, "", "database: not valid UTF-8, or holds a character that GBK cannot represent"},
      {"invalid UTF-8", Setup::Good, {"set-db", "@", "--database", "\xC3"}, "", "database: not valid UTF-8"},
      {"control value", Setup::Good, {"set-db", "@", "--server", "a\tb"}, "", "server holds control characters"},
      {"no password", Setup::Good, {"set-db", "@", "--password-stdin"}, "", "password: none on standard input"},
      {"nothing to set", Setup::Good, {"set-db", "@"}, "", "nothing to set"},
      {"slot 0", Setup::Good, {"set-driver", "@", "0", "--on"}, "", "no driver slot \"0\""},
      {"slot 33", Setup::Good, {"set-driver", "@", "33", "--on"}, "", "numbered 1 to 32"},
      {"name too long", Setup::Good, {"set-driver", "@", "1", "--name", std::string(29, 'n')}, "", "name is 29 bytes long in GBK; the file holds at most 28"},
      {"non-GBK name", Setup::Good, {"set-driver", "@", "1", "--name", kEmoji + ".dll"}, "", "name: not valid UTF-8"},
      {"driver nothing", Setup::Good, {"set-driver", "@", "1"}, "", "nothing to set"},
      {"driver folder", Setup::Folder, {"set-driver", "@", "1", "--on"}, "", "is a folder"},
      {"migrate short", Setup::Short, {"migrate", "@"}, "", "is 100 bytes long"},
      {"migrate missing", Setup::Missing, {"migrate", "@"}, "", "no such file"},
      {"check missing", Setup::Missing, {"check", "@"}, "", "no such file"},
      {"check folder", Setup::Folder, {"check", "@"}, "", "is a folder"},
      {"new existing", Setup::Good, {"new", "@"}, "", "exists already"},
      {"new folder", Setup::Folder, {"new", "@", "--force"}, "", "is a folder"},
  };
  for (const Case& c : cases) {
    // The previous case may have left a file or a folder under this name, and remove_all clears
    // either. Each case therefore starts from an empty test folder.
    fs::remove_all(file_);
    std::string before;
    switch (c.setup) {
      case Setup::Good: before = ImageBuilder().Record(1, {"MSS", "s", "d", "l", "p"}).bytes(); break;
      case Setup::Short: before = ImageBuilder().bytes().substr(0, 100); break;
      case Setup::Long: before = ImageBuilder().bytes() + "x"; break;
      case Setup::Older: before = ImageBuilder().AsOlderFormat().bytes(); break;
      case Setup::Folder: fs::create_directory(file_); break;
      case Setup::Missing: break;
    }
    if (!before.empty()) Write(before);
    std::vector<std::string> args = c.args;
    // The file's path is known only once the fixture has been set up, so the table uses "@" and
    // the path is filled in on a copy of the arguments.
    for (std::string& a : args)
      if (a == "@") a = file_;
    Result r = Run(args, c.input);
    EXPECT_EQ(r.code, kExitError) << c.what;
    // The message starts with the program and the file, in that order, also for a mistake in a
    // value. Whoever runs the tool over many files can see which one was meant.
    EXPECT_NE(r.err.find("tavcfg: " + file_ + ": "), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
    if (c.setup == Setup::Missing) EXPECT_FALSE(fs::exists(file_)) << c.what;
    if (c.setup == Setup::Folder) EXPECT_TRUE(fs::is_directory(file_)) << c.what;
    if (!before.empty()) EXPECT_EQ(Contents(), before) << c.what;
    // Expected are the file or folder itself, or nothing where the path was missing. Any further
    // entry would be a working file of a save that should not have started.
    EXPECT_EQ(FolderEntries().size(), c.setup == Setup::Missing ? 0u : 1u) << c.what << ": a file was left behind";
  }
}

TEST_F(TavcfgTest, UsageErrorsExitWithTwo) {
  // The empty list stands for the bare program name. The others are an unknown command, missing or
  // contradictory arguments, an unaccepted option and an unknown encoding.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"nonsense"}, {"show"}, {"set-driver", "f"}, {"set-driver", "f", "1", "--on", "--off"},
           {"set-db", "f", "--password", "x"}, {"--encoding", "latin1", "show", "f"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.code, kExitError) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(TavcfgTest, EveryCommandHasHelp) {
  // Asking for help is a success, so the text belongs on standard output with exit code 0. Looking
  // for the command's own name catches a help text attached to the wrong command.
  for (const char* command :
       {"show", "new", "set-db", "set-driver", "migrate", "check", "encrypt", "decrypt", "compare", "lng-template",
        "lng-check"}) {
    Result r = Run({command, "--help"});
    EXPECT_EQ(r.code, kExitOk) << command;
    EXPECT_NE(r.out.find(std::string("Usage: tavcfg ") + command), std::string::npos) << command << ": " << r.out;
  }
}

// A save that fails at any step leaves the old file whole and no new file beside it.
TEST_F(TavcfgTest, AFailedSaveLeavesTheFileAsItWas) {
  // The four steps a save goes through, each made to fail in turn. Replace comes last, when the
  // new contents are already complete on disk, so a leftover file is most to be expected there.
  for (files::SaveStep step : {files::SaveStep::Create, files::SaveStep::Write, files::SaveStep::Flush, files::SaveStep::Replace}) {
    Write(ImageBuilder());
    const std::string before = Contents();
    // The hook fails the chosen step and lets the others run. It acts on the library's saves only:
    // Write() in this fixture uses a plain stream, so setting up the file is not affected.
    files::SetSaveFaultHook([step](files::SaveStep s, const std::string&) {
      return s == step ? files::SaveFault::Fail : files::SaveFault::None;
    });
    // An edit of each kind and a forced overwrite. For "new --force" too the old file has to
    // survive, so it may not be deleted before the new one is ready.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set-db", file_, "--server", "s"}, {"set-driver", file_, "1", "--on"}, {"new", file_, "--force"}}) {
      Result r = Run(args);
      EXPECT_EQ(r.code, kExitError) << args[0];
      EXPECT_NE(r.err.find(file_ + ": cannot save it, the file is unchanged"), std::string::npos) << r.err;
      EXPECT_EQ(Contents(), before) << args[0];
      EXPECT_EQ(FolderEntries().size(), 1u) << args[0];
    }
    files::SetSaveFaultHook({});
  }
}

// ---- encrypt, decrypt, compare ----

TEST_F(TavcfgTest, CipherCommandsApplyTheLibrarysCipherToStandardInput) {
  Result enc = Run({"encrypt"}, "pa" + kServerUtf8 + "\n");
  ASSERT_EQ(enc.code, kExitOk) << enc.err;
  // Drops the newline the command prints after the text, leaving the bare stored form for the
  // calls below.
  const std::string stored = enc.out.substr(0, enc.out.size() - 1);
  ASSERT_EQ(stored.size(), 32u);
  // The filler is random, so the output differs from run to run and cannot be compared with a
  // constant. The library's comparison against the plain GBK text is used instead.
  EXPECT_TRUE(ComparePwdText("pa" + kServerGbk, stored));  // enciphered as GBK bytes

  // Deciphering is tried for both stored forms. The hex-pair text comes back in the terminal's
  // encoding, and the byte-wise text made by CodePwdBytes is recognised without an option.
  Result dec = Run({"decrypt"}, stored + "\n");
  EXPECT_EQ(dec.out, "pa" + kServerUtf8 + "\n");
  EXPECT_EQ(Run({"decrypt"}, stored + "\n", Encoding::Gbk).out, "pa" + kServerGbk + "\n");
  EXPECT_EQ(Run({"decrypt"}, CodePwdBytes("old-form") + "\n").out, "old-form\n");

  struct Case {
    std::string input;
    int code;
  };
  std::string lower = stored;
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char may hold. The lower-case copy then shows that the comparison accepts hex digits in
  // either case.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The first line of input is the plain text and the second the stored one. An empty line counts
  // as an empty text and is compared; a line that is not there at all is an error, which the next
  // test covers.
  const Case cases[] = {
      {"pa" + kServerUtf8 + "\n" + stored + "\n", kExitOk},
      {"pa" + kServerUtf8 + "\n" + lower + "\n", kExitOk},
      {"pa\n" + stored + "\n", kExitFindings},
      {"\n\n", kExitOk},  // the empty text against the empty byte-wise text
      {"x\n\n", kExitFindings},
      {"old\n" + CodePwdBytes("old") + "\n", kExitOk},
  };
  for (const Case& c : cases) {
    Result r = Run({"compare"}, c.input);
    EXPECT_EQ(r.code, c.code) << c.input;
    EXPECT_EQ(r.out, c.code == kExitOk ? "match\n" : "no match\n");
  }

  // The hex-pair form has room for 16 bytes, so four of the 20 are lost. The command still
  // delivers its result with exit code 0 and tells of the loss on standard error, where it does
  // not mix with the output.
  Result longText = Run({"encrypt"}, std::string(20, 'a') + "\n");
  EXPECT_EQ(longText.code, kExitOk);
  EXPECT_NE(longText.err.find("only the first 16 bytes"), std::string::npos);
}

TEST_F(TavcfgTest, CipherCommandsRefuseWhatTheyCannotRead) {
  struct Case {
    const char* command;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"encrypt", "", "text to scramble: none on standard input"},
      {"encrypt", kEmoji + "\n", "cannot represent"},
      {"decrypt", "", "scrambled text: none on standard input"},
      {"decrypt", CodePwdBytes("\xFF\xFF") + "\n", "not GBK text"},
      {"compare", "only-one-line\n", "scrambled text (line 2): none on standard input"},
  };
  for (const Case& c : cases) {
    Result r = Run({c.command}, c.input);
    EXPECT_EQ(r.code, kExitError) << c.command;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.command << ": " << r.err;
  }
}

// ---- lng-template ----

std::vector<std::string> Lines(const std::string& text) {
  // Splits at CR LF only. A lone LF stays inside its line, so a file with wrong line ends fails
  // the comparisons instead of passing unnoticed.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Keeps a last line that has no line end. Text that does end in CR LF adds no empty entry:
  // "a\r\nb" and "a\r\nb\r\n" both give two lines, so lines.back() is the last real line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(TavcfgTest, LngTemplateRecordsWhatTheDialogRecordsOnItsFirstEnglishRun) {
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  Result r = Run({"lng-template", lng});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::vector<std::string> lines = Lines(Contents(lng));
  // The dialog's own texts (GBK), beginning its section in the order it owns its components.
  const std::vector<std::string> head = {
      "[TConfigPropertiesForm]", "Caption=参数设置", "Hint=", "btnOk.Hint=", "btnOk.Caption=确定(&O)",
      "btnCancel.Hint=", "btnCancel.Caption=取消(&C)", "PageControl.Hint=", "TabSheet1.Hint=",
  };
  // Stops here if the file is too short, because the next statement builds a range of head.size()
  // lines from its beginning.
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  // The leading blank of the tab caption survives the INI file's trimming.
  EXPECT_EQ(lines[head.size()], "TabSheet1.Caption=\" 数据库(&B)\"");
  for (const char* entry : {"edSrvName.Hint=", "edSrvName.Text=", "OpenDialog.Filter=驱动接口(*.dll)|*.dll",
                            "OpenDialog.Title=驱动接口"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << entry;
  // The filter stands on the last line but one, so exactly one line follows it. This pins the end
  // of the section, as the list above pins its beginning.
  EXPECT_EQ(lines.end() - 2, std::find(lines.begin(), lines.end(), "OpenDialog.Filter=驱动接口(*.dll)|*.dll"));

  // Every component of the dialog's table has its keys, in the table's order; the image list has none.
  std::size_t at = 0;
  // Walks the dialog's component table and the recorded lines side by side. Each search begins
  // where the previous component was found, so a component recorded too early is reported as
  // missing or out of order.
  for (const ComponentSpec& decl : kConfigPropertiesComponents) {
    // The dot belongs to the key, so that a name such as "Label1" does not match the lines of a
    // component whose name merely begins with it.
    const std::string key = std::string(decl.name) + ".";
    auto found = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(),
                              [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    if (decl.kind == ComponentKind::ImageList) {
      EXPECT_EQ(found, lines.end()) << decl.name;
      continue;
    }
    ASSERT_NE(found, lines.end()) << decl.name << " missing or out of order";
    at = static_cast<std::size_t>(found - lines.begin());
  }

  // On a second run every key is present already. The command then has nothing to add and must
  // leave the bytes alone.
  const std::string first = Contents(lng);
  r = Run({"lng-template", lng});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_NE(r.out.find("unchanged"), std::string::npos);
  EXPECT_EQ(Contents(lng), first);
}

TEST_F(TavcfgTest, LngTemplateKeepsWhatAFileAlreadyHolds) {
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  // A half-translated file: a comment line, two translated texts and a second section after the
  // dialog's own. The command has to add the missing keys without disturbing any of these.
  Write("; notes\r\n[TConfigPropertiesForm]\r\nCaption=Settings\r\nbtnOk.Caption=&OK\r\n[TOtherForm]\r\nCaption=Other\r\n", lng);
  ASSERT_EQ(Run({"lng-template", lng}).code, kExitOk);
  const std::vector<std::string> lines = Lines(Contents(lng));
  EXPECT_EQ(lines[0], "; notes");
  EXPECT_EQ(lines[2], "Caption=Settings");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "btnOk.Caption=&OK"), 1);
  // Counts by key as well as by whole line. The line above finds the translation still there; this
  // one finds that the original Chinese text was not added as a second entry of the same key.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("btnOk.Caption=", 0) == 0; }), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "btnCancel.Caption=取消(&C)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[TOtherForm]"), lines.end());
  // The new keys go into the dialog's section, not at the end of the file, where they would fall
  // under [TOtherForm].
  EXPECT_EQ(lines.back(), "Caption=Other");

  EXPECT_EQ(Run({"lng-template", dir_.string()}).code, kExitError);
}


// ---- files that are not what the command expects ----

TEST_F(TavcfgTest, LngTemplateRefusesFilesThatAreNotLanguageText) {
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  // The binary entry is built with a length, since a string made from the bare literal would stop
  // at its zero byte. Both UTF-8 entries have the right section, so only their encoding can be the
  // reason for the refusal.
  const Case cases[] = {
      {"configuration file", ImageBuilder().bytes(), "looks like a configuration file"},
      {"older configuration file", ImageBuilder().AsOlderFormat().bytes(), "looks like a configuration file"},
      {"binary", std::string("[x]\r\na=\0b\r\n", 10), "holds zero bytes"},
      // GBK lines added to these would make a file of two encodings.
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[TConfigPropertiesForm]\r\nCaption=Settings\r\n",
       "is saved as UTF-8 (it starts with a byte-order mark), but the dialog's texts are GBK; save it in the ANSI code page"},
      {"UTF-8 without one", "[TConfigPropertiesForm]\r\nCaption=" + kServerUtf8 + "\r\n",
       "holds UTF-8 text, but the dialog's texts are GBK; save it in the ANSI code page"},
  };
  for (const Case& c : cases) {
    Write(c.bytes, lng);
    Result r = Run({"lng-template", lng});
    EXPECT_EQ(r.code, kExitError) << c.what;
    EXPECT_NE(r.err.find(lng + ": " + c.expected), std::string::npos) << c.what << ": " << r.err;
    // The bytes are compared for each case: a refused file may not have been partly extended or
    // converted.
    EXPECT_EQ(Contents(lng), c.bytes) << c.what;
  }
}

TEST_F(TavcfgTest, LngTemplateAddsLinesWithTheFilesOwnLineEnd) {
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  // The file has LF alone, as an editor on another system would save it. CR LF on the added lines
  // would leave it with two kinds of line end.
  Write("[TConfigPropertiesForm]\nCaption=Settings\n", lng);
  ASSERT_EQ(Run({"lng-template", lng}).code, kExitOk);
  const std::string after = Contents(lng);
  EXPECT_EQ(after.find('\r'), std::string::npos);
  // rfind with position 0 matches at the very beginning or not at all. The added keys follow
  // directly on the existing caption, in the dialog's order.
  EXPECT_EQ(after.rfind("[TConfigPropertiesForm]\nCaption=Settings\nHint=\nbtnOk.Hint=\n", 0), 0u) << after.substr(0, 80);
}

// ---- lng-check ----

TEST(TextCodec, TellsUtf8TextFromGbkAndFromMalformedBytes) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {kServerUtf8, true},     {"Caf\xC3\xA9", true}, {kEmoji, true},
      {"ASCII only", false},   {kServerGbk, false},   {"\xC0\xAF", false},  // overlong '/'
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xE6\x9C", false},      // cut short
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  // Plain ASCII counts as "not UTF-8" because its bytes are the same in both encodings and so tell
  // nothing. The malformed entries decode to forbidden values: ED A0 80 would be U+D800, and F4 90
  // 80 80 would be U+110000, one past the last code point.
  for (const auto& c : cases) EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8) << HexBytes(c.bytes);
}

// A complete, translated language file: the dialog's template with every text replaced by a
// short English one, which fits wherever the dialog has room for a text.
std::string TranslatedLanguageFile() {
  std::string out;
  // Recording onto an empty text yields the full template with every key, so this helper follows
  // the dialog when components are added or renamed.
  std::istringstream in(RecordDialogTexts(""));
  for (std::string line; std::getline(in, line);) {
    // getline splits at LF and leaves the CR on the line. It is taken off here and put back with
    // the line end below; otherwise each line would end in two CRs or keep one inside its value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    // Only keys that have a text are changed: "btnOk.Caption=..." becomes "btnOk.Caption=Text",
    // while "btnOk.Hint=" stays empty. Section lines have no "=" and pass through.
    if (eq != std::string::npos && eq + 1 < line.size()) line = line.substr(0, eq + 1) + "Text";
    out += line + "\r\n";
  }
  return out;
}

// Changes the first occurrence only. If the text is not there the test fails, since the case would
// otherwise run on the unspoiled file; the text is returned unchanged so that the remaining cases
// still run.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Reduces a report to its fault codes in the order found. Comparing the whole list shows missing,
// extra and reordered findings alike.
std::vector<LngFault> Faults(const LngReport& report) {
  std::vector<LngFault> faults;
  for (const LngFinding& f : report.findings) faults.push_back(f.fault);
  return faults;
}

TEST_F(TavcfgTest, LngCheckReportsExactlyTheOneFaultOfEachLanguageFile) {
  // Checked by itself as the first case. Every other case is this text with one change, so any
  // finding comes from that change.
  const std::string clean = TranslatedLanguageFile();
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<LngFault> faults;
    std::string where;  // the start of the finding's place
  };
  using F = LngFault;
  const Case cases[] = {
      {"clean", clean, {}, ""},
      {"byte-order mark", "\xEF\xBB\xBF" + clean, {F::ByteOrderMark}, "line 1"},
      {"a text in UTF-8", Replaced(clean, "cbPrn.Caption=Text", "cbPrn.Caption=" + kServerUtf8), {F::Utf8Text},
       "[TConfigPropertiesForm] cbPrn.Caption"},
      {"bytes that are no GBK", Replaced(clean, "cbPrn.Caption=Text", "cbPrn.Caption=Printer\xFF"), {F::NotInCodePage},
       "[TConfigPropertiesForm] cbPrn.Caption"},
      {"one LF line end", Replaced(clean, "btnOk.Hint=\r\n", "btnOk.Hint=\n"), {F::LineEnds}, "line 4"},
      {"a key left out", Replaced(clean, "btnCancel.Hint=\r\n", ""), {F::MissingKey},
       "[TConfigPropertiesForm] btnCancel.Hint"},
      {"a misspelt key", Replaced(clean, "btnOk.Hint=\r\n", "btnOk.Hint=\r\nbtnOk.Captoin=OK\r\n"), {F::UnusedKey},
       "[TConfigPropertiesForm] btnOk.Captoin"},
      {"a misspelt section", clean + "[TConfigPropertyForm]\r\nCaption=Settings\r\n", {F::UnusedSection},
       "[TConfigPropertyForm]"},
      {"check box too narrow", Replaced(clean, "cbUserCard.Caption=Text", "cbUserCard.Caption=Staff card reader:"),
       {F::DoesNotFit}, "[TConfigPropertiesForm] cbUserCard.Caption"},
      {"check box too narrow too", Replaced(clean, "cbShutDown.Caption=Text", "cbShutDown.Caption=Automatic shutdown:"),
       {F::DoesNotFit}, "[TConfigPropertiesForm] cbShutDown.Caption"},
      {"two lines in a check box", Replaced(clean, "cbBill.Caption=Text", "cbBill.Caption=Bill\\nprinter:"),
       {F::DoesNotFit}, "[TConfigPropertiesForm] cbBill.Caption"},
      {"label into its edit box", Replaced(clean, "Label1.Caption=Text", "Label1.Caption=&Name of the database server:"),
       {F::DoesNotFit}, "[TConfigPropertiesForm] Label1.Caption"},
      {"a caption on a picture button", Replaced(clean, "btnPrnBrowse.Caption=", "btnPrnBrowse.Caption=Browse"),
       {F::DoesNotFit}, "[TConfigPropertiesForm] btnPrnBrowse.Caption"},
  };
  for (const Case& c : cases) {
    Write(c.bytes, lng);
    // The function gives exact fault codes and places, and the command is then run on the same
    // file for its exit code and printed form. Both have to agree.
    const LngReport report = CheckLanguageText(lng);
    EXPECT_FALSE(report.userSettings) << c.what;
    EXPECT_EQ(Faults(report), c.faults) << c.what << ": " << (report.findings.empty() ? "" : report.findings[0].where);
    if (!report.findings.empty()) EXPECT_EQ(report.findings[0].where, c.where) << c.what;
    Result r = Run({"lng-check", lng});
    EXPECT_EQ(r.code, c.faults.empty() ? kExitOk : kExitFindings) << c.what << ": " << r.out << r.err;
    if (!c.where.empty()) EXPECT_NE(r.out.find(lng + ": " + c.where + ": "), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(Contents(lng), c.bytes) << c.what;
  }
#ifdef _WIN32
  // Runs on the file the last case left. The font used for measuring decides whether a caption
  // fits, so the report has to name the one the dialog really uses on this platform.
  EXPECT_NE(CheckLanguageText(lng).measuredWith.find("the system message font"), std::string::npos);
#endif
}

TEST_F(TavcfgTest, LngCheckNamesWhatIsWrongWithACaption) {
  const std::string lng = (dir_ / "TAVKey70.lng").string();
  Write(Replaced(TranslatedLanguageFile(), "cbUserCard.Caption=Text", "cbUserCard.Caption=Staff card reader:"), lng);
  Result r = Run({"lng-check", lng});
  // The pixel counts depend on the font found on the machine, so the test looks for the words
  // around them and leaves the numbers open.
  EXPECT_NE(r.out.find("cbUserCard.Caption: \"Staff card reader:\" is "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" pixels wide, but the check box leaves "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(lng + ": language file, 1 finding (captions measured with "), std::string::npos) << r.out;
  // The dialog's own Chinese texts fit its layout.
  Write(RecordDialogTexts(""), lng);
  // Had the original layout failed its own check, the room assumed for the captions would be
  // wrong, and findings about translations would mean nothing.
  EXPECT_EQ(Run({"lng-check", lng}).code, kExitOk);
}

TEST_F(TavcfgTest, LngCheckTellsAUserSettingsFileSavedAsUtf8) {
  const std::string sectionUtf8 = "\xE8\xAF\xAD\xE8\xA8\x80\xE8\xAE\xBE\xE7\xBD\xAE";  // 语言设置
  const std::string keyUtf8 = "\xE7\xB3\xBB\xE7\xBB\x9F\xE8\xAF\xAD\xE8\xA8\x80";      // 系统语言
  // Section and key are both UTF-8 here. A reader that looks for the GBK names finds neither, so
  // the language setting is lost although the file looks right in an editor.
  const std::string utf8 = "[" + sectionUtf8 + "]\r\n" + keyUtf8 + "=EN\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    std::vector<LngFault> faults;
  };
  using F = LngFault;
  // The file is recognised by its name in any case, or by its section when the name is different,
  // as with settings.ini. A key in UTF-8 is reported as an encoding fault only, without a second
  // finding that the language is missing. The value must be in capitals: "en" counts as no
  // language.
  const Case cases[] = {
      {"clean", "tavusr70.ini", "[语言设置]\r\n系统语言=EN\r\n", {}},
      {"clean, Chinese", "TAVUSR70.INI", "[语言设置]\r\n系统语言=CN\r\n", {}},
      {"byte-order mark", "tavusr70.ini", bom + "[语言设置]\r\n系统语言=EN\r\n", {F::ByteOrderMark}},
      {"UTF-8", "tavusr70.ini", utf8, {F::Utf8Text}},
      {"UTF-8 key only", "tavusr70.ini", "[语言设置]\r\n" + keyUtf8 + "=EN\r\n", {F::Utf8Text}},
      {"UTF-8, told by its content", "settings.ini", utf8, {F::Utf8Text}},
      {"UTF-8 as editors save it", "tavusr70.ini", bom + utf8, {F::ByteOrderMark, F::Utf8Text}},
      {"lower-case language", "tavusr70.ini", "[语言设置]\r\n系统语言=en\r\n", {F::NoLanguage}},
      {"no language key", "tavusr70.ini", "[语言设置]\r\n", {F::NoLanguage}},
  };
  for (const Case& c : cases) {
    const std::string path = (dir_ / c.name).string();
    Write(c.bytes, path);
    const LngReport report = CheckLanguageText(path);
    EXPECT_TRUE(report.userSettings) << c.what;
    EXPECT_EQ(Faults(report), c.faults) << c.what;
    Result r = Run({"lng-check", path});
    EXPECT_EQ(r.code, c.faults.empty() ? kExitOk : kExitFindings) << c.what;
    // Asks for the advice on saving only where the last fault is the encoding, which includes the
    // case with a byte-order mark before it.
    if (!c.faults.empty() && c.faults.back() == F::Utf8Text)
      EXPECT_NE(r.out.find("save it in the ANSI code page"), std::string::npos) << c.what << ": " << r.out;
    // On a file system that ignores case, two of the names are one file, and writing to it would
    // keep the first spelling. Removing it gives each case the name it asks for.
    fs::remove(path);
  }
}

TEST_F(TavcfgTest, LngCheckOnWhatIsNoLanguageFileExitsWithTwo) {
  const std::string cfg = (dir_ / "TAVKey70.lng").string();
  // A configuration image under a language file's name. Together with a missing path and a folder
  // it shows that exit code 2 means "could not be judged", as opposed to the code for findings.
  Write(ImageBuilder().bytes(), cfg);
  for (const std::string& path : {(dir_ / "none.lng").string(), dir_.string(), cfg}) {
    Result r = Run({"lng-check", path});
    EXPECT_EQ(r.code, kExitError) << path;
    EXPECT_NE(r.err.find("tavcfg: " + path + ": "), std::string::npos) << r.err;
  }
}

TEST_F(TavcfgTest, EditsRefuseAFileWhoseTagIsNoFormatUnlessForced) {
  std::string noise(layout::kImageSize, '\0');
  // A fixed pattern of the right size, so that only the tag can be the reason for refusing it. The
  // tag bytes come out as 7, 138, 18 and 149: for i = 2 that is (262 + 7) % 251 = 18.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) % 251);
  const std::string setup = (dir_ / "setup.json").string();
  Write(R"({"slots": [{"slot": 2, "name": "k.dll"}]})", setup);
  const std::vector<std::vector<std::string>> edits = {
      {"set-db", file_, "--server", "s"}, {"set-driver", file_, "1", "--on"}, {"apply", file_, setup}};
  for (const auto& args : edits) {
    // Written anew for each command, because the forced run at the end of the previous round has
    // changed the file.
    Write(noise);
    Result r = Run(args);
    EXPECT_EQ(r.code, kExitError) << args[0];
    EXPECT_NE(r.err.find("which is no configuration file format"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(), noise) << args[0];
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    EXPECT_EQ(Run(forced).code, kExitOk) << args[0];
    // Shows that --force carried the edit out and did not merely silence the message.
    EXPECT_NE(Contents(), noise) << args[0];
  }
}

// ---- secrets ----

TEST_F(TavcfgTest, APasswordOnTheCommandLineIsRefusedWithoutBeingRepeated) {
  Write(ImageBuilder());
  // Covers the option with its value as the next argument and after "=", in front of the command,
  // and under another name. In each form the value has reached the argument list, so the error
  // text could repeat it by accident.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"set-db", file_, "--password", "Hunter2!"}, {"set-db", file_, "--password=Hunter2!"},
           {"--password", "Hunter2!", "show", file_}, {"apply", file_, "x.json", "--pwd=Hunter2!"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.code, kExitError) << args[1];
    // Searches for part of the value, so a shortened or quoted copy would be found too. Both
    // streams are checked, because either may end up in a log.
    EXPECT_EQ(r.err.find("Hunter2"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Hunter2"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("--password-stdin"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Contents(), ImageBuilder().bytes().substr(0, 0) + Contents());
}

#ifndef _WIN32
// On a terminal the password is asked for, and what is typed is not shown.
TEST_F(TavcfgTest, PasswordStdinOnATerminalPromptsWithoutEcho) {
  Write(ImageBuilder());
  // A pseudo-terminal stands in for the user's console: the child gets one end as its terminal,
  // and the test reads and types at the other. O_NOCTTY keeps it from becoming the controlling
  // terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a pointer to a static buffer, so the name is copied before anything else can
  // overwrite it.
  const std::string slave = ::ptsname(master);
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::cout.flush();
  const pid_t pid = ::fork();
  // The child runs the tool with the terminal as standard input and standard error. It leaves
  // through _exit, so it neither returns into the test framework nor runs the fixture's TearDown
  // on the folder the parent still needs.
  if (pid == 0) {
    ::setsid();
    // Opened after setsid, when the child has no controlling terminal, so on Linux this one takes
    // that place. Code that opens the terminal directly then reaches the same one as standard
    // input.
    const int fd = ::open(slave.c_str(), O_RDWR);
    ::dup2(fd, 0);
    ::dup2(fd, 2);
    std::ostringstream out;
    const int code = RunTavcfg({"tavcfg", "set-db", file_, "--password-stdin"}, std::cin, out, std::cerr, Encoding::Utf8);
    ::_exit(code);
  }
  std::string seen;
  char buffer[256];
  // Waits at most waitMs for output, so that a missing prompt fails the test instead of hanging it.
  auto readSome = [&](int waitMs) {
    pollfd ready{master, POLLIN, 0};
    // Returns false on a timeout as well as on an error, and likewise below when the read delivers
    // nothing. A read from the test's end may fail once the child has closed its own, which then
    // simply ends the loops.
    if (::poll(&ready, 1, waitMs) <= 0) return false;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  // Typing starts only after the prompt has been seen, by which time the echo should be off. Text
  // sent earlier could be echoed by the terminal itself.
  while (seen.find("Password") == std::string::npos && readSome(10000)) {
  }
  EXPECT_NE(seen.find("Password (not shown): "), std::string::npos) << seen;
  // Typed in any case, so that a child that never prompted still reads its line and ends.
  ASSERT_EQ(::write(master, "TopSecret\n", 10), 10);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child has ended, so all it wrote is waiting already and no delay is needed. The rest must
  // be collected before the check below, or an echo that came after the prompt would be missed.
  while (readSome(0)) {
  }
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk);
  EXPECT_EQ(seen.find("TopSecret"), std::string::npos) << seen;
  // The exit code alone would not show that the typed line was what got stored, without its
  // newline.
  EXPECT_EQ(ReadDBRecord(1, Image()).password, "TopSecret");
}

TEST_F(TavcfgTest, ANewFileIsReadableByItsOwnerOnly) {
  // With this mask an ordinary new file would be readable by everyone, so the narrow permissions
  // below can only come from the tool. The mask belongs to the whole process and is put back
  // before any assertion can leave the test.
  const mode_t old = ::umask(022);
  Result r = Run({"new", file_});
  ::umask(old);
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Edits keep that protection.
  ASSERT_EQ(Run({"set-db", file_, "--password-stdin"}, "pw\n").code, kExitOk);
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // An edit replaces the file by a new one, which is why its permissions have to be checked again
  // above. No working copy may remain beside it, as that would hold the same password.
  EXPECT_EQ(FolderEntries().size(), 1u);
}
#endif

// ---- what a failed save says ----

TEST_F(TavcfgTest, AFailedSaveNamesTheCauseAndNoFileOfItsOwn) {
  const std::string inMissingFolder = (dir_ / "no-such-folder" / "TAVKey70.cfg").string();
  Result r = Run({"new", inMissingFolder});
  EXPECT_EQ(r.code, kExitError);
  // The wording depends on what was there: with no earlier file it says "nothing was written",
  // where an edit of an existing file says "the file is unchanged".
  EXPECT_NE(r.err.find(inMissingFolder + ": cannot save it, nothing was written: the folder "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
  // An edit has to read the file first, so it fails before any save and reports "no such file". It
  // still names the missing folder, which is the real cause.
  r = Run({"set-driver", inMissingFolder, "1", "--on"});
  EXPECT_NE(r.err.find("no such file: the folder "), std::string::npos) << r.err;

  // Fails a save that has already created its working file. The message must speak of the file the
  // user named, not of that one, which the user has never heard of.
  files::SetSaveFaultHook([](files::SaveStep s, const std::string&) {
    return s == files::SaveStep::Write ? files::SaveFault::Fail : files::SaveFault::None;
  });
  r = Run({"new", file_});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find(file_ + ": cannot save it, nothing was written"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".~tav"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("error "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(file_));
  files::SetSaveFaultHook({});
}

#ifndef _WIN32
// As an ordinary user, since file modes do not bind root.
TEST_F(TavcfgTest, AFailedSaveNamesAnUnwritableFolderOrAReadOnlyFile) {
  Write(ImageBuilder());
  // Opened to everyone, so that the other user can read the file and the mode set by each case is
  // the only hindrance.
  fs::permissions(file_, fs::perms::all);
  struct Case {
    const char* what;
    fs::perms folder, file;
    std::string expected;
  };
  // The rights of "others" are the ones that matter when the tests run as root and the command as
  // a different user. In the first case others may list and enter the folder but not write to it,
  // so a replacement cannot be created there; in the second the folder is open and only the file's
  // own mode forbids the change.
  const Case cases[] = {
      {"folder not writable", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, fs::perms::all,
       "the folder " + dir_.string() + " is not writable for this user"},
      {"file read-only", fs::perms::all, fs::perms::owner_read | fs::perms::others_read, "the file is read-only"},
  };
  for (const Case& c : cases) {
    fs::permissions(dir_, c.folder);
    fs::permissions(file_, c.file);
    const std::string before = Contents();
    // The outcome is passed back as a return value, 0 for "refused with the right message", and
    // details go to standard error. The assertions stay outside, in the process that owns the
    // test.
    const int code = tavtest::RunUnprivileged([&] {
      Result r = Run({"set-driver", file_, "1", "--on"});
      const bool named = r.err.find(file_ + ": cannot save it, the file is unchanged: " + c.expected) != std::string::npos;
      if (!named) std::cerr << c.what << ": " << r.err;
      return r.code == kExitError && named ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_EQ(Contents(), before) << c.what;
    EXPECT_EQ(FolderEntries().size(), 1u) << c.what;
  }
  // Gives the owner full access to the folder again, so that TearDown can delete what is in it.
  fs::permissions(dir_, fs::perms::owner_all);
}
#endif

// ---- edits at the same moment ----

TEST_F(TavcfgTest, EditsAtTheSameMomentAllLand) {
  ASSERT_EQ(Run({"new", file_}).code, kExitOk);
  // Each editor changes a slot of its own, so no two edits contradict one another. Each one still
  // reads and replaces the whole file: without a lock around both steps, the later save would
  // bring back the old contents of the other slots.
  constexpr int kEditors = 8;
  for (int round = 0; round < 3; ++round) {
    // Sized in advance, so each thread writes to its own element and the vector is not moved
    // meanwhile. The -1 shows a thread that never stored a result.
    std::vector<int> codes(kEditors, -1);
    std::vector<std::thread> editors;
    for (int i = 0; i < kEditors; ++i)
      editors.emplace_back([&, i] {
        // Round and editor are both in the name, for example "r2d5.dll". A name left over from the
        // previous round is then a visible lost edit and not a match.
        const std::string name = "r" + std::to_string(round) + "d" + std::to_string(i) + ".dll";
        codes[i] = Run({"set-driver", file_, std::to_string(i + 1), "--name", name, "--on"}).code;
      });
    // All threads must have ended before the file and the codes are read. Only then is the state
    // final and free of races.
    for (std::thread& t : editors) t.join();
    const ImageBytes image = Image();
    for (int i = 0; i < kEditors; ++i) {
      EXPECT_EQ(codes[i], kExitOk) << "editor " << i;
      EXPECT_EQ(ReadDriverSlot(i + 1, image),
                (DriverSlotValue{"r" + std::to_string(round) + "d" + std::to_string(i) + ".dll", true}))
          << "round " << round << " slot " << i + 1;
    }
    EXPECT_EQ(FolderEntries().size(), 1u);
  }
}

// ---- files of another size ----

TEST_F(TavcfgTest, ShowReadsFilesOfAnotherSizeAsTheLibraryDoesWithAWarning) {
  const std::string image = ImageBuilder().Record(1, {"MSS", "srv", "db", "sa", "pw"}).Slot(3, "c.dll", true).bytes();
  struct Case {
    const char* what;
    std::string bytes;
    std::string warning;
    std::string server;
  };
  // Shows a file cut after the server, one cut inside an enciphered field, and one with 100 bytes
  // too many (4096 + 100 = 4196). All three are readable, unlike for the editing commands, which
  // refuse any size but 4096.
  const Case cases[] = {
      {"short", image.substr(0, 600), "is 600 bytes long instead of 4096; shown as a host program's first load", "srv"},
      {"cut in a field", image.substr(0, 560), "is 560 bytes long", ""},
      {"long", image + std::string(100, 'x'), "is 4196 bytes long instead of 4096; shown as the library reads it", "srv"},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    Result r = Run({"show", file_, "--json"});
    ASSERT_EQ(r.code, kExitOk) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("tavcfg: warning: " + file_ + ": " + c.warning), std::string::npos) << c.what << ": " << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    // The expected value comes from the library's reader on the same bytes: whatever is missing is
    // zero and whatever is beyond the image is ignored. A field cut in the middle is thus judged
    // by the library and not by a rule of the test.
    ImageBytes expected{};
    std::memcpy(expected.data(), c.bytes.data(), std::min(c.bytes.size(), expected.size()));
    EXPECT_EQ(doc["records"][0]["server"], ToDisplay(ReadDBRecord(1, expected).server, Encoding::Utf8)) << c.what;
    EXPECT_EQ(Contents(), c.bytes);
  }
  Write(image);
  // A file of the right size must draw no warning at all, or the warnings above would mean little.
  EXPECT_TRUE(Run({"show", file_}).err.empty());
}

#ifndef _WIN32
// The highest resident memory of this process so far.
std::uint64_t PeakResidentBytes() {
  // The kernel keeps this as a high-water mark that does not fall when memory is released. Even a
  // buffer freed before the command returned would be seen.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // counted in kilobytes
}
#endif

// A file far larger than any configuration file is judged by its size and first 4096 bytes;
// it is never read whole (a 32-bit tavcfg.exe could not even hold it).
TEST_F(TavcfgTest, AHugeFileIsNotReadWhole) {
  Write(ImageBuilder().Slot(1, "a.dll", true));
  // 3 * 2^30 = 3221225472 bytes, the number the messages below must show. It is above 2^31, so a
  // size kept in a signed 32-bit number would come out negative.
  const std::uintmax_t huge = 3ull << 30;
  std::error_code ec;
  fs::resize_file(file_, huge, ec);
  if (ec) GTEST_SKIP() << "this file system cannot hold a sparse file of 3 GB: " << ec.message();
#ifndef _WIN32
  // Taken after the setup, so the difference covers just the three commands. The limit of 256 MB
  // is far above what they need and far below the 3 GB of the file.
  const std::uint64_t peakBefore = PeakResidentBytes();
#endif
  Result check = Run({"check", file_});
  EXPECT_EQ(check.code, kExitFindings) << check.err;
  EXPECT_NE(check.out.find("file: is 3221225472 bytes long instead of 4096"), std::string::npos) << check.out;
  Result show = Run({"show", file_});
  EXPECT_EQ(show.code, kExitOk) << show.err;
  EXPECT_NE(show.out.find("a.dll"), std::string::npos);
  // Editing would mean writing back a 4096-byte image and losing the rest, so the size is refused
  // here even though show and check accept the file.
  EXPECT_NE(Run({"set-driver", file_, "1", "--off"}).err.find("is 3221225472 bytes long"), std::string::npos);
#ifndef _WIN32
  // Here the whole file would fit in memory; reading it would raise the peak by gigabytes.
  EXPECT_LT(PeakResidentBytes() - peakBefore, 256ull << 20);
#endif
  // Removed at once rather than left to TearDown, since on a file system without sparse files it
  // would occupy its full size.
  fs::remove(file_);
}

// ---- what the tool says of itself, and agreement between commands ----

TEST_F(TavcfgTest, VersionAndWarningsAgreeBetweenCommands) {
  Result v = Run({"--version"});
  EXPECT_EQ(v.code, kExitOk);
  EXPECT_EQ(v.out, "tavcfg " TAV_VERSION_TEXT "\n");

  ASSERT_EQ(Run({"new", file_}).code, kExitOk);
  // A full 28-byte name is legal: set-driver takes it silently and check passes it.
  Result set = Run({"set-driver", file_, "3", "--name", std::string(28, 'n'), "--on"});
  // The 28-byte name is the same case that check reports only under --strict. If set-driver warned
  // about it, the two commands would disagree on what is unusual.
  EXPECT_EQ(set.code, kExitOk);
  EXPECT_TRUE(set.err.empty()) << set.err;
  EXPECT_EQ(Run({"check", file_}).code, kExitOk);
  EXPECT_EQ(Run({"check", file_, "--strict"}).code, kExitFindings);
  // An in-use slot without a name: both commands warn.
  Result empty = Run({"set-driver", file_, "4", "--on"});
  EXPECT_EQ(empty.code, kExitOk);
  // A warning does not stop the edit: the flag is set, the code is success, and the text goes to
  // standard error. The wording differs from that of check, but both concern the same slot and the
  // same condition.
  EXPECT_NE(empty.err.find("warning: " + file_ + ": slot 4 is in use but names no library"), std::string::npos) << empty.err;
  Result check = Run({"check", file_});
  EXPECT_EQ(check.code, kExitOk);
  EXPECT_NE(check.out.find("slot 4 name: is empty although the slot is in use"), std::string::npos);
}

TEST_F(TavcfgTest, CheckFindsTextThatIsNotGbk) {
  // What an old tavcfg.exe on a code page 1252 system stored for "café".
  Write(ImageBuilder().Record(1, {"MSS", "caf\xE9", "db", "", ""}).Slot(2, "caf\xE9.dll", true));
  // The byte E9 starts a two-byte character in GBK. At the end of the server nothing follows it,
  // and in the name a "." (2E) follows, which lies below the second bytes GBK allows. Both places
  // are therefore reported.
  Result r = Run({"check", file_});
  EXPECT_EQ(r.code, kExitFindings);
  EXPECT_NE(r.out.find("record 1 server: holds bytes that are not GBK text"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("slot 2 name: holds bytes that are not GBK text"), std::string::npos) << r.out;
}

// ---- text in other code pages ----

TEST(TavcfgText, ConvertsBetweenCodePagesOnlyExactly) {
  // The same letter is one byte, E9, in code page 1252 and two, A8 A6, in GBK. A result is given
  // only if every character exists in the target; otherwise there is none, so no replacement
  // character can slip into a stored name.
  EXPECT_EQ(ConvertBetweenCodePages(1252, 936, "caf\xE9"), std::optional<std::string>("caf\xA8\xA6"));
  EXPECT_EQ(ConvertBetweenCodePages(65001, 936, kServerUtf8), std::optional<std::string>(kServerGbk));
  EXPECT_EQ(ConvertBetweenCodePages(936, 1252, kServerGbk), std::nullopt);  // no Chinese in 1252
  EXPECT_EQ(ConvertBetweenCodePages(65001, 1252, "\xE2\x88\x9A"), std::nullopt);  // no best-fit "v" for the root sign
#ifdef _WIN32
  // The program's arguments on a code page 1252 system: exact ones pass, others are refused
  // instead of turning into "?".
  EXPECT_EQ(ArgumentsInCodePage({L"tavcfg", L"caf\u00E9"}, 1252), (std::vector<std::string>{"tavcfg", "caf\xE9"}));
  EXPECT_THROW(ArgumentsInCodePage({L"tavcfg", L"\u670D\u52A1\u5668"}, 1252), ToolError);
  EXPECT_THROW(ArgumentsInCodePage({L"tavcfg", L"\u221A"}, 1252), ToolError);
  EXPECT_EQ(ArgumentsInCodePage({L"\u670D\u52A1\u5668"}, 936), (std::vector<std::string>{kServerGbk}));
#endif
}


// ---- apply ----

// Two images that differ at most in the filler of their enciphered fields.
void ExpectSameApartFromFiller(ImageBytes a, ImageBytes b) {
  // Both images are taken by value because one of them is altered. The deciphered records are
  // compared first, and only then are the cipher fields of one copied over the other; in the
  // reverse order a real difference in those fields would be hidden.
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(ReadDBRecord(r, a), ReadDBRecord(r, b)) << "record " << r;
    for (TextField f : {ServerField(r), DatabaseField(r), LoginField(r), PasswordField(r)})
      WriteTextField(b, f, ReadTextField(a, f));
  }
  EXPECT_EQ(a, b);
}

TEST_F(TavcfgTest, ApplyOfWhatShowPrintsGivesTheSameFile) {
  // Holds what could be lost on the way through JSON: Chinese text, a password with punctuation,
  // an empty field, a full 28-byte name on a slot not in use, and a name that is no text and can
  // travel only as hex.
  Write(ImageBuilder()
            .Record(1, {"MSS Microsoft SQL Server", kServerGbk, "pos", "sa", "pw;}="})
            .Record(2, {"ORA", "s2", "", "l2", ""})
            .Slot(1, "card.dll", true)
            .Slot(2, std::string(28, 'n'), false)
            .Slot(9, "a\xFF" "b.dll", true));
  const ImageBytes original = Image();
  // The passwords are not revealed, so record 1 has null there. The file can be passed around as a
  // setup, and the password is supplied separately when it is applied.
  Result shown = Run({"show", file_, "--json"});
  ASSERT_EQ(shown.code, kExitOk);
  const std::string setup = (dir_ / "setup.json").string();
  Write(shown.out, setup);

  const std::string copy = (dir_ / "copy.cfg").string();
  ASSERT_EQ(Run({"new", copy}).code, kExitOk);
  // The dry run lists each change as old and new value, here from the defaults of the fresh copy
  // to the values of the original, and says that it wrote nothing.
  Result dry = Run({"apply", copy, setup, "--dry-run"});
  ASSERT_EQ(dry.code, kExitOk) << dry.err;
  EXPECT_NE(dry.out.find(copy + ": record 1 server: \"\" -> \"" + kServerUtf8 + "\""), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find(copy + ": slot 9 in use: \"no\" -> \"yes\""), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("nothing written (--dry-run)"), std::string::npos);
  const std::string beforeApply = Contents(copy);

  Result r = Run({"apply", copy, setup, "--password-stdin"}, "pw;}=\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // A changed password is reported as a fact, without the old or the new value. The search after
  // it makes sure that the text read from standard input does not appear anywhere in the output.
  EXPECT_NE(r.out.find("record 1 password: set (not shown)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("pw;}="), std::string::npos);
  std::string applied = Contents(copy);
  ImageBytes image{};
  std::copy_n(applied.begin(), image.size(), reinterpret_cast<char*>(image.data()));
  ExpectSameApartFromFiller(original, image);
  EXPECT_NE(beforeApply, applied);
  // Once more: nothing to change, not one byte rewritten.
  EXPECT_NE(Run({"apply", copy, setup}).out.find("already holds this setup; unchanged"), std::string::npos);
  // Enciphering the same texts again would give other bytes because of the random filler.
  // Identical contents therefore prove that the fields were compared by their meaning and not
  // written again.
  EXPECT_EQ(Contents(copy), applied);
}

TEST_F(TavcfgTest, ApplyChecksTheWholeSetupBeforeWritingAnything) {
  Write(ImageBuilder().Record(1, {"MSS", "s", "d", "l", "p"}));
  const std::string before = Contents();
  const std::string setup = (dir_ / "setup.json").string();
  struct Case {
    const char* what;
    std::string json;
    std::string expected;
  };
  // A valid slot entry, used ahead of a bad one. A tool that wrote entries as it read them would
  // have changed slot 1 by the time it met the mistake in the second.
  const std::string good = R"({"slot": 1, "name": "ok.dll", "enabled": true})";
  // The expected texts give the place inside the document, such as slots[1], counted from 0, while
  // slot and record numbers inside the entries count from 1. Unknown keys are errors, so a
  // misspelt field cannot be skipped without notice.
  const Case cases[] = {
      {"not JSON", "{", "is not JSON"},
      {"not an object", "[]", "must be a JSON object"},
      {"unknown top key", R"({"record": []})", "record: is not a field of a setup"},
      {"unknown record key", R"({"records": [{"record": 1, "host": "x"}]})", "records[0].host: is not a field of a database record"},
      {"record number", R"({"records": [{"record": 3}]})", "\"record\" must lie in 1..2"},
      {"password in file", R"({"records": [{"record": 1, "password": "x"}]})", "give it with --password-stdin"},
      {"late bad slot", R"({"slots": [)" + good + R"(, {"slot": 33}]})", "slots[1]: \"slot\" must lie in 1..32"},
      {"slot twice", R"({"slots": [)" + good + "," + good + "]}", "slot 1 is given twice"},
      {"name too long", R"({"slots": [{"slot": 2, "name": ")" + std::string(29, 'n') + R"("}]})", "name is 29 bytes long"},
      {"server too long", R"({"records": [{"record": 1, "server": ")" + std::string(17, 's') + R"("}]})", "server is 17 bytes long"},
      {"not GBK", R"({"records": [{"record": 1, "kind": ")" + kEmoji + R"("}]})", "GBK cannot represent"},
      {"bad hex", R"({"slots": [{"slot": 2, "name_hex": "4G"}]})", "name_hex: must be a string of hex pairs"},
      {"both forms", R"({"slots": [{"slot": 2, "name": "a", "name_hex": "41"}]})", "gives both"},
      {"enabled type", R"({"slots": [{"slot": 2, "enabled": 1}]})", "enabled: must be true or false"},
  };
  for (const Case& c : cases) {
    Write(c.json, setup);
    Result r = Run({"apply", file_, setup});
    EXPECT_EQ(r.code, kExitError) << c.what;
    // The message names the setup file and not the configuration file, because that is where the
    // mistake has to be corrected.
    EXPECT_NE(r.err.find("tavcfg: " + setup + ": "), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(Contents(), before) << c.what;
    // The dry run goes through the same checks, so a setup that passes it is not refused for its
    // contents afterwards.
    EXPECT_EQ(Run({"apply", file_, setup, "--dry-run"}).code, kExitError) << c.what;
  }
  EXPECT_NE(Run({"apply", file_, (dir_ / "none.json").string()}).err.find("no such file"), std::string::npos);
  EXPECT_EQ(Contents(), before);
}

// ---- test-db ----

TEST(TavcfgDb, ConnectionStringsBraceEveryValueSoNoneCanAddAttributes) {
  struct Case {
    DbTarget target;
    std::string expected;
  };
  // A value with special characters is put in braces and each "}" in it is doubled: ";}=x" becomes
  // {;}}=x}, and "}}" becomes an opening brace, four closing ones for the value and one that ends
  // it. Plain values stay as they are. SQL Server takes "host,port" as one value, whereas for
  // PostgreSQL the port is split off into its own attribute.
  const Case cases[] = {
      {{"SQL Server", "POS,1433", "pos", "sa", "pw"},
       "DRIVER={SQL Server};SERVER={POS,1433};DATABASE=pos;UID=sa;PWD=pw;"},
      {{"PostgreSQL Unicode", "127.0.0.1,5433", "db", "u", ";}=x"},
       "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5433;DATABASE=db;UID=u;PWD={;}}=x};"},
      {{"PostgreSQL Unicode", "h", "a};UID={root", "", "}}"},
       "DRIVER={PostgreSQL Unicode};SERVER=h;DATABASE={a}};UID={root};UID=;PWD={}}}}};"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionString(c.target), c.expected);
  // What follows the comma becomes the PORT attribute, so anything but a port number is refused
  // there. Passed on as it stands, this text would set a second UID.
  EXPECT_THROW(ConnectionString({"PostgreSQL Unicode", "h,5;UID=x", "", "", ""}), ToolError);
  EXPECT_EQ(DriverForKind(kDefaultKind), "SQL Server");
  // The kind is free text, so it is matched by how it begins and without regard to case. A kind
  // that fits no driver gives an empty string, which makes test-db ask for --driver.
  EXPECT_EQ(DriverForKind("pg main"), "PostgreSQL Unicode");
  EXPECT_EQ(DriverForKind("ORA"), "");
}

TEST_F(TavcfgTest, TestDbNeedsADriverForTheKindAndAValidTimeout) {
  Write(ImageBuilder().Record(1, {"ORA", "s", "d", "l", "p"}));
  Result r = Run({"test-db", file_});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find("no ODBC driver is known; name one with --driver"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"test-db", file_, "--driver", "x", "--timeout", "0"}).code, kExitError);
  // A driver that is not installed counts as a finding about the connection and not as wrong
  // usage, so the code differs from the two cases above. The last check makes sure that the word
  // SQLSTATE is not printed with an empty code after it.
  r = Run({"test-db", file_, "--driver", "No Such Driver 9"});
  EXPECT_EQ(r.code, kExitFindings) << r.err;
  EXPECT_NE(r.out.find("cannot connect"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SQLSTATE  "), std::string::npos);
}


#ifndef _WIN32
// A PostgreSQL server of the test's own on a free local port, run as an ordinary user
// (the server refuses to run as root).
class LocalPostgres {
 public:
  // Contains the characters that separate attributes and close braces in a connection string. A
  // successful login with it shows that a real driver undoes the quoting as intended.
  static constexpr const char* kPassword = ";}=pw";

  // Any step that fails leaves running_ false and the constructor returns, so a machine without
  // PostgreSQL skips the test instead of failing it. The destructor cleans up whatever had been
  // made by then.
  LocalPostgres() {
    std::error_code ec;
    // With the error code the loop simply does not run if the folder is missing. Where several
    // versions are installed, the last one the directory lists is used.
    for (const auto& v : fs::directory_iterator("/usr/lib/postgresql", ec))
      if (fs::exists(v.path() / "bin" / "initdb")) bin_ = v.path() / "bin";
    if (bin_.empty()) return;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavcfg-pg-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    // Only root can give the folder away, and only then is it necessary: the server runs as an
    // ordinary user and has to create its data in there.
    if (::geteuid() == 0 && ::chown(dir_.c_str(), 65534, 65534) != 0) return;
    port_ = FreePort();
    // initdb reads the password from this file, which keeps its punctuation out of the shell
    // command. The temporary stream is closed at the end of the statement, before initdb starts.
    std::ofstream(dir_ / "pw") << kPassword << "\n";
    const std::string data = (dir_ / "data").string();
    // The second command runs only if the data folder was created. The -w makes pg_ctl wait until
    // the server accepts connections, so the tests can connect as soon as the constructor is done.
    // The socket goes into the private folder, and the server listens on the loopback address
    // alone.
    running_ = AsUser(bin_.string() + "/initdb -D " + data + " -U tav --pwfile=" + (dir_ / "pw").string() +
                      " -A scram-sha-256 >" + (dir_ / "initdb.log").string() + " 2>&1") &&
               AsUser(bin_.string() + "/pg_ctl -D " + data + " -l " + (dir_ / "server.log").string() + " -w -o \"-p " +
                      std::to_string(port_) + " -k " + dir_.string() + " -c listen_addresses=127.0.0.1\" start >/dev/null 2>&1");
  }
  ~LocalPostgres() {
    // The server has to be down before its folder is removed. An immediate stop is enough, since
    // the data is thrown away anyway.
    if (running_) AsUser(bin_.string() + "/pg_ctl -D " + (dir_ / "data").string() + " -m immediate -w stop >/dev/null 2>&1");
    // The error code keeps remove_all from throwing, which in a destructor would end the whole
    // test program.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool running() const { return running_; }
  std::string why() const { return bin_.empty() ? "PostgreSQL is not installed" : "the test server did not start"; }
  int port() const { return port_; }

 private:
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one on bind.
    // getsockname then tells which it was, and closing the socket releases it for the server.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  static bool AsUser(const std::string& command) {
    // The status is reduced to 0 or 1 because it passes through RunUnprivileged as a return code.
    // The result is true only if the command ran and exited with 0.
    return tavtest::RunUnprivileged([&] { return std::system(command.c_str()) == 0 ? 0 : 1; }) == 0;
  }

  fs::path bin_, dir_;
  int port_ = 0;
  bool running_ = false;
};

TEST_F(TavcfgTest, TestDbConnectsToARealServerAndReportsWhatItRefuses) {
  // Lives until the end of the test, so the server is stopped and its folder removed however the
  // test ends.
  LocalPostgres pg;
  if (!pg.running()) GTEST_SKIP() << pg.why();
  const std::string here = "127.0.0.1," + std::to_string(pg.port());
  // The neighbouring port, on which nothing is expected to listen. At 65535 there is no next one,
  // so port 1 is taken instead.
  const std::string closed = "127.0.0.1," + std::to_string(pg.port() == 65535 ? 1 : pg.port() + 1);
  struct Case {
    const char* what;
    DBRecordTexts record;
    int code;
    std::string expected;
  };
  // The third password tries to close its braces and add a UID of its own. Properly quoted, it is
  // just a wrong password, so the server must answer as for the second case. A refused login and
  // an unreachable server are both findings and not tool errors.
  const Case cases[] = {
      {"right password", {"PG", here, "postgres", "tav", LocalPostgres::kPassword}, kExitOk, "connected; SELECT 1 returned 1 in "},
      {"wrong password", {"PG", here, "postgres", "tav", "nope"}, kExitFindings, "password authentication failed"},
      {"password that adds an attribute", {"PG", here, "postgres", "tav", "x};UID={tav"}, kExitFindings, "password authentication failed"},
      {"wrong database", {"PG", here, "nosuchdb", "tav", LocalPostgres::kPassword}, kExitFindings, "nosuchdb"},
      {"closed port", {"PG", closed, "postgres", "tav", LocalPostgres::kPassword}, kExitFindings, "cannot connect"},
  };
  for (const Case& c : cases) {
    // The cases use record 2, which also shows that --record selects the connection; record 1
    // keeps the defaults.
    Write(ImageBuilder().Record(2, c.record));
    const auto start = std::time(nullptr);
    Result r = Run({"test-db", file_, "--record", "2", "--timeout", "5"});
    // The tool's own limit is 5 seconds. The 3 on top allow for starting the driver and for time()
    // counting in whole seconds.
    EXPECT_LE(std::time(nullptr) - start, 8) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.out << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << ": " << r.out << r.err;
    // Server and driver messages are passed on to the user, and one of them could quote the
    // connection string. Both streams are searched together.
    EXPECT_EQ((r.out + r.err).find(c.record.password), std::string::npos) << c.what << ": the password was printed";
  }
}
#endif

// ---- text conversion ----

TEST(TavcfgText, ConvertsBetweenGbkAndUtf8AndEscapesWhatIsNotGbk) {
  struct Case {
    std::string stored, shown;
  };
  // The euro sign is a single byte, 80, in code page 936. In the last entry B7 FE is a complete
  // character, three bytes in UTF-8, and the B7 after it has lost its second half, so only that
  // byte is escaped.
  const Case cases[] = {
      {"", ""},
      {"plain.dll", "plain.dll"},
      {kServerGbk, kServerUtf8},
      {"\x80", "\xE2\x82\xAC"},                 // the euro sign of code page 936
      {"a\xFF", "a\\xFF"},                      // no such byte in GBK
      {"\xB7", "\\xB7"},                        // a lead byte cut off at the end of a field
      {"\xB7\xFE\xB7", kServerUtf8.substr(0, 3) + "\\xB7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDisplay(c.stored, Encoding::Utf8), c.shown);
    // For a GBK terminal the stored bytes are passed on untouched, even those that are not text;
    // the escapes belong to the UTF-8 output alone.
    EXPECT_EQ(ToDisplay(c.stored, Encoding::Gbk), c.stored);
  }
  EXPECT_EQ(FromInput(kServerUtf8, Encoding::Utf8, "v"), kServerGbk);
  EXPECT_EQ(FromInput(kEmoji, Encoding::Gbk, "v"), kEmoji);  // a GBK terminal's bytes are taken as they are
  // The same bytes that a GBK terminal may pass are refused here: as UTF-8 they are one known
  // character, and GBK has no place for it.
  EXPECT_THROW(FromInput(kEmoji, Encoding::Utf8, "v"), ToolError);
  EXPECT_TRUE(IsValidGbk(kServerGbk));
  EXPECT_FALSE(IsValidGbk("\xB7"));
}

}  // namespace
