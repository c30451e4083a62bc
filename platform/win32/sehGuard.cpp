#include "platform/win32/sehGuard.h"

#include <windows.h>

namespace tav::win32 {
namespace {

// A registration record of the exception chain, followed by where to go back to.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  void* resume[5];  // __builtin_setjmp buffer: frame, resume address, stack, and spares
};

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                      void*) {
  // The unwinding pass that RtlUnwind below starts comes through here too.
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  auto* guard = static_cast<GuardFrame*>(frame);
  // Unwinds the records above ours, so the foreign code's handlers run their cleanup; our
  // record is then the head of the chain again.
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(guard->resume, 1);
}

GuardFrame* ChainHead() {
  GuardFrame* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(GuardFrame* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

}  // namespace

__attribute__((noinline)) bool CallGuarded(void (*fn)(void*), void* context) {
  GuardFrame frame;
  frame.next = ChainHead();
  frame.handler = reinterpret_cast<void*>(&GuardHandler);
  volatile bool returned = false;
  if (__builtin_setjmp(frame.resume) == 0) {
    SetChainHead(&frame);
    fn(context);
    returned = true;
  }
  SetChainHead(frame.next);
  return returned;
}

}  // namespace tav::win32
