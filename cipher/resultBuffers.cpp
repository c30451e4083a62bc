// What the per-thread state does, on every platform; where it is kept is in win32/ and posix/.
#include "cipher/resultBuffers.h"

#include <cstring>

#include "platform/system.h"

namespace tav {

// The buffer's contract is a zero-fill before each use. Clearing only the bytes the previous
// text used gives the same bytes: the buffer starts all zero, the library is its only writer
// (hosts get it as read-only text), and each call writes only its text and the NUL before
// coming here, so nothing beyond the longer of the two texts can be non-zero. The count
// travels with the buffer, also when an ended thread's state goes to another thread.
const char* KeepResult(CipherThreadState& state, ResultBuffer which, std::size_t length) {
  const auto i = static_cast<int>(which);
  char* buffer = state.text[i];
  if (state.used[i] > length) std::memset(buffer + length, 0, state.used[i] - length);
  state.used[i] = length;
  return buffer;
}

// One system call per refill instead of one per text. What is left of the pool when it runs
// short is dropped, never handed out twice.
void DrawFillerBytes(CipherThreadState& state, std::uint8_t* out, std::size_t count) {
  if (count > kFillerPoolSize - state.poolNext) {
    state.poolNext = kFillerPoolSize;  // a refill that fails leaves the pool empty
    OsRandomBytes(state.pool, kFillerPoolSize);
    state.poolNext = 0;
  }
  std::memcpy(out, state.pool + state.poolNext, count);
  state.poolNext += count;
}

}  // namespace tav
