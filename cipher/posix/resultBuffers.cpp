// The per-thread state in a thread_local, freed by the C++ runtime when the thread ends.
#include "cipher/resultBuffers.h"

#include <pthread.h>

#include <memory>
#include <new>

namespace tav {
namespace {

thread_local std::unique_ptr<CipherThreadState> t_state;

// A fork copies the forking thread's pool into the child: parent and child would hand out
// the same filler bytes. The child, where only that thread lives on, drops its copy.
void DropPoolInChild() {
  if (t_state) t_state->poolNext = kFillerPoolSize;
}

}  // namespace

CipherThreadState* ThisThreadCipherState() {
  if (!t_state) {
    // Registered once per load; the C library forgets the handler when the library unloads.
    static const int registered = pthread_atfork(nullptr, nullptr, DropPoolInChild);
    (void)registered;
    t_state.reset(new (std::nothrow) CipherThreadState);
  }
  return t_state.get();
}

void ReleaseThreadResultBuffers() { t_state.reset(); }

// Other threads' states go with their threads; the native build has no unload notification
// that could reach them.
void ReleaseAllResultBuffers() { t_state.reset(); }

}  // namespace tav
