// The queue of documents to open (open_queue_record.h): appending, sorting and taking out its
// entries, and the sniffing of a queued file's type from its first bytes.
#include "song/open_queue_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/song_globals.h"

// Keeps the open queue as parallel arrays of paths and types, joined only by index, so every move
// or swap is made in both. Appending fills the slot at the count, and the two removals close the
// gap before lowering it. The bounds are left to the caller: room before an append, an entry
// before a removal. The sniffing reads a file and touches no queue state.
OpenQueueRecord OpenQueue = {};
uint8_t MultipleFilesQueuedFlag = 0;

void TLRemoveQueuedFile(int32_t index) {
  const int32_t later = OpenQueue.count - index - 1;
  if (later > 0) {
    // The ranges overlap, hence memmove; removing index 1 of 5 moves 3 entries.
    std::memmove(OpenQueue.paths[index], OpenQueue.paths[index + 1], sizeof OpenQueue.paths[0] * later);
    std::memmove(OpenQueue.types[index], OpenQueue.types[index + 1], sizeof OpenQueue.types[0] * later);
  }
  --OpenQueue.count;
}

void SniffFileExtension(const TCHAR* path, TCHAR* extension) {
  // Cleared first, so that each early return leaves an empty text.
  extension[0] = 0;
  FILE* file = File_Open(path, kFileReasonRead, false, 0);
  if (file == nullptr) return;
  unsigned char head[4] = {};
  const int32_t got = 4 - File_ReadBytes(file, head, 4);  // the reader gives the bytes missing
  File_Close(file);
  // Three bytes are enough for the JPEG test; the other signatures need all four and check for
  // them.
  if (got < 3) return;
  const char* found = nullptr;
  if (got == 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))) {
    found = ".tif";
  } else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    found = ".jpg";
  } else if (got == 4 && std::memcmp(head, "%PDF", 4) == 0) {
    found = ".pdf";
  }
  if (found == nullptr) return;
  // Index 4 copies the ending 0.
  for (int i = 0; i <= 4; ++i) extension[i] = static_cast<TCHAR>(found[i]);
}

void AppendToOpenQueue(const TCHAR* path, const TCHAR* type) {
  const int at = OpenQueue.count++;
  Str_CopyPadded(OpenQueue.paths[at], path, kOpenQueuePathUnits);
  Str_CopyPadded(OpenQueue.types[at], type, kOpenQueuePathUnits);
}

namespace {

void SwapEntries(int a, int b) {
  std::swap(OpenQueue.paths[a], OpenQueue.paths[b]);
  std::swap(OpenQueue.types[a], OpenQueue.types[b]);
}

}  // namespace

void SortOpenQueueByName() {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < OpenQueue.count; ++i) {
      // Strictly greater: swapping equal names would set the flag on every pass, and the loop
      // would not end.
      if (Str_ICompare(OpenQueue.paths[i], OpenQueue.paths[i + 1]) > 0) {
        SwapEntries(i, i + 1);
        swapped = true;
      }
    }
  }
}

void RemoveFirstOpenQueueEntry() {
  // Runs upward, so each entry is copied down before its own slot is overwritten.
  for (int i = 1; i < OpenQueue.count; ++i) {
    std::copy(std::begin(OpenQueue.paths[i]), std::end(OpenQueue.paths[i]), OpenQueue.paths[i - 1]);
    std::copy(std::begin(OpenQueue.types[i]), std::end(OpenQueue.types[i]), OpenQueue.types[i - 1]);
  }
  --OpenQueue.count;
}

void TLResetOpenQueueRecordForTests() {
  OpenQueue.count = 0;
  MultipleFilesQueuedFlag = 0;
}
