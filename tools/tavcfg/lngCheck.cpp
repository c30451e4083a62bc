/*
 * Checks a language file or a user settings file from two sides: its raw bytes, for the mark and
 * line ends, and the INI layer's view of it, for sections, keys and values. CheckLanguageText
 * refuses what is no language text, then hands one list of findings from check to check, so the
 * report follows the order of the checks. A user settings file gets the byte and encoding checks
 * and the language key's; a language file is instead compared with the keys the dialog records,
 * and its captions are measured against the dialog's layout. RunLngCheck prints the list and turns
 * it into the exit code.
 */
#include "tools/tavcfg/lngCheck.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

#include "forms/frmConfigProperties.h"
#include "platform/ini.h"
#include "tools/tavcfg/configFile.h"
#include "tools/tavcfg/lngTemplate.h"
#include "tools/tavcfg/textCodec.h"
#include "tools/tavcfg/textMeter.h"
#include "translate/unitTranslate.h"

namespace tav::tool {

namespace {

// The user settings file's language key, as the library looks it up (GBK) and as an editor
// that saves UTF-8 writes it.
constexpr const char* kSettingsSection = "语言设置";
constexpr const char* kSettingsKey = "系统语言";
// Spelled as bytes, so that these stay UTF-8 whatever encoding the literals above are compiled in.
constexpr std::string_view kSettingsSectionUtf8 = "\xE8\xAF\xAD\xE8\xA8\x80\xE8\xAE\xBE\xE7\xBD\xAE";
constexpr std::string_view kSettingsKeyUtf8 = "\xE7\xB3\xBB\xE7\xBB\x9F\xE8\xAF\xAD\xE8\xA8\x80";

constexpr const char* kSaveInCodePage = "save it in the ANSI code page (GBK)";

std::string Key(const std::string& section, const std::string& key) { return "[" + section + "] " + key; }

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- Encoding and line ends, from the bytes ----

void CheckByteOrderMark(const std::string& bytes, std::vector<LngFinding>& out) {
  if (StartsWith(bytes, kUtf8ByteOrderMark))
    out.push_back({LngFault::ByteOrderMark, "line 1",
                   "starts with a UTF-8 byte-order mark, so editors keep saving it as UTF-8, but the library reads the "
                   "ANSI code page: " + std::string(kSaveInCodePage) + ", without the mark"});
}

void CheckLineEnds(const std::string& bytes, std::vector<LngFinding>& out) {
  enum End { None, CrLf, Lf, Cr };
  int ends[4] = {};
  int line = 1, firstOther = 0;
  End first = None;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    End end = None;
    // CR LF is tried before CR alone, and its LF is stepped over; otherwise one CR LF would count
    // as two line ends and put the line numbers out.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      end = CrLf, ++i;
    else if (bytes[i] == '\r')
      end = Cr;
    else if (bytes[i] == '\n')
      end = Lf;
    if (end == None) continue;
    ++ends[end];
    if (first == None) first = end;
    // Lines count from 1, so 0 can stand for "no other kind seen".
    if (end != first && firstOther == 0) firstOther = line;
    ++line;
  }
  const int crlf = ends[CrLf], lf = ends[Lf], cr = ends[Cr];
  const std::string counts = std::to_string(crlf) + " lines end in CR LF, " + std::to_string(lf) + " in LF and " +
                             std::to_string(cr) + " in CR alone";
  // Past this test all line ends are of one kind, so a single CR in the counts means that the file
  // has no other line end.
  if (firstOther != 0)
    out.push_back({LngFault::LineEnds, "line " + std::to_string(firstOther),
                   "the file mixes line ends (" + counts + "); save it with one kind, CR LF or LF"});
  else if (cr > 0)
    out.push_back({LngFault::LineEnds, "line 1",
                   "ends its lines in CR alone, which the library does not take for line ends, so it reads the file as "
                   "one line; save it with CR LF or LF"});
}

// A value is taken for UTF-8 when it is UTF-8 text and either the whole file is too or the
// value is no GBK; a short GBK text can be well-formed UTF-8 by chance, a file hardly.
void CheckValueEncodings(TIniFile& ini, bool utf8File, std::vector<LngFinding>& out) {
  for (const std::string& section : ini.ReadSections()) {
    for (const std::string& key : ini.ReadSection(section)) {
      const std::string value = ini.ReadString(section, key, "");
      const bool gbk = IsValidGbk(value);
      // UTF-8 is tested first, so a value gets one finding at most, and one that is UTF-8 but no
      // GBK is named as UTF-8. A value that is well-formed in both is reported when the whole file
      // is UTF-8 and passed over otherwise.
      if (IsUtf8Text(value) && (utf8File || !gbk))
        out.push_back({LngFault::Utf8Text, Key(section, key),
                       "the value is UTF-8 text, which the dialog shows as wrong characters: " +
                           std::string(kSaveInCodePage)});
      else if (!gbk)
        out.push_back({LngFault::NotInCodePage, Key(section, key),
                       "the value holds bytes that are no text in the ANSI code page (GBK): " + ToDisplay(value, Encoding::Gbk) +
                           "; retype it and " + kSaveInCodePage});
    }
  }
}

// ---- The dialog's keys ----

// What the dialog records into an empty file. The dialog is the same for the life of the
// process, and recording it writes the file once per key, so it is done once.
const std::string& DialogTemplate() {
  // The first call creates the dialog and frees the process's translator before and after. If it
  // throws, the static stays unset and the next call tries again.
  static const std::string recorded = RecordDialogTexts("");
  return recorded;
}

// The keys the dialog looks up, in a file of their own so that the INI layer's own matching
// decides what is the same key.
class DialogKeys {
 public:
  DialogKeys() : ini_(scratch_.Put(kLanguageFileName, DialogTemplate())) {}
  TIniFile& ini() { return ini_; }
  // The form's own section, which holds every component of the dialog.
  std::string FormSection() { return ini_.ReadSections().front(); }

 private:
  // Must stay declared before ini_: the constructor writes the file here before ini_ opens it, and
  // destruction runs the other way, so ini_ is gone before the folder is removed.
  ScratchFolder scratch_;
  TIniFile ini_;
};

// Runs both ways: first the dialog's keys that the file lacks, then the file's keys that the
// dialog lacks. A misspelt key therefore gives two findings, the right name as missing and the
// wrong one as unused.
void CheckKeys(TIniFile& file, DialogKeys& dialog, std::vector<LngFinding>& out) {
  for (const std::string& section : dialog.ini().ReadSections())
    for (const std::string& key : dialog.ini().ReadSection(section))
      if (!file.ValueExists(section, key))
        out.push_back({LngFault::MissingKey, Key(section, key),
                       "missing: the dialog shows its own (Chinese) text and records it into the file the next time "
                       "it opens; add it (tavcfg lng-template adds every missing key)"});
  for (const std::string& section : file.ReadSections()) {
    if (dialog.ini().ReadSection(section).empty()) {
      out.push_back({LngFault::UnusedSection, "[" + section + "]",
                     "no form of the library has this section, so none of its keys is used (misspelt? the settings "
                     "dialog's is [" + dialog.FormSection() + "])"});
      // One finding stands for the whole section; without this its keys would all be reported
      // again one by one.
      continue;
    }
    for (const std::string& key : file.ReadSection(section))
      if (!dialog.ini().ValueExists(section, key))
        out.push_back({LngFault::UnusedKey, Key(section, key), "no component of the dialog uses this key (misspelt?)"});
  }
}

// ---- Captions against the layout ----

struct Box {
  int left, top, width, height;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  // The comparisons are strict, so boxes that merely touch do not overlap: one from 0 to 10 and
  // one starting at 10 are neighbours.
  bool Overlaps(const Box& o) const {
    return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
  }
};

// Text is measured in the meter's pixels, so the layout's bounds must go through the same meter
// before the two are compared.
Box Scaled(const TextMeter& meter, const ComponentBounds& b) {
  return {meter.Scaled(b.left), meter.Scaled(b.top), meter.Scaled(b.width), meter.Scaled(b.height)};
}

// Image lists and open dialogs are not drawn on the form, and a tab sheet is a page, not a
// neighbour, so a label cannot run into them.
bool IsPlaced(const ComponentSpec& c) {
  return c.kind != ComponentKind::ImageList && c.kind != ComponentKind::OpenDialog && c.kind != ComponentKind::TabSheet;
}

// The caption as drawn: "&x" shows x underlined, "&&" one "&"; one entry a line.
std::vector<std::string> ShownLines(const std::string& caption) {
  // Starts with one empty line, so an empty caption counts as one line and lines.back() is valid
  // throughout.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Goes by bytes, which GBK allows: its second bytes start at 0x40, above CR, LF and "&". A CR
    // or LF on its own stays in the line's text.
    if (caption.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else if (caption[i] == '&') {
      // The second "&" of a pair is added and stepped over; a single one is dropped, also at the
      // end. "A&&B(&C)" becomes "A&B(C)".
      if (i + 1 < caption.size() && caption[i + 1] == '&') lines.back() += caption[++i];
    } else {
      lines.back() += caption[i];
    }
  }
  return lines;
}

int WidestLine(const TextMeter& meter, const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, meter.Width(line));
  return widest;
}

// A check box or button keeps its size: the text must fit the room it leaves, in width and
// in lines.
std::string FixedRoomProblem(const TextMeter& meter, const std::vector<std::string>& lines, int room, int height,
                             const char* control) {
  const int width = WidestLine(meter, lines);
  // Whole lines only: a height of 30 with lines of 13 gives 2. A control lower than one line still
  // counts as holding one, so a one-line caption is not reported for its height.
  const int fitLines = std::max(1, height / meter.LineHeight());
  // Built to follow the quoted caption that CheckCaptions puts in front, hence the start with "is"
  // or "has"; when both faults apply, the second is joined on with "; it has".
  std::string problem;
  if (width > room)
    problem = "is " + std::to_string(width) + " pixels wide, but the " + control + " leaves " + std::to_string(room) +
              " for it, so the dialog cuts it";
  if (static_cast<int>(lines.size()) > fitLines)
    problem += (problem.empty() ? "has " : "; it has ") + std::to_string(lines.size()) + " lines, but the " + control +
               " has room for " + std::to_string(fitLines);
  return problem;
}

// A label grows to its text, to the right and downwards, over whatever lies there.
std::string LabelProblem(const TextMeter& meter, const ComponentSpec& label, const std::vector<std::string>& lines) {
  const Box at = Scaled(meter, label.bounds);
  // The layout gives the position alone; the size comes from the text, since the label's designed
  // width and height do not hold it back.
  const Box grown{at.left, at.top, WidestLine(meter, lines), static_cast<int>(lines.size()) * meter.LineHeight()};
  const std::string size = "is " + std::to_string(grown.width) + " by " + std::to_string(grown.height) + " pixels, ";
  for (const ComponentSpec& other : kConfigPropertiesComponents) {
    // Compares addresses, so label must be a reference into this same table; a copy would be found
    // to run into itself. Components with another parent are skipped because positions count from
    // the parent's corner.
    if (&other == &label || !IsPlaced(other) || std::string_view(other.parent) != label.parent) continue;
    if (grown.Overlaps(Scaled(meter, other.bounds))) return size + "so the label runs into " + other.name;
  }
  for (const ComponentSpec& parent : kConfigPropertiesComponents) {
    if (std::string_view(parent.name) != label.parent) continue;
    const Box area = Scaled(meter, parent.bounds);
    // Label positions start at the parent's corner, so the parent's size is the limit and its own
    // position plays no part: a label at 200 that is 150 wide ends at 350 and runs past a parent
    // 320 wide.
    if (grown.right() > area.width || grown.bottom() > area.height)
      return size + "so the label runs past the edge of " + parent.name;
  }
  return "";
}

std::string CaptionProblem(const TextMeter& meter, const ComponentSpec& c, const std::string& caption) {
  const std::vector<std::string> lines = ShownLines(caption);
  const Box box = Scaled(meter, c.bounds);
  // A button loses its frame on both sides and, with a glyph, the picture and its gap: one 100
  // pixels wide leaves 100 - 4 - 20 = 76 for the text.
  constexpr int kButtonFrame = 2, kGlyphWidth = 16, kGlyphGap = 4;
  switch (c.kind) {
    case ComponentKind::CheckBox:
      return FixedRoomProblem(meter, lines, box.width - meter.CheckBoxIndent(), box.height, "check box");
    case ComponentKind::BitBtn: {
      const int glyph = c.glyph != kGlyphNone ? kGlyphWidth + kGlyphGap : 0;
      return FixedRoomProblem(meter, lines, box.width - 2 * kButtonFrame - glyph, box.height - 2 * kButtonFrame,
                              "button");
    }
    case ComponentKind::Label: return LabelProblem(meter, c, lines);
    default: return "";
  }
}

void CheckCaptions(TIniFile& file, const std::string& section, const TextMeter& meter, std::vector<LngFinding>& out) {
  for (const ComponentSpec& c : kConfigPropertiesComponents) {
    const std::string key = std::string(c.name) + ".Caption";
    // An absent caption is left to CheckKeys; there is no text here to measure.
    if (!file.ValueExists(section, key)) continue;
    const std::string value = file.ReadString(section, key, "");
    if (!IsValidGbk(value)) continue;  // reported as such; its width would mean nothing
    // Measured unescaped, as ShownLines needs real line breaks, but quoted in the finding as the
    // file holds it, so that it can be searched for.
    const std::string problem = CaptionProblem(meter, c, TTranslator::Unescape(value));
    if (!problem.empty()) out.push_back({LngFault::DoesNotFit, Key(section, key), Quoted(value) + " " + problem});
  }
}

// ---- The user settings file ----

bool IsUserSettingsFile(const std::string& path, TIniFile& ini) {
  std::string name = std::filesystem::path(path).filename().string();
  // The cast to unsigned char matters: GBK bytes above 0x7F may be negative as char, which tolower
  // does not accept.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == kUserSettingsFileName) return true;
  for (const std::string& section : ini.ReadSections())
    if (section == kSettingsSection || section == kSettingsSectionUtf8) return true;
  return false;
}

void CheckLanguageKey(TIniFile& ini, const std::string& bytes, std::vector<LngFinding>& out) {
  const std::string where = Key(kSettingsSection, kSettingsKey);
  if (ini.ValueExists(kSettingsSection, kSettingsKey)) {
    const std::string value = ini.ReadString(kSettingsSection, kSettingsKey, "");
    // The comparison is exact, so "en" is reported too; "CN" is a valid choice and passes
    // silently.
    if (value != "EN" && value != "CN")
      out.push_back({LngFault::NoLanguage, where,
                     "is " + Quoted(value) + ", which the library takes for CN: only EN, exactly so, switches the "
                     "dialog to the language file"});
  } else if (bytes.find(kSettingsSectionUtf8) != std::string::npos || bytes.find(kSettingsKeyUtf8) != std::string::npos) {
    out.push_back({LngFault::Utf8Text, where,
                   "the section or key is written in UTF-8, so the library does not find it and the dialog stays in "
                   "Chinese: " + std::string(kSaveInCodePage)});
  } else {
    out.push_back({LngFault::NoLanguage, where, "missing, so the language is CN and the dialog stays in Chinese"});
  }
}

int RunLngCheck(const std::string& path, std::ostream& out, Encoding encoding) {
  const LngReport report = CheckLanguageText(path);
  // Names and values in a finding are GBK bytes, so the text is converted for the terminal here,
  // at the last moment.
  for (const LngFinding& f : report.findings)
    out << path << ": " << ToDisplay(f.where + ": " + f.problem, encoding) << "\n";
  const std::size_t n = report.findings.size();
  out << path << ": " << (report.userSettings ? "user settings file, " : "language file, ")
      << (n == 0 ? std::string("nothing to report") : std::to_string(n) + (n == 1 ? " finding" : " findings"));
  if (!report.measuredWith.empty()) out << " (captions measured with " << report.measuredWith << ")";
  out << "\n";
  return n == 0 ? kExitOk : kExitFindings;
}

}  // namespace

LngReport CheckLanguageText(const std::string& path) {
  if (path.empty()) throw ToolError("no file given");
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a language file");
  const std::string bytes = ReadExistingFile(path);
  RequireLanguageText(path, bytes);

  LngReport report;
  TIniFile file(path);
  report.userSettings = IsUserSettingsFile(path, file);
  CheckByteOrderMark(bytes, report.findings);
  CheckLineEnds(bytes, report.findings);
  // The mark is itself well-formed UTF-8, so it is cut off before the text is judged; its 3 bytes
  // must not decide the encoding of the rest.
  const std::string_view text = StartsWith(bytes, kUtf8ByteOrderMark) ? std::string_view(bytes).substr(3) : bytes;
  CheckValueEncodings(file, IsUtf8Text(text), report.findings);
  // A user settings file ends here: compared with the dialog's keys, it would have them reported
  // as missing.
  if (report.userSettings) {
    CheckLanguageKey(file, bytes, report.findings);
    return report;
  }
  DialogKeys dialog;
  CheckKeys(file, dialog, report.findings);
  const TextMeter meter;
  report.measuredWith = meter.Description();
  CheckCaptions(file, dialog.FormSection(), meter, report.findings);
  return report;
}

ToolCommand AddLngCheckCommand(CLI::App& app) {
  // The option writes into this string when the command line is parsed, after this function has
  // returned. The returned lambda holds the one lasting reference to it, so the ToolCommand must
  // be kept until parsing and the run are over.
  auto file = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(
      "lng-check", "Reports what is wrong with a language file (TAVKey70.lng) or user settings file (tavusr70.ini): "
                   "encoding, line ends, missing and misspelt keys, captions the dialog cuts; exit code 1 when "
                   "something is found, 0 otherwise");
  command->add_option("FILE", *file, "TAVKey70.lng, or tavusr70.ini")->required();
  return {command, [file](std::ostream& out, std::ostream&, Encoding encoding) { return RunLngCheck(*file, out, encoding); }};
}

}  // namespace tav::tool
