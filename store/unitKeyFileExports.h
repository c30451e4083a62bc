// The store's state for the process, owned by its exports (InitConfigFile, ReadDB,
// ReadDriver, ShowConfigProperties, ShowDriverProperties): the one image of the
// configuration file and that file's path. No other part of the library touches them; each
// export hands them to the store operations as arguments.
#pragma once

#include <string>

#include "store/unitKeyFile.h"

namespace tav {

// All zero at load.
extern ImageBytes ConfigImage;
// Empty at load, set by every InitConfigFile; the store's exports serve nothing while empty.
extern std::string ConfigFilePath;

// The store's unload work: the path is emptied.
void unitKeyFile_Stop();

}  // namespace tav
