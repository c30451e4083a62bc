// Calling into foreign code that may raise a structured exception (an access violation, or
// the exception of another language's runtime) without letting it take the process down.
// GCC has no __try/__except on 32-bit Windows, so the guard links a handler record into the
// thread's exception chain (fs:[0]) around the call itself. The driver-library call of
// platform/system.h (tav::os::CallDriverShowProperties) is made here, under this guard.
#pragma once

namespace tav::win32 {

// Runs fn(context). Returns true when it returned normally, false when a structured
// exception was raised inside it: the frames in between have then been unwound (the foreign
// code's own cleanup ran) and execution continues here. C++ exceptions of this library do
// not use that chain and are not affected.
bool CallGuarded(void (*fn)(void* context), void* context);

}  // namespace tav::win32
