// The process heap, pointer blocks and handle blocks that the engine allocates through.
//
// Heap blocks know their size. Pointer blocks are heap blocks. A handle is a record that points
// at its block (`handle->block`) and knows its size; a locked handle is one that its holder has
// marked as in use. No global record; any thread, except where a function says.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Process heap ----

// Zero the bytes of a new block (`Heap_Alloc`).
inline constexpr std::uint32_t kHeapZeroMemory = 8;

// The process heap: always 0.
std::intptr_t Heap_GetProcessHeap();

// A new block of `bytes` bytes (zeroed when `flags` is `kHeapZeroMemory`, otherwise
// undefined); null when memory runs out. `heap` is not looked at.
void* Heap_Alloc(std::intptr_t heap, std::uint32_t flags, std::size_t bytes);

// Frees a block of `Heap_Alloc` (null allowed); true.
bool Heap_Free(std::intptr_t heap, std::uint32_t flags, void* block);

// The size in bytes asked for when the block was made or last resized; 0 for null.
std::size_t Heap_Size(std::intptr_t heap, std::uint32_t flags, const void* block);

// The block resized to `bytes`, in place when possible, otherwise moved with its old contents
// (up to the smaller size); bytes added by growing are undefined. Null when no block of the new
// size can be had, and then the old block stays valid. A null block is allocated afresh.
void* Heap_ReAlloc(std::intptr_t heap, std::uint32_t flags, void* block, std::size_t bytes);

// ---- Pointer blocks ----

// Allocates a pointer block of `bytes` (0 or more) into `*out`: true; false (and `*out` null)
// when it cannot be had or `bytes` is negative.
bool Mem_NewPtr(void** out, std::int32_t bytes);

// `Mem_NewPtr`, telling the user when it fails: with a message key, the key's text is shown in
// the error box (`ReportError`), followed by the texts of "MGS_spacedhyphen" and "MGS_quit" when
// `quit` is 1 (the program cannot go on without the block); a null key shows nothing. The result
// of `Mem_NewPtr`. Main task for the box (elsewhere `ReportError` shows nothing).
bool Mem_NewPtrOrWarn(void** out, std::int32_t bytes, const char* key, int quit);

// Frees the block in `*slot` when there is one and clears the slot.
void Mem_DisposePtr(void** slot);

template <typename T>
bool Mem_NewPtr(T** out, std::int32_t bytes) {
  void* block = nullptr;
  const bool made = Mem_NewPtr(&block, bytes);
  *out = static_cast<T*>(block);
  return made;
}

template <typename T>
void Mem_DisposePtr(T** slot) {
  void* block = *slot;
  Mem_DisposePtr(&block);
  *slot = nullptr;
}

// No effect; callers call it after freeing large blocks or after an allocation failed.
void Mem_ShrinkHeap();

// ---- Handle blocks ----

struct MemHandleRecord {
  char* block;
  std::size_t bytes;
  bool locked;
};
using Handle = MemHandleRecord*;

// A new unlocked handle of `bytes` bytes (contents undefined); null when memory runs out.
Handle Mem_NewHandle(std::size_t bytes);

// Frees the handle in `*slot` and its block when there is one, and clears the slot.
void Mem_DisposeHandle(Handle* slot);

// Copies the block of `*source` into a new handle stored in `*out` and left locked, then unlocks
// and frees the source and clears `*source`. When the copy cannot be made, shows "ER_insuffmem"
// and keeps the source (`*out` is then null). Nothing happens when `source` or `*source` is null.
void Mem_TransferHandle(Handle* source, Handle* out);

// Makes the next `count` heap allocations (new blocks and resizes) fail as if memory had run
// out; 0 ends it. For tests of the out-of-memory paths.
void Heap_FailAllocationsForTests(int count);
