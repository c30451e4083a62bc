// A whole setup from JSON: the document `tavcfg show --json` prints, with the same field
// names, laid over an image. Passwords are never taken from the document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/unitKeyFile.h"
#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

struct SetupChange {
  std::string where;   // "record 1 server", "slot 3 in use", ...
  std::string before;  // as stored (GBK bytes), "" for a password
  std::string after;
  bool secret = false;
};

struct SetupPlan {
  ImageBytes image{};
  std::vector<SetupChange> changes;  // only what differs from the image given
};

struct PasswordInput {
  int record = 1;
  std::string stored;  // GBK
};

// Validates the whole document and computes the image it makes of `image`; a value equal to
// the one stored leaves its field's bytes as they are. Throws a ToolError starting with
// `setupName` on the first thing wrong, so that nothing is written.
SetupPlan PlanSetup(const std::string& document, const std::string& setupName, const ImageBytes& image,
                    const std::optional<PasswordInput>& password);

}  // namespace tav::tool
