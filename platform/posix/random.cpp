/*
 * Fills a buffer from the kernel's random source, retrying after a signal, continuing after a
 * partial result and throwing on any other error.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace tav {

void OsRandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    const ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace tav
