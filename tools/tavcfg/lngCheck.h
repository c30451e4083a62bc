// `tavcfg lng-check`: what is wrong with a language file (TAVKey70.lng) or a user settings
// file (tavusr70.ini), for the translator, who otherwise sees only the dialog's result.
//
// The file is read as the library reads it, through the same INI layer, and compared with
// the keys the settings dialog looks up, which are recorded for the purpose exactly as
// `lng-template` records them. Reported, each with where it is and what to do:
//  - a UTF-8 byte-order mark, UTF-8 text, and bytes that are no GBK text: the library reads
//    both files as 8-bit text in the ANSI code page (GBK) and converts nothing;
//  - line ends of more than one kind, or CR alone (which the INI layer does not end lines at);
//  - keys the dialog looks up that the file lacks, keys and sections that nothing uses
//    (usually misspelt: a misspelt key is never applied, and the right one is recorded anew);
//  - captions that the dialog's fixed layout cuts or runs into a neighbour, measured in the
//    dialog's font (see textMeter.h): check boxes and buttons keep their size, labels grow;
//  - in the user settings file, a language key the library cannot find (section or key
//    saved in UTF-8, or missing) or a value that switches nothing on.
// The library itself stays silent about all of these; this is the place that says them.
#pragma once

#include <string>
#include <vector>

#include "tools/tavcfg/commands.h"

namespace tav::tool {

enum class LngFault {
  ByteOrderMark,  // the file starts with UTF-8's byte-order mark
  Utf8Text,       // UTF-8 where the ANSI code page is expected
  NotInCodePage,  // bytes that are no GBK text
  LineEnds,       // line ends of more than one kind, or CR alone
  MissingKey,     // a key the dialog looks up that the file lacks
  UnusedKey,      // a key in the dialog's section that no component uses
  UnusedSection,  // a section that no form of the library uses
  DoesNotFit,     // a caption that the dialog's layout cuts
  NoLanguage,     // user settings: the language the library finds is not EN
};

struct LngFinding {
  LngFault fault;
  std::string where;    // "line N" or "[section] key", names as the file holds them
  std::string problem;  // what is wrong and what to do
};

struct LngReport {
  bool userSettings = false;  // the file was taken for the user settings file
  std::string measuredWith;   // how caption widths were found; empty for user settings
  std::vector<LngFinding> findings;
};

// The user settings file is told by its name (tavusr70.ini, in any case) or by holding the
// language section, in GBK or in UTF-8. Throws a ToolError when the file cannot be read or
// holds no text.
LngReport CheckLanguageText(const std::string& path);

// Adds the `lng-check` subcommand; its run prints the findings and gives exit code 0 when
// there are none, 1 when there are.
ToolCommand AddLngCheckCommand(CLI::App& app);

}  // namespace tav::tool
