// Heap blocks carry their size in a header in front of the bytes handed out.
#include "platform/system/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/messages/message_box.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"

namespace {

// The alignment rounds the header's size up to a multiple of the strictest basic alignment, so the
// bytes after it are aligned as well as those malloc returns.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t bytes;
};

std::atomic<int> g_failingAllocations{0};

// Takes one failure from the counter. When another thread changes it first, the exchange reloads
// `left` and the loop tests it again, so the counter never drops below 0 and each failure is used
// once.
bool AllocationShouldFail() {
  int left = g_failingAllocations.load(std::memory_order_relaxed);
  while (left > 0) {
    if (g_failingAllocations.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

// Valid only for pointers that Heap_Alloc or Heap_ReAlloc returned, since it steps back over the
// header they wrote.
BlockHeader* HeaderOf(const void* block) {
  return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
}

// Keeps the sum of header and bytes from wrapping round to a small allocation.
bool TooLarge(std::size_t bytes) { return bytes > SIZE_MAX / 2 - sizeof(BlockHeader); }

}  // namespace

std::intptr_t Heap_GetProcessHeap() { return 0; }

void* Heap_Alloc(std::intptr_t, std::uint32_t flags, std::size_t bytes) {
  // The size is tested first, so an oversized request does not use up one of the failures set for
  // tests.
  if (TooLarge(bytes) || AllocationShouldFail()) {
    return nullptr;
  }
  const std::size_t total = sizeof(BlockHeader) + bytes;
  // The header is part of the total, so a request for 0 bytes still yields a non-null block.
  void* raw = flags == kHeapZeroMemory ? std::calloc(1, total) : std::malloc(total);
  if (raw == nullptr) {
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(raw);
  header->bytes = bytes;
  return header + 1;
}

bool Heap_Free(std::intptr_t, std::uint32_t, void* block) {
  if (block != nullptr) {
    std::free(HeaderOf(block));
  }
  return true;
}

std::size_t Heap_Size(std::intptr_t, std::uint32_t, const void* block) {
  return block == nullptr ? 0 : HeaderOf(block)->bytes;
}

void* Heap_ReAlloc(std::intptr_t heap, std::uint32_t flags, void* block, std::size_t bytes) {
  if (block == nullptr) {
    return Heap_Alloc(heap, 0, bytes);
  }
  if (TooLarge(bytes) || AllocationShouldFail()) {
    return nullptr;
  }
  void* raw = std::realloc(HeaderOf(block), sizeof(BlockHeader) + bytes);
  if (raw == nullptr) {
    return nullptr;  // realloc leaves the old block as it was
  }
  auto* header = static_cast<BlockHeader*>(raw);
  // realloc carried the old header along, so the size must be written anew.
  header->bytes = bytes;
  return header + 1;
}

// The sign is tested before the cast, which would turn -1 into the largest size_t.
bool Mem_NewPtr(void** out, std::int32_t bytes) {
  *out = bytes < 0 ? nullptr : Heap_Alloc(Heap_GetProcessHeap(), 0, static_cast<std::size_t>(bytes));
  return *out != nullptr;
}

bool Mem_NewPtrOrWarn(void** out, std::int32_t bytes, const char* key, int quit) {
  if (Mem_NewPtr(out, bytes)) return true;
  if (key == nullptr) return false;
  // The message layer's texts hold 2048 units; the three parts share one such holder.
  constexpr int kTextUnits = 2048;
  TCHAR text[kTextUnits];
  Msg_LookupKey(key, text, kTextUnits);
  if (quit == 1) {
    for (const char* tail : {"MGS_spacedhyphen", "MGS_quit"}) {
      // The length is measured again for each tail, so that it starts on the terminator of the
      // text so far and gets only the room left: after 30 units, 2018 remain.
      const std::size_t used = std::char_traits<TCHAR>::length(text);
      Msg_LookupKey(tail, text + used, kTextUnits - static_cast<int>(used));
    }
  }
  ReportError(0, text, 0);
  return false;
}

void Mem_DisposePtr(void** slot) {
  if (slot != nullptr && *slot != nullptr) {
    Heap_Free(Heap_GetProcessHeap(), 0, *slot);
    *slot = nullptr;
  }
}

void Mem_ShrinkHeap() {}

// Makes two heap blocks, the record and its bytes. If the second fails, the first is freed, so no
// half-made handle gets out.
Handle Mem_NewHandle(std::size_t bytes) {
  auto* record = static_cast<MemHandleRecord*>(Heap_Alloc(Heap_GetProcessHeap(), 0, sizeof(MemHandleRecord)));
  if (record == nullptr) {
    return nullptr;
  }
  record->block = static_cast<char*>(Heap_Alloc(Heap_GetProcessHeap(), 0, bytes));
  if (record->block == nullptr) {
    Heap_Free(Heap_GetProcessHeap(), 0, record);
    return nullptr;
  }
  record->bytes = bytes;
  record->locked = false;
  return record;
}

void Mem_DisposeHandle(Handle* slot) {
  if (slot == nullptr || *slot == nullptr) {
    return;
  }
  // The block goes first because its pointer is stored in the record.
  Heap_Free(Heap_GetProcessHeap(), 0, (*slot)->block);
  Heap_Free(Heap_GetProcessHeap(), 0, *slot);
  *slot = nullptr;
}

// With nothing to transfer, `*out` is left unwritten. Otherwise the source is freed only after its
// bytes have been copied, so a failed allocation loses no data.
void Mem_TransferHandle(Handle* source, Handle* out) {
  if (source == nullptr || *source == nullptr) {
    return;
  }
  Handle copy = Mem_NewHandle((*source)->bytes);
  if (copy == nullptr) {
    *out = nullptr;
    Msg_Report(0, "ER_insuffmem");
    return;
  }
  if ((*source)->bytes > 0) {
    std::memcpy(copy->block, (*source)->block, (*source)->bytes);
  }
  copy->locked = true;
  (*source)->locked = false;
  Mem_DisposeHandle(source);
  *out = copy;
}

void Heap_FailAllocationsForTests(int count) {
  // Replaces what is left of an earlier count instead of adding to it; a negative count acts as 0.
  g_failingAllocations.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}
