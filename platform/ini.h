// An INI file object: section lines "[name]" followed by "key=value" lines, 8-bit text in the
// system code page, passed through unchanged (GBK stays GBK).
//
// Reading, written for files that people edit by hand and that the Windows profile
// functions write:
//  - lines end with LF or CR LF; a UTF-8 byte-order mark at the start is skipped;
//  - blank lines, lines starting with ';' and lines that are neither a section header nor
//    hold a '=' are ignored; so is a '[' line without a closing ']', and every key line
//    before the first section;
//  - names and values are trimmed of blanks; a value enclosed in one pair of matching quotes
//    ("..." or '...') loses them;
//  - section and key names match without regard to ASCII case (the trail bytes of GBK
//    characters are compared exactly); where a section or a key appears twice, the first
//    one counts.
// Writing:
//  - the file is read once, on first use (constructing the object touches nothing); changes
//    are kept in memory until UpdateFile writes the whole file;
//  - every line not written to stays exactly as it was, line ends included; a changed key
//    keeps its line and its spelling, a new key goes after the last key of its section, a
//    new section at the end of the file;
//  - a value with blanks at either end, or one that is itself enclosed in matching quotes, is
//    written in double quotes, so that it reads back unchanged here and through the profile
//    functions;
//  - a value or name holding a line break cannot be stored and is refused with an IniError,
//    as are empty names and keys that would read as a comment, a section or a split value;
//  - UpdateFile replaces the existing file the crash-safe way of files::ReplaceFileAtomically
//    (a new file moved over it, its protection kept) and never creates one; it fails (with
//    files::FileError) when the file is missing or cannot be written, and a file that exists
//    but could not be read is never written at all (IniError), so that it cannot lose its
//    content. Reading such a file gives the defaults.
#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tav {

struct IniError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  bool ValueExists(const std::string& section, const std::string& key);
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Writes the changes made since the last UpdateFile; does nothing when there are none.
  void UpdateFile();
  // The sections, and the keys of one section, that reading finds, in file order and spelt
  // as in the file: where a name appears twice, only the first, which is the one that counts.
  std::vector<std::string> ReadSections();
  std::vector<std::string> ReadSection(const std::string& section);

  struct Line {
    enum class Kind { Other, Section, Key };
    std::string text;  // as in the file, without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
    Kind kind = Kind::Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // the value as read
    std::size_t equals = 0;  // position of '=' in text, for keys
  };
  struct Section {
    std::vector<Line> lines;  // the header first, except for the lines before any section
    // The first line of each folded key name, made when the section is first looked up (a
    // language file holds many sections a dialog never asks for). New keys are inserted right
    // after the last key, so no key line ever moves and the positions stay valid.
    bool keysIndexed = false;
    std::unordered_map<std::string, std::size_t> keys;
    std::size_t lastKey = 0;  // the last key line, or the header when there is none
  };

 private:
  void EnsureLoaded();
  Section* FindSection(const std::string& section);
  Line* FindKey(const std::string& section, const std::string& key);

  std::string fileName_;
  bool loaded_ = false;
  bool readable_ = true;
  bool dirty_ = false;
  std::string bom_;
  std::string lineEnd_;  // for new lines
  std::vector<Section> sections_;  // sections_[0]: the lines before the first section
  // The first section of each folded name, by its place in sections_ (new sections are only
  // appended, so the places stay valid). A language file can hold thousands of sections that
  // a dialog never asks for; the lookups must not depend on them.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
};

}  // namespace tav
