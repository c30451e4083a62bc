#include "platform/ini.h"

#include <utility>

#include "platform/files.h"
#include "platform/system.h"

namespace tav {

namespace {

using Line = TIniFile::Line;
using Section = TIniFile::Section;

// The blanks the profile functions trim; CR belongs here so that a stray CR before a line
// end does no harm.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The form under which names are indexed: two names match exactly when their folded forms are
// equal. A lead byte starts a two-byte character whose trail byte is copied as it is, since
// it may look like an ASCII letter; folding it would make two different characters match.
std::string Fold(const std::string& name) {
  std::string folded = name;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (os::IsLeadByte(static_cast<unsigned char>(folded[i])))
      ++i;
    else
      folded[i] = AsciiLower(folded[i]);
  }
  return folded;
}

std::string Unquote(std::string value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Quotes exactly the values that reading would otherwise change.
std::string Encode(const std::string& value) {
  if (value.empty()) return value;
  const bool blankEnds = IsBlank(value.front()) || IsBlank(value.back());
  const bool quotedAlready =
      value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
  return blankEnds || quotedAlready ? '"' + value + '"' : value;
}

void Classify(Line& line) {
  const std::string t = Trim(line.text);
  line.kind = Line::Kind::Other;
  if (t.empty() || t[0] == ';') return;
  if (t[0] == '[') {
    const std::size_t close = t.rfind(']');
    if (close == std::string::npos || close == 0) return;
    line.kind = Line::Kind::Section;
    line.name = Trim(t.substr(1, close - 1));
    return;
  }
  const std::size_t eq = line.text.find('=');
  if (eq == std::string::npos) return;
  std::string key = Trim(line.text.substr(0, eq));
  if (key.empty()) return;
  line.kind = Line::Kind::Key;
  line.name = std::move(key);
  line.value = Unquote(Trim(line.text.substr(eq + 1)));
  line.equals = eq;
}

std::vector<Section> Parse(const std::string& content, std::size_t from) {
  std::vector<Section> sections(1);
  std::size_t pos = from;
  while (pos < content.size()) {
    Line line;
    std::size_t lf = content.find('\n', pos);
    if (lf == std::string::npos) {
      line.text = content.substr(pos);
      pos = content.size();
    } else {
      std::size_t textEnd = lf;
      if (textEnd > pos && content[textEnd - 1] == '\r') --textEnd;
      line.text = content.substr(pos, textEnd - pos);
      line.end = content.substr(textEnd, lf + 1 - textEnd);
      pos = lf + 1;
    }
    Classify(line);
    if (line.kind == Line::Kind::Section) sections.emplace_back();
    sections.back().lines.push_back(std::move(line));
  }
  return sections;
}

// New lines follow the file's own line ends; a new file gets the Windows ones.
std::string LineEndOf(const std::vector<Section>& sections) {
  for (const Section& s : sections)
    for (const Line& l : s.lines)
      if (!l.end.empty()) return l.end;
  return "\r\n";
}

// Indexes the keys of one section, the first of each name; the preamble's keys belong to no
// section and are never indexed.
void IndexKeys(Section& section) {
  if (section.keysIndexed) return;
  section.keysIndexed = true;
  for (std::size_t i = 1; i < section.lines.size(); ++i) {
    const Line& line = section.lines[i];
    if (line.kind != Line::Kind::Key) continue;
    section.keys.emplace(Fold(line.name), i);
    section.lastKey = i;
  }
}

void CheckName(const std::string& name, const char* what) {
  if (name.empty()) throw IniError(std::string("empty ") + what + " name");
  if (name.find_first_of("\r\n") != std::string::npos)
    throw IniError(std::string(what) + " name holds a line break");
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

void TIniFile::EnsureLoaded() {
  if (loaded_) return;
  std::string content;
  if (files::FileExists(fileName_)) {
    try {
      content = files::ReadWholeFile(fileName_);
    } catch (const files::FileError&) {
      readable_ = false;
      content.clear();
    }
  }
  std::size_t from = 0;
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bom_ = content.substr(0, 3);
    from = 3;
  }
  sections_ = Parse(content, from);
  // Lines added later only copy line ends already there or this one, so it stays the first.
  lineEnd_ = LineEndOf(sections_);
  for (std::size_t i = 1; i < sections_.size(); ++i)
    sectionIndex_.emplace(Fold(sections_[i].lines.front().name), i);  // the first one counts
  loaded_ = true;
}

Section* TIniFile::FindSection(const std::string& section) {
  const auto found = sectionIndex_.find(Fold(section));
  if (found == sectionIndex_.end()) return nullptr;
  Section& s = sections_[found->second];
  IndexKeys(s);
  return &s;
}

Line* TIniFile::FindKey(const std::string& section, const std::string& key) {
  Section* s = FindSection(Trim(section));
  if (!s) return nullptr;
  const auto found = s->keys.find(Fold(Trim(key)));
  return found == s->keys.end() ? nullptr : &s->lines[found->second];
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) {
  EnsureLoaded();
  return FindKey(section, key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
  EnsureLoaded();
  const Line* line = FindKey(section, key);
  return line ? line->value : defaultValue;
}

std::vector<std::string> TIniFile::ReadSections() {
  EnsureLoaded();
  std::vector<std::string> names;
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    const std::string& name = sections_[i].lines.front().name;
    if (sectionIndex_.at(Fold(name)) == i) names.push_back(name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) {
  EnsureLoaded();
  std::vector<std::string> keys;
  const Section* s = FindSection(Trim(section));
  if (!s) return keys;
  for (std::size_t i = 1; i < s->lines.size(); ++i) {
    const Line& line = s->lines[i];
    if (line.kind == Line::Kind::Key && s->keys.at(Fold(line.name)) == i) keys.push_back(line.name);
  }
  return keys;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const std::string s = Trim(section), k = Trim(key);
  CheckName(s, "section");
  CheckName(k, "key");
  if (k.find('=') != std::string::npos || k[0] == ';' || k[0] == '[')
    throw IniError("key '" + k + "' cannot be stored in an INI file");
  if (value.find_first_of("\r\n") != std::string::npos)
    throw IniError("the value of key '" + k + "' holds a line break");
  EnsureLoaded();
  if (!readable_)
    throw IniError("'" + fileName_ + "' could not be read and is therefore not changed");

  const std::string& end = lineEnd_;
  const std::string encoded = Encode(value);

  if (Line* line = FindKey(s, k)) {
    line->text = line->text.substr(0, line->equals + 1) + encoded;
    line->value = value;
    dirty_ = true;
    return;
  }

  Line newLine;
  newLine.text = k + "=" + encoded;
  newLine.end = end;
  Classify(newLine);

  if (Section* target = FindSection(s)) {
    const std::size_t after = target->lastKey;
    Line& previous = target->lines[after];
    if (previous.end.empty()) previous.end = end;
    target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                         std::move(newLine));
    target->lastKey = after + 1;
    target->keys.emplace(Fold(k), after + 1);
    dirty_ = true;
    return;
  }

  // A new section at the end, after a blank line so that a person can tell the sections
  // apart. Only the preamble can be without lines, and it is the first, so the last line of
  // the file lies in the last section.
  if (!sections_.back().lines.empty()) {
    Line& last = sections_.back().lines.back();
    if (last.end.empty()) last.end = end;
    if (!Trim(last.text).empty()) {
      Line blank;
      blank.end = end;
      sections_.back().lines.push_back(std::move(blank));
    }
  }
  Section added;
  Line header;
  header.text = "[" + s + "]";
  header.end = end;
  Classify(header);
  added.lines.push_back(std::move(header));
  added.lines.push_back(std::move(newLine));
  added.keysIndexed = true;
  added.keys.emplace(Fold(k), 1);
  added.lastKey = 1;
  sectionIndex_.emplace(Fold(s), sections_.size());
  sections_.push_back(std::move(added));
  dirty_ = true;
}

void TIniFile::UpdateFile() {
  if (!dirty_) return;
  std::string content = bom_;
  for (const Section& sec : sections_)
    for (const Line& line : sec.lines) {
      content += line.text;
      content += line.end;
    }
  // A new file moved over the old one: a process killed while recording leaves the
  // translator's file as it was before or after this change, never cut.
  files::ReplaceExistingFileAtomically(fileName_, content.data(), content.size());
  dirty_ = false;
}

}  // namespace tav
