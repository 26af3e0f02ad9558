// Substring search with case and whole-word options, and the reading of decimal numbers out of
// a text.
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

// Scans text for a pattern or for runs of decimal digits. Str_Find tries each start from the one
// in position, or 0 when that is null, and stores the match there only on success, so a caller
// seeking the next match must move it on first. Str_ReadNumbers treats whatever is not a digit as
// a gap: "-3.14" gives 3 and 14.
bool Str_Find(const TCHAR* text, const TCHAR* pattern, bool matchCase, bool wholeWord, unsigned* position) {
  const std::size_t textLength = Str_Length(text);
  const std::size_t patternLength = Str_Length(pattern);
  if (text == nullptr || pattern == nullptr || textLength < patternLength) {
    return false;
  }
  // The length test above keeps this unsigned subtraction from wrapping: 10 units and a pattern of
  // 3 give 7.
  const std::size_t lastStart = textLength - patternLength;
  const std::size_t firstStart = position != nullptr ? *position : 0;
  if (firstStart > lastStart) {
    return false;
  }
  for (std::size_t start = firstStart; start <= lastStart; ++start) {
    if (wholeWord) {
      // Letters next to the match break the word; digits do not.
      if (start > 0 && Char_IsAlpha(text[start - 1])) {
        continue;
      }
      const std::size_t after = start + patternLength;
      if (after < textLength && Char_IsAlpha(text[after])) {
        continue;
      }
    }
    const int order = matchCase ? Str_CompareN(text + start, pattern, static_cast<int>(patternLength))
                                : Str_ICompareN(text + start, pattern, static_cast<unsigned>(patternLength));
    if (order == 0) {
      if (position != nullptr) {
        *position = static_cast<unsigned>(start);
      }
      return true;
    }
  }
  return false;
}

int Str_ReadNumbers(const TCHAR* text, std::int32_t* out, int maxCount) {
  if (text == nullptr || out == nullptr || maxCount < 1) {
    return 0;
  }
  constexpr int kMaxDigits = 15;
  int count = 0;
  const TCHAR* unit = text;
  while (*unit != 0 && count < maxCount) {
    if (*unit < u'0' || *unit > u'9') {
      ++unit;
      continue;
    }
    std::uint64_t value = 0;
    int digits = 0;
    for (; *unit >= u'0' && *unit <= u'9'; ++unit) {
      // Digits past the fifteenth are consumed but not counted, so a long run still yields one
      // number and value cannot overflow.
      if (digits < kMaxDigits) {
        value = value * 10 + static_cast<std::uint64_t>(*unit - u'0');
        ++digits;
      }
    }
    // Only the low 32 bits are kept: 4294967297 gives 1.
    out[count++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  }
  return count;
}
