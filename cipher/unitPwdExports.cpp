// The cipher's three exports. Results are copied into the calling thread's buffer for that
// function; when no buffer can be had the caller gets an empty text, never a null pointer.
#include <algorithm>
#include <cstring>

#include "TAVKey70.h"
#include "cipher/resultBuffers.h"
#include "cipher/unitPwd.h"
#include "platform/exports.h"

namespace {

const char* IntoResultBuffer(tav::ResultBuffer which, const std::string& text) noexcept {
  char* buffer = tav::FreshResultBuffer(which);
  if (!buffer) return "";
  std::memcpy(buffer, text.data(), std::min(text.size(), tav::kPwdBufferSize - 1));
  return buffer;
}

template <class Transform>
const char* Scramble(tav::ResultBuffer which, const char* text, Transform transform) noexcept {
  try {
    return IntoResultBuffer(which, transform(text ? text : ""));
  } catch (...) {
    return IntoResultBuffer(which, {});
  }
}

}  // namespace

extern "C" const char* TAVKEY70_CALL EncryptPwd(const char* plain) {
  return Scramble(tav::ResultBuffer::Encrypt, plain, tav::EncryptPwdText);
}

extern "C" const char* TAVKEY70_CALL DecryptPwd(const char* text) {
  return Scramble(tav::ResultBuffer::Decrypt, text, tav::DecryptPwdText);
}

extern "C" TAVKey70Bool TAVKEY70_CALL ComparePwd(const char* plain, const char* stored) {
  return tav::GuardedBool(
      [&] { return tav::ComparePwdText(plain ? plain : "", stored ? stored : ""); });
}
