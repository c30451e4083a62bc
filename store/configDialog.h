// The settings dialog routine: the image refreshed from the file (or the default image), the
// settings form shown with record 1 and slots 1 to 7, and on OK those written back and saved.
#pragma once

#include <cstdint>
#include <string>

#include "store/unitKeyFile.h"

namespace tav {

// The routine behind ShowConfigProperties (page 0: database) and ShowDriverProperties
// (page 1: driver interfaces), for the file at `path` and its image `image`.
//  - An empty path: false, nothing shown or changed.
//  - The image is loaded from the file when there is one (migrating a "7000" file), else
//    replaced by the default image; this holds even when the dialog is then cancelled.
//  - The form is shown modally over parentWnd (0 or a handle that is no window: none).
//  - OK writes record 1 and slots 1 to 7 into the image, saves it and gives true; any other
//    close gives false and writes nothing.
// Errors (the load, the form, the save) are thrown to the caller, the image as far as it got.
bool EditConfigFile(const std::string& path, ImageBytes& image, std::uintptr_t parentWnd, int page);

}  // namespace tav
