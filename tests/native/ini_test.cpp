/*
 * Runs TIniFile against small files in a temporary folder and compares both the values it returns
 * and the exact bytes it leaves behind. The object loads the file at its first lookup, answers
 * later lookups from memory including its own unsaved writes, and puts changes on disk in
 * UpdateFile. A test must therefore write the file before the first lookup and call UpdateFile
 * before comparing bytes. Two rules run through the tables: of repeated sections or keys the first
 * counts, and names ignore ASCII case while the second byte of a GBK character is left alone.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include "unprivileged.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace tav {
namespace {

// A folder of its own for each test, removed afterwards.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place with the name it found.
    char pattern[] = "/tmp/tav-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // mkdtemp makes a folder that its owner alone can enter. The mode is widened next so that the
    // code run without privileges can reach the files in it.
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name = "test.ini") const { return dir_ + "/" + name; }
  void Write(const std::string& bytes, const std::string& name = "test.ini") const {
    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so the bytes can be read back right after the call.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name = "test.ini") const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string dir_;
};

using tavtest::RunUnprivileged;

// ---------------------------------------------------------------------------------------
// Reading what people and the profile functions write

TEST_F(IniTest, ConstructionTouchesNothingAndAMissingFileGivesTheDefaults) {
  TIniFile ini(Path());
  EXPECT_FALSE(files::FileExists(Path()));
  EXPECT_EQ(ini.FileName(), Path());
  // The file is read on first use, not when the object is made.
  Write("[s]\r\nk=v\r\n");
  // This lookup is the first use and finds the file that was written after the object was made.
  // Loading in the constructor would have found nothing.
  EXPECT_TRUE(ini.ValueExists("s", "k"));
  TIniFile missing(Path("none.ini"));
  EXPECT_FALSE(missing.ValueExists("s", "k"));
  EXPECT_EQ(missing.ReadString("s", "k", "dflt"), "dflt");
  EXPECT_FALSE(files::FileExists(Path("none.ini")));
}

TEST_F(IniTest, ListsTheSectionsAndKeysThatReadingFindsAsSpeltInTheFile) {
  Write("top=x\r\n[One]\r\nA=1\r\n; b=2\r\nnot a key\r\nB = 2\r\na=again\r\n[two]\r\nc=3\r\n"
        "[ONE]\r\nd=4\r\n[Empty]\r\n");
  TIniFile ini(Path());
  // Names come in file order and in the spelling of their first appearance. The key above the
  // first header belongs to no section and is not listed.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "two", "Empty"}));
  // The repeated "a" and the second [ONE] are what reading never sees.
  EXPECT_EQ(ini.ReadSection("one"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.ReadSection(" two "), (std::vector<std::string>{"c"}));
  EXPECT_TRUE(ini.ReadSection("Empty").empty());
  EXPECT_TRUE(ini.ReadSection("none").empty());
  ini.WriteString("two", "e", "5");
  // The new key is listed straight after the write, without an UpdateFile in between.
  EXPECT_EQ(ini.ReadSection("two"), (std::vector<std::string>{"c", "e"}));
}

// One file content and one question to it. Where exists is false, value is ignored and the
// caller's default is expected.
struct Lookup {
  const char* what;
  std::string content;
  std::string section, key;
  bool exists;
  std::string value;  // when it exists
};

TEST_F(IniTest, ReadsWhatAPersonWrites) {
  const std::string gbkSection = "\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3";  // 语言设置
  const std::string gbkKey = "\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4";      // 系统语言
  const std::string longValue(100000, 'x');
  // Contents with NUL bytes are built with an explicit length, 12 for the one in this table, since
  // a plain literal would end at the first NUL. A line such as "[t" without its bracket is no
  // header, so the key below it still belongs to [s].
  const Lookup cases[] = {
      {"CR LF", "[s]\r\nk=v\r\n", "s", "k", true, "v"},
      {"LF", "[s]\nk=v\n", "s", "k", true, "v"},
      {"no final line end", "[s]\nk=v", "s", "k", true, "v"},
      {"blank and comment lines", "\n; note\n[s]\n\n;k=x\n  \nk=v\n", "s", "k", true, "v"},
      {"blanks around names and =", "  [ s ]  \n\t k \t=\t v w \t\n", "s", "k", true, "v w"},
      {"names asked with blanks", "[s]\nk=v\n", " s ", " k ", true, "v"},
      {"section case", "[SeCtIoN]\nk=v\n", "section", "k", true, "v"},
      {"key case", "[s]\nKeY.Hint=v\n", "s", "key.hint", true, "v"},
      {"GBK names and value", "[" + gbkSection + "]\r\n" + gbkKey + "=EN\r\n", gbkSection, gbkKey,
       true, "EN"},
      {"GBK value kept", "[s]\nk=\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3\n", "s", "k", true,
       "\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3"},
      // 0x81 0x41 and 0x81 0x61 are two different characters: their second bytes only look
      // like 'A' and 'a'.
      {"GBK trail bytes not folded", "[s]\n\x81\x41=v\n", "s", "\x81\x61", false, ""},
      {"GBK trail bytes not folded in sections", "[\x81\x41]\nk=v\n", "\x81\x61", "k", false, ""},
      {"GBK trail byte asked as written", "[\x81\x41]\n\x81\x41=v\n", "\x81\x41", "\x81\x41", true, "v"},
      {"ASCII after a GBK character still folded", "[\xD3\xEF" "Ab]\n\xCF\xB5Key=v\n", "\xD3\xEF" "aB",
       "\xCF\xB5kEY", true, "v"},
      {"lead byte at the end of a name", "[s\x81]\nk\x81=v\n", "S\x81", "K\x81", true, "v"},
      {"empty value", "[s]\nk=\n", "s", "k", true, ""},
      {"double quotes", "[s]\nk=\" a \"\n", "s", "k", true, " a "},
      {"single quotes", "[s]\nk='b'\n", "s", "k", true, "b"},
      {"unmatched quote kept", "[s]\nk=\"b\n", "s", "k", true, "\"b"},
      {"= in the value", "[s]\nk=a=b\n", "s", "k", true, "a=b"},
      {"; after a value", "[s]\nk=a ;x\n", "s", "k", true, "a ;x"},
      {"first of two keys", "[s]\nk=1\nK=2\n", "s", "k", true, "1"},
      {"first of two sections", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", false, ""},
      {"first of two sections, key in both", "[s]\nk=1\n[S]\nk=2\n", "S", "k", true, "1"},
      {"first of two keys, later in the section", "[s]\na=0\nk=1\nb=0\nK=2\n", "s", "K", true, "1"},
      {"other section", "[s]\nk=v\n[t]\n", "t", "k", false, ""},
      {"key before any section", "k=v\n[s]\n", "s", "k", false, ""},
      {"no sections at all", "k=v\nj=w\n", "", "k", false, ""},
      {"[ without ]", "[s\nk=v\n", "s", "k", false, ""},
      {"[ without ] ends no section", "[s]\n[t\nk=v\n", "s", "k", true, "v"},
      {"line without =", "[s]\nk\n", "s", "k", false, ""},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", true, "v"},
      {"NUL bytes", std::string("[s]\nk=a\0b\n\0\n", 12), "s", "k", true, std::string("a\0b", 3)},
      {"very long line", "[s]\nk=" + longValue + "\n", "s", "k", true, longValue},
      {"lone CR inside", "[s]\nk=a\rb\r\n", "s", "k", true, "a\rb"},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.content);
    // A new object for each case, because one that has already loaded its file would go on
    // answering from the earlier content.
    TIniFile ini(Path());
    EXPECT_EQ(ini.ValueExists(c.section, c.key), c.exists);
    // The default is a text that no case stores, which tells a missing key from one with an empty
    // value.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.exists ? c.value : "<none>");
  }
}

TEST_F(IniTest, FindsItsKeysAmongAMegabyteOfOtherSections) {
  std::string content;
  // Sections are added until the content reaches 1,048,576 bytes. Their keys differ from the
  // wanted one, and the wanted section comes last, so a lookup has to get past all of them.
  for (int i = 0; content.size() < (1u << 20); ++i)
    content += "[other" + std::to_string(i) + "]\r\nkey=" + std::string(40, 'v') + "\r\n";
  content += "[TConfigPropertiesForm]\r\nbtnOk.Caption=OK\r\n";
  Write(content);
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("TConfigPropertiesForm", "btnOk.Caption", ""), "OK");
  ini.WriteString("TConfigPropertiesForm", "btnCancel.Caption", "Cancel");
  ini.UpdateFile();
  // Its section is the last, so the new key lands at the very end and the megabyte before it must
  // come back byte for byte.
  EXPECT_EQ(Read(), content + "btnCancel.Caption=Cancel\r\n");
}

// ---------------------------------------------------------------------------------------
// Writing

struct Rewrite {
  const char* what;
  std::string before;
  std::string section, key, value;
  std::string after;
};

TEST_F(IniTest, RewritingKeepsEveryOtherLineAsItWas) {
  // A changed key loses only what follows its "=": "  Key = old " becomes "  Key =new". A new key
  // goes below the last key of its section, ahead of blank lines and comments that lead to the
  // next one. A new section gets a blank line before it unless the file is empty or already ends
  // in one. Line ends follow the file, and an empty file gets CR LF. Values that reading would
  // strip are put in double quotes.
  const Rewrite cases[] = {
      {"changed key keeps its line and spelling", "; top\r\n[S]\r\n  Key = old \r\nx=1\r\n",
       "s", "key", "new", "; top\r\n[S]\r\n  Key =new\r\nx=1\r\n"},
      {"new key after the last key of its section",
       "[a]\r\nk=1\r\n\r\n; about b\r\n[b]\r\nk=2\r\n", "a", "j", "2",
       "[a]\r\nk=1\r\nj=2\r\n\r\n; about b\r\n[b]\r\nk=2\r\n"},
      {"new key in an empty section", "[a]\n\n[b]\n", "a", "j", "v", "[a]\nj=v\n\n[b]\n"},
      {"new section at the end, LF file", "[a]\nk=1\n", "b", "j", "v", "[a]\nk=1\n\n[b]\nj=v\n"},
      {"new section after a missing line end", "[a]\r\nk=1", "b", "j", "v",
       "[a]\r\nk=1\r\n\r\n[b]\r\nj=v\r\n"},
      {"new key after a missing line end", "[a]\nk=1", "a", "j", "v", "[a]\nk=1\nj=v\n"},
      {"empty file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"file of blank lines", "\n\n", "s", "k", "v", "\n\n[s]\nk=v\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[s]\r\n", "s", "k", "v", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
      {"leading blank quoted", "[s]\n", "s", "TabSheet1.Caption", " x", "[s]\nTabSheet1.Caption=\" x\"\n"},
      {"quoted value quoted again", "[s]\n", "s", "k", "'q'", "[s]\nk=\"'q'\"\n"},
      {"empty value", "[s]\nk=v\n", "s", "k", "", "[s]\nk=\n"},
      {"GBK passes unchanged", "[s]\n", "s", "k", "\xC8\xB7\xB6\xA8(&O)", "[s]\nk=\xC8\xB7\xB6\xA8(&O)\n"},
      {"first of two sections", "[s]\n[S]\n", "s", "k", "v", "[s]\nk=v\n[S]\n"},
      {"key of the first of two sections changed", "[s]\nk=1\n[S]\nk=2\n", "S", "k", "3",
       "[s]\nk=3\n[S]\nk=2\n"},
      {"first of two keys changed", "[s]\nk=1\nK=2\n", "s", "K", "3", "[s]\nk=3\nK=2\n"},
      {"key asked in other case changed", "[Sec]\nKey=1\n", "sEC", "kEY", "2", "[Sec]\nKey=2\n"},
      {"GBK key with a letter-like trail byte is a new key", "[s]\n\x81\x41=v\n", "s", "\x81\x61",
       "w", "[s]\n\x81\x41=v\n\x81\x61=w\n"},
      {"GBK section with a letter-like trail byte is a new section", "[\x81\x41]\nk=v\n", "\x81\x61",
       "k", "w", "[\x81\x41]\nk=v\n\n[\x81\x61]\nk=w\n"},
      {"in a file without sections", "junk\n", "s", "k", "v", "junk\n\n[s]\nk=v\n"},
  };
  for (const Rewrite& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.before);
    TIniFile ini(Path());
    ini.WriteString(c.section, c.key, c.value);
    // The value is checked three times: from memory before the update, as bytes in the file, and
    // through a second object that reads the file afresh.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.value);
    ini.UpdateFile();
    EXPECT_EQ(Read(), c.after);
    EXPECT_EQ(TIniFile(Path()).ReadString(c.section, c.key, "<none>"), c.value);
  }
}

// A run of writes on one object, each followed by every lookup made so far: new keys and
// sections must be found at once, by any case, and still after UpdateFile, and changing one
// key must leave every other key where it was.
TEST_F(IniTest, EveryWriteIsFoundByTheLookupsThatFollowIt) {
  struct Step {
    std::string section, key, value;
    bool update;  // UpdateFile after the write
  };
  // Names change case between steps on purpose: "A"/"J" must hit the key made as "a"/"j" and not
  // add another. Writes after an UpdateFile show that the object stays usable and still finds its
  // lines.
  const Step steps[] = {
      {"a", "j", "2", false},  // new key, before the comment that ends the section
      {"A", "J", "3", false},  // the new key again, in other case
      {"a", "k", "4", false},  // the key that was there before it
      {"c", "x", "5", false},  // new section
      {"C", "y", "6", true},   // new key in the new section
      {"c", "X", "7", false},
      {"b", "z", "8", false},  // the section that got a blank line before the new one
      {"a", "m", "9", true},
      {"b", "Z", "10", false},
  };
  Write("[a]\r\nk=1\r\n; tail\r\n[b]\r\n");
  TIniFile ini(Path());
  std::vector<std::pair<std::string, std::string>> written;  // folded section/key, value
  // tolower is defined for unsigned char values, so a plain char that may be negative is converted
  // first. The names used here are ASCII, which makes folding byte by byte sufficient.
  auto fold = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto expectAll = [&](TIniFile& file, const std::string& when) {
    for (const auto& [name, value] : written) {
      // The combined name is split at its first slash, which works because no section or key in
      // the steps contains one.
      const std::size_t slash = name.find('/');
      EXPECT_EQ(file.ReadString(name.substr(0, slash), name.substr(slash + 1), "<none>"), value)
          << name << " " << when;
    }
  };
  for (const Step& step : steps) {
    ini.WriteString(step.section, step.key, step.value);
    const std::string name = fold(step.section) + "/" + fold(step.key);
    // A repeated write replaces the expected value, so the list holds the latest value for each
    // name.
    auto same = std::find_if(written.begin(), written.end(), [&](auto& w) { return w.first == name; });
    if (same != written.end())
      same->second = step.value;
    else
      written.emplace_back(name, step.value);
    if (step.update) ini.UpdateFile();
    expectAll(ini, "after writing " + name);
  }
  // Two names that were never written: k exists in [a] but not in [b], and there is no section d.
  // Their expected value equals the default, so finding anything for them is an error.
  written.emplace_back("b/k", "<none>");
  written.emplace_back("d/k", "<none>");
  expectAll(ini, "at the end");
  ini.UpdateFile();
  // j and m follow k and stay above the "; tail" comment, and [c] comes last after a blank line.
  // Repeated writes have changed lines in place: k, j, z and x appear once each.
  EXPECT_EQ(Read(), "[a]\r\nk=4\r\nj=3\r\nm=9\r\n; tail\r\n[b]\r\nz=10\r\n\r\n[c]\r\nx=7\r\ny=6\r\n");
  TIniFile reread(Path());
  expectAll(reread, "read again");
}

TEST_F(IniTest, EveryValueWithoutALineBreakReadsBackAsWritten) {
  // "a\\nb" holds a backslash and an n, not a line break, and must come back unchanged. Blanks at
  // the ends and matching quotes are the hard cases, for reading takes both off: a single blank
  // written bare would come back as an empty value.
  const std::string values[] = {"", " ", "  lead", "trail\t", "\"", "\"\"", "'x'", "\"x'",
                                "a\\nb", "x=y", ";c", "[s]", std::string("n\0l", 3)};
  // The file has to exist beforehand, since UpdateFile does not create it.
  Write("");
  {
    TIniFile ini(Path());
    for (std::size_t i = 0; i < std::size(values); ++i)
      ini.WriteString("s", "k" + std::to_string(i), values[i]);
    ini.UpdateFile();
  }
  TIniFile ini(Path());
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(ini.ReadString("s", "k" + std::to_string(i), "<none>"), values[i]) << i;
}

TEST_F(IniTest, RefusesWhatAnIniFileCannotHold) {
  Write("[s]\n");
  TIniFile ini(Path());
  // Each of these would be read back as something else or not at all: "a=b" as key a with a value
  // starting with b, ";k" as a comment, "[k" as the start of a header, and a line break would cut
  // the name in two. The section may not be empty either.
  const std::pair<std::string, std::string> names[] = {
      {"s", ""}, {"", "k"}, {"s", "a=b"}, {"s", ";k"}, {"s", "[k"}, {"s", "a\nb"}, {"s\nt", "k"}};
  for (const auto& [section, key] : names)
    EXPECT_THROW(ini.WriteString(section, key, "v"), IniError) << section << "/" << key;
  for (const char* value : {"a\r\nb", "a\rb", "a\nb", "end\n"})
    EXPECT_THROW(ini.WriteString("s", "k", value), IniError) << value;
  // A refused write must leave no trace in memory: there is nothing to save, and the file keeps
  // its single line.
  ini.UpdateFile();
  EXPECT_EQ(Read(), "[s]\n");
}

TEST_F(IniTest, UpdateWritesOnlyChangesAndNeverCreatesTheFile) {
  Write("[s]\nk=v\n");
  TIniFile ini(Path());
  EXPECT_TRUE(ini.ValueExists("s", "k"));
  // The lookup above has already loaded the old content, so a save at this point without any
  // change of its own would overwrite what was written elsewhere.
  Write("[s]\nk=changed elsewhere\n");
  ini.UpdateFile();  // nothing to write
  EXPECT_EQ(Read(), "[s]\nk=changed elsewhere\n");

  TIniFile missing(Path("none.ini"));
  // Writing to a missing file succeeds in memory; the failure comes with UpdateFile.
  missing.WriteString("s", "k", "v");
  EXPECT_THROW(missing.UpdateFile(), files::FileError);
  EXPECT_FALSE(files::FileExists(Path("none.ini")));
}

TEST_F(IniTest, AReadOnlyFileFailsOnUpdateAndKeepsItsContent) {
  Write("[s]\nk=v\n");
  ::chmod(Path().c_str(), 0444);
  // Root is not held back by the file mode, so the body has to run without privileges. It reports
  // by number: 0 for the expected failure, 1 when the file could not be read properly, 2 when the
  // update went through.
  const int code = RunUnprivileged([&] {
    TIniFile ini(Path());
    if (ini.ReadString("s", "k", "") != "v") return 1;
    ini.WriteString("s", "j", "w");
    try {
      ini.UpdateFile();
    } catch (const files::FileError&) {
      return 0;
    }
    return 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(), "[s]\nk=v\n");
}

TEST_F(IniTest, AFileThatCannotBeReadGivesDefaultsAndIsNeverWritten) {
  Write("[s]\nk=v\n");
  ::chmod(Path().c_str(), 0200);  // write only
  // An unreadable file answers lookups with the default, just like a missing one, but differs on
  // writing: WriteString already throws. Accepting the change would mean saving a file whose
  // existing lines were never seen.
  const int code = RunUnprivileged([&] {
    TIniFile ini(Path());
    if (ini.ValueExists("s", "k") || ini.ReadString("s", "k", "d") != "d") return 1;
    try {
      ini.WriteString("s", "j", "w");
    } catch (const IniError&) {
      ini.UpdateFile();  // nothing was changed: writes nothing
      return 0;
    }
    return 2;
  });
  EXPECT_EQ(code, 0);
  ::chmod(Path().c_str(), 0644);
  // The mode is restored before this line because the helper could not open a write-only file
  // unless the test runs as root.
  EXPECT_EQ(Read(), "[s]\nk=v\n");
}

}  // namespace
}  // namespace tav
