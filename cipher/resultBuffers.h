// The cipher's state for each calling thread: the result buffers behind EncryptPwd and
// DecryptPwd (8193 bytes for each function, owned by the library) and a pool of filler bytes
// drawn from the system's random source in blocks.
//  - Every byte of a result buffer from used[] on is zero; a state starts all zero.
//  - A state belongs to one thread at a time. When that thread ends it may go to another
//    thread with its contents and bookkeeping, so the rules above hold for the new owner.
//  - Pool bytes before poolNext have been handed out and are never handed out again: not to
//    a later owner of the state, and not to a child process that a fork copies it into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/unitPwd.h"

namespace tav {

enum class ResultBuffer { Encrypt = 0, Decrypt = 1 };

inline constexpr std::size_t kFillerPoolSize = 1024;  // about 70 EncryptPwd calls per draw

struct CipherThreadState {
  char text[2][kPwdBufferSize] = {};
  std::size_t used[2] = {};
  std::uint8_t pool[kFillerPoolSize] = {};
  std::size_t poolNext = kFillerPoolSize;  // empty until the first draw
};

// The calling thread's state; null when no memory could be had. Valid until the thread ends
// or the library unloads.
CipherThreadState* ThisThreadCipherState();

// The calling thread is ending: its state may go to another thread.
void ReleaseThreadResultBuffers();

// The library is unloading: every state is freed.
void ReleaseAllResultBuffers();

// The thread's buffer for `which`, holding `length` bytes of text that the caller has just
// written into it (and the NUL after them); clears what the previous text left beyond them.
const char* KeepResult(CipherThreadState& state, ResultBuffer which, std::size_t length);

// count (at most 16) filler bytes from the thread's pool, refilled from the system's random
// source when it runs short.
void DrawFillerBytes(CipherThreadState& state, std::uint8_t* out, std::size_t count);

}  // namespace tav
