// The language-file template of the settings dialog.
#pragma once

#include <string>

namespace tav::tool {

// Records into the language file at path (created when missing) the texts of the settings
// dialog that it does not hold yet, exactly as the dialog records them on a run with the
// language "EN": same section, keys, order and texts. Keys already there are kept. Returns
// how many entries were added. The file is replaced in one step or left as it was.
int RecordLanguageTemplate(const std::string& path);

}  // namespace tav::tool
