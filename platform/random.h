// The operating system's random source. Never seeded by the library.
#pragma once

#include <cstddef>

namespace tav {

// Fills buffer with count bytes, each uniform over 0..255.
void OsRandomBytes(void* buffer, std::size_t count);

}  // namespace tav
