// Leaf names, folder names and extensions of '/'-separated 16-bit paths, and number-to-text.
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

// Finds the parts of a path by scanning back from its end, and writes numbers as text. The leaf
// functions share one template, so a const path gives a const result, and the result points into
// the caller's path. Most writers take no size, so the caller must provide the room.
template <typename Unit>
Unit* LeafAfter(Unit* path, TCHAR separator) {
  if (path == nullptr) {
    return path;
  }
  const std::size_t length = Str_Length(path);
  // Since i is one above the index tested, the unsigned count can stop at 0, and path + i is
  // already past the separator.
  for (std::size_t i = length; i > 0; --i) {
    if (path[i - 1] == separator) {
      return path + i;
    }
  }
  return path;
}

}  // namespace

// Only the first unit of separator counts; null means '/'.
TCHAR* Str_LeafNameWithSeparator(TCHAR* path, const TCHAR* separator) {
  return LeafAfter(path, separator != nullptr ? *separator : u'/');
}

const TCHAR* Str_LeafNameWithSeparator(const TCHAR* path, const TCHAR* separator) {
  return LeafAfter(path, separator != nullptr ? *separator : u'/');
}

TCHAR* Str_LeafName(TCHAR* path) { return LeafAfter(path, u'/'); }

const TCHAR* Str_LeafName(const TCHAR* path) { return LeafAfter(path, u'/'); }

void Str_CopyPadded(TCHAR* out, const TCHAR* text, int capacity) {
  int i = 0;
  // Stopping at capacity - 1 leaves at least one 0; a capacity of 0 or below writes nothing.
  for (; text != nullptr && i < capacity - 1 && text[i] != 0; ++i) out[i] = text[i];
  for (int rest = i; rest < capacity; ++rest) out[rest] = 0;
}

void Str_DirectoryName(const TCHAR* path, TCHAR* out) {
  if (out == nullptr) {
    return;
  }
  std::size_t length = Str_Length(path);
  while (length > 0 && path[length - 1] != u'/') {
    --length;
  }
  // Here length still counts the '/': /a/b.txt has 3 and drops to 2, while /b.txt has 1 and keeps
  // it.
  if (length >= 2) {
    --length;  // the final '/' goes too, except for the root itself
  }
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = path[i];
  }
  out[length] = 0;
}

void Str_SetExtension(TCHAR* name, const TCHAR* extension) {
  if (name == nullptr) {
    return;
  }
  std::size_t length = Str_Length(name);
  for (std::size_t i = length; i > 0; --i) {
    if (name[i - 1] == u'.') {
      length = i - 1;
      break;
    }
    // A point in a folder name is no extension: /a.b/c with txt becomes /a.b/c.txt.
    if (name[i - 1] == u'/') {
      break;
    }
  }
  // The result stays below the default holder capacity, as every caller expects.
  constexpr std::size_t kMaxUnits = kWcharDefaultCapacity - 1;
  if (length < kMaxUnits) {
    name[length++] = u'.';
  }
  for (const TCHAR* unit = extension; unit != nullptr && *unit != 0 && length < kMaxUnits; ++unit) {
    name[length++] = *unit;
  }
  name[length] = 0;
}

void CopyPathWithoutExtension(TCHAR* out, const TCHAR* path) {
  if (out == nullptr) {
    return;
  }
  const TCHAR* leaf = Str_LeafName(path);
  std::size_t length = Str_Length(leaf);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = leaf[i];
  }
  out[length] = 0;
  // The limit keeps length - back from wrapping on names shorter than 5 units.
  const std::size_t examined = length < 5 ? length : 5;
  for (std::size_t back = 1; back <= examined; ++back) {
    if (out[length - back] == u'.') {
      out[length - back] = 0;
      break;
    }
  }
}

void Str_UIntToWide(TCHAR* out, std::uint32_t number) {
  if (out == nullptr) {
    return;
  }
  TCHAR digits[10];
  int count = 0;
  // Digits come out lowest first and are reversed below; testing at the end lets 0 give "0".
  do {
    digits[count++] = static_cast<TCHAR>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (int i = 0; i < count; ++i) {
    out[i] = digits[count - 1 - i];
  }
  out[count] = 0;
}

void FormatHex4(TCHAR* out, int number) {
  // Clamping keeps the result to four digits, which with the terminator fill the 5 units: 255
  // gives 00ff.
  if (number < 0 || number > 0xFFFF) {
    number = 0xFFFF;
  }
  Str_Printf(out, 5, u"%04x", static_cast<unsigned>(number));
}

void Str_SwapToHost(TCHAR* text, int lengthUnits) {
  static_cast<void>(text);
  static_cast<void>(lengthUnits);
}
