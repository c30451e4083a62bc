// Per-thread cipher states held through a TLS slot. Blocks live in a list that only ever
// grows; a block is taken by a thread and handed back when that thread ends, so a host that
// runs many short-lived threads reuses a few blocks instead of leaking one per thread. The
// list is changed only with interlocked operations: the library takes no locks. A block goes
// to its next thread with its buffers, their counts and what is left of its filler pool,
// which is why those live in the block and not beside the TLS slot.
#include "cipher/resultBuffers.h"

#include <windows.h>

#include <new>

namespace tav {
namespace {

struct Block {
  Block* next = nullptr;
  volatile LONG inUse = 1;
  CipherThreadState state;
};

Block* volatile g_blocks = nullptr;
DWORD g_tlsSlot = TLS_OUT_OF_INDEXES;

DWORD TlsSlot() {
  if (g_tlsSlot == TLS_OUT_OF_INDEXES) {
    // First use is at process attach or on the first cipher call; a race between two first
    // callers costs at most one slot, which the loser frees again.
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return slot;
    if (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&g_tlsSlot),
                                   static_cast<LONG>(slot),
                                   static_cast<LONG>(TLS_OUT_OF_INDEXES)) != static_cast<LONG>(TLS_OUT_OF_INDEXES))
      TlsFree(slot);
  }
  return g_tlsSlot;
}

Block* TakeFreeBlock() {
  for (Block* b = g_blocks; b; b = b->next)
    if (InterlockedCompareExchange(&b->inUse, 1, 0) == 0) return b;
  Block* fresh = new (std::nothrow) Block;
  if (!fresh) return nullptr;
  Block* head;
  do {
    head = g_blocks;
    fresh->next = head;
  } while (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_blocks), fresh, head) != head);
  return fresh;
}

}  // namespace

CipherThreadState* ThisThreadCipherState() {
  const DWORD slot = TlsSlot();
  if (slot == TLS_OUT_OF_INDEXES) return nullptr;
  auto* block = static_cast<Block*>(TlsGetValue(slot));
  if (!block) {
    block = TakeFreeBlock();
    if (!block) return nullptr;
    TlsSetValue(slot, block);
  }
  return &block->state;
}

void ReleaseThreadResultBuffers() {
  if (g_tlsSlot == TLS_OUT_OF_INDEXES) return;
  if (auto* block = static_cast<Block*>(TlsGetValue(g_tlsSlot))) {
    TlsSetValue(g_tlsSlot, nullptr);
    InterlockedExchange(&block->inUse, 0);
  }
}

void ReleaseAllResultBuffers() {
  Block* b = g_blocks;
  g_blocks = nullptr;
  while (b) {
    Block* next = b->next;
    delete b;
    b = next;
  }
  if (g_tlsSlot != TLS_OUT_OF_INDEXES) {
    TlsFree(g_tlsSlot);
    g_tlsSlot = TLS_OUT_OF_INDEXES;
  }
}

}  // namespace tav
