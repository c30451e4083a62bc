#include "platform/win32/sehGuard.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/system.h"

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

namespace tav::os {
namespace {

using ShowPropertiesFn = void(__stdcall*)(HWND owner);

struct DriverCallContext {
  ShowPropertiesFn entry;
  HWND owner;
};

void CallEntry(void* context) {
  auto* call = static_cast<DriverCallContext*>(context);
  call->entry(call->owner);
}

struct LibraryFree {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};

}  // namespace

// A driver library's setup dialog is foreign code: it runs under the guard.
DriverCall CallDriverShowProperties(const std::string& library, std::uintptr_t owner) {
  std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree> module(LoadLibraryA(library.c_str()));
  if (!module) return DriverCall::NotLoaded;
  auto entry = reinterpret_cast<ShowPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "ShowProperties")));
  if (!entry) return DriverCall::NoEntry;
  DriverCallContext call{entry, reinterpret_cast<HWND>(owner)};
  return win32::CallGuarded(&CallEntry, &call) ? DriverCall::Called : DriverCall::Faulted;
}

}  // namespace tav::os
