#include "platform/random.h"

#include <windows.h>

#include <stdexcept>

// RtlGenRandom is exported by advapi32 under this name; it is the system's own generator
// and needs no provider handle, so nothing has to be opened at load or closed at unload.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace tav {

void OsRandomBytes(void* buffer, std::size_t count) {
  if (count > 0 && !SystemFunction036(buffer, static_cast<ULONG>(count)))
    throw std::runtime_error("system random source failed");
}

}  // namespace tav
