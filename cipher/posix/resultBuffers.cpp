#include "cipher/resultBuffers.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "cipher/unitPwd.h"

namespace tav {
namespace {

struct ThreadBuffers {
  std::array<std::array<char, kPwdBufferSize>, 2> text;
};

// Freed by the C++ runtime when the thread ends.
thread_local std::unique_ptr<ThreadBuffers> t_buffers;

}  // namespace

char* FreshResultBuffer(ResultBuffer which) {
  if (!t_buffers) t_buffers.reset(new (std::nothrow) ThreadBuffers);
  if (!t_buffers) return nullptr;
  char* buffer = t_buffers->text[static_cast<int>(which)].data();
  std::memset(buffer, 0, kPwdBufferSize);
  return buffer;
}

void ReleaseThreadResultBuffers() { t_buffers.reset(); }

// Other threads' buffers go with their threads; the native build has no unload notification
// that could reach them.
void ReleaseAllResultBuffers() { t_buffers.reset(); }

}  // namespace tav
