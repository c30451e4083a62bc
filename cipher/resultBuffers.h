// The result buffers behind EncryptPwd and DecryptPwd: 8193 bytes for each function and
// each calling thread, owned by the library.
#pragma once

namespace tav {

enum class ResultBuffer { Encrypt = 0, Decrypt = 1 };

// The calling thread's buffer for that function, zero-filled; null when no memory could be
// had. Valid until the thread ends or the library unloads.
char* FreshResultBuffer(ResultBuffer which);

// The calling thread is ending: its buffers may go to another thread.
void ReleaseThreadResultBuffers();

// The library is unloading: every buffer is freed.
void ReleaseAllResultBuffers();

}  // namespace tav
