// Cloning, releasing and zeroing TLNotationPart entries so that each copy owns its own data
// block and item array.
#include "rhythm/notation_part_copy.h"

#include <cstdlib>
#include <cstring>

// Gives each entry heap blocks of its own: the clone takes over the plain fields, then allocates
// and fills one block per attached array, which the release hands back with free. Source and
// target must be different entries, because the clone clears the target's pointers before it reads
// the source's.
void NotationPartClone(TLNotationPart& target, const TLNotationPart& source) {
  target = source;
  // The assignment above copied the source's pointers; if they stayed after a failed malloc, both
  // entries would free the same block.
  target.data = nullptr;
  target.dataLength = 0;
  target.items = nullptr;
  target.itemCount = 0;
  if (source.data != nullptr && source.dataLength > 0) {
    auto* copy = static_cast<uint8_t*>(std::malloc(source.dataLength));
    if (copy != nullptr) {
      std::memcpy(copy, source.data, source.dataLength);
      target.data = copy;
      target.dataLength = source.dataLength;
    }
  }
  if (source.items != nullptr && source.itemCount > 0) {
    auto* copy = static_cast<TLNotationItem*>(std::malloc(sizeof(TLNotationItem) * source.itemCount));
    if (copy != nullptr) {
      std::memcpy(copy, source.items, sizeof(TLNotationItem) * source.itemCount);
      target.items = copy;
      target.itemCount = source.itemCount;
    }
  }
}

void NotationPartRelease(TLNotationPart& part) {
  std::free(part.data);
  std::free(part.items);
  part.data = nullptr;
  part.dataLength = 0;
  part.items = nullptr;
  part.itemCount = 0;
}

TLNotationPart NotationPartZero() {
  TLNotationPart part;
  std::memset(&part, 0, sizeof(part));
  return part;
}
