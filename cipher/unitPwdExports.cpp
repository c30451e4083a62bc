// The cipher's three exports. Results go into the calling thread's buffer for that function;
// when no buffer can be had the caller gets an empty text, never a null pointer. Nothing on
// these paths touches the heap once the thread has its buffers.
#include <cstring>

#include "TAVKey70.h"
#include "cipher/resultBuffers.h"
#include "cipher/unitPwd.h"
#include "platform/exports.h"

extern "C" const char* TAVKEY70_CALL EncryptPwd(const char* plain) {
  tav::CipherThreadState* state = tav::ThisThreadCipherState();
  if (!state) return "";
  // Encoded aside first: plain may be this very buffer (a host scrambling its last result),
  // which the pairs would overwrite before they are read.
  char text[tav::kHexPairTextLength + 1];
  std::size_t length = 0;
  try {
    length = tav::EncryptNulFreeInto(plain ? plain : "", text, state);
  } catch (...) {
    length = 0;  // the system's random source failed: an empty text
    text[0] = '\0';
  }
  char* buffer = state->text[static_cast<int>(tav::ResultBuffer::Encrypt)];
  std::memcpy(buffer, text, length + 1);
  return tav::KeepResult(*state, tav::ResultBuffer::Encrypt, length);
}

extern "C" const char* TAVKEY70_CALL DecryptPwd(const char* text) {
  tav::CipherThreadState* state = tav::ThisThreadCipherState();
  if (!state) return "";
  // Straight into the buffer; decoding never throws and may read this same buffer.
  char* buffer = state->text[static_cast<int>(tav::ResultBuffer::Decrypt)];
  const std::size_t length = tav::DecryptNulFreeInto(text ? text : "", buffer, tav::kPwdBufferSize);
  return tav::KeepResult(*state, tav::ResultBuffer::Decrypt, length);
}

extern "C" TAVKey70Bool TAVKEY70_CALL ComparePwd(const char* plain, const char* stored) {
  return tav::GuardedBool([&] { return tav::CompareNulFree(plain ? plain : "", stored ? stored : ""); });
}
