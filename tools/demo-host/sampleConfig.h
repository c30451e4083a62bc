// The demo's embedded sample configuration, built from the documented file layout with the
// library's own EncryptPwd, as an installer without tavcfg would.
#pragma once

#include <string>

namespace demo {

// Writes the sample configuration file at path; false when it cannot be written.
bool WriteSampleConfig(const std::string& path);

}  // namespace demo
