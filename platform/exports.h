// Helpers for the export functions: every export turns its work's outcome into -1 or 0 and
// lets no exception out.
#pragma once

#include <cstdint>

namespace tav {

inline constexpr std::int32_t kTrue = -1;
inline constexpr std::int32_t kFalse = 0;

inline std::int32_t ToBoolResult(bool value) noexcept { return value ? kTrue : kFalse; }

// Runs body (returning bool) and maps it to -1/0; any exception becomes 0.
template <class Body>
std::int32_t GuardedBool(Body&& body) noexcept {
  try {
    return ToBoolResult(body());
  } catch (...) {
    return kFalse;
  }
}

}  // namespace tav
