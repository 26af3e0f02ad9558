// printf-style formatting over 16-bit text, locale-independent comparisons of 16-bit and narrow
// strings, substring search and the reading of decimal numbers out of a text.
//
// Global records: none. The comparisons use collators cached per thread.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/text/tchar.h"

// The status of a format holding a conversion that the formatter does not support, and the text
// that callers formatting a text they did not write (a message table's) report for it
// (`Msg_FormatText` does).
inline constexpr int kStrFormatUnsupported = 1;
inline constexpr const TCHAR* kUnsupportedFormatText = u"Unsupported Format passed in to fb_swprintf";

// Formats `format` with the arguments into `out`, which holds `size` units. Conversions:
//   %%            one '%' (flags and width ignored)
//   %c            one int, written as the single unit of its low 16 bits
//   %s            one `const TCHAR*`, copied whole (flags, width, precision ignored; null
//                 writes "(null)")
//   %d %i %o      one int          } rendered with their flags, width and precision as the C
//   %u %x %X      one unsigned int } library renders them in the C locale, each conversion at
//   %e %f %g %E %F %G  one double  } most 510 characters
//   %p            one pointer      }
//   %n            one pointer, consumed; nothing is written through it
// Any other letter (length modifiers such as l and h included), and widths or precisions given
// as '*' or other units than flags, digits and '.', consume one int-class argument and leave the
// conversion's text literally in the output; the result is then `kStrFormatUnsupported`. A
// format ending inside a conversion writes the pending text literally. Reports nothing.
//
// Every write is bounded by `size`: the result is cut at size - 1 units, never inside a surrogate
// pair, and always terminated (nothing is written when `size` is 0). Returns 0, or `kStrFormatUnsupported`.
// Any thread.
int fb_swprintf(TCHAR* out, unsigned size, const TCHAR* format, va_list args);

// `fb_swprintf` with the arguments given directly or as a list, with its result.
int Str_Printf(TCHAR* out, unsigned size, const TCHAR* format, ...);
int Str_VPrintf(TCHAR* out, unsigned size, const TCHAR* format, va_list args);

// Case-insensitive order of two 16-bit strings under the root collation (the same on every
// machine): negative, 0 (also when equivalent: differing only in case, width or composition)
// or positive. Null sorts as the empty string.
int Str_ICompare(const TCHAR* a, const TCHAR* b);
// The same over the first min(n, length) units of each.
int Str_ICompareN(const TCHAR* a, const TCHAR* b, unsigned n);
// Case-sensitive order over the first min(n, length) units of each (n below 0: 0 units).
int Str_CompareN(const TCHAR* a, const TCHAR* b, int n);
// The narrow strings (system encoding) converted and compared as `Str_ICompare`; the N form
// first cuts both at n bytes. They use the calling thread's slot 0 of `Str_ToWide`.
int Str_ICompareNarrow(const char* a, const char* b);
int Str_ICompareNarrowN(const char* a, const char* b, int n);

// Searches `text` for `pattern` from index 0, or from `*position` when `position` is given.
// With `wholeWord`, a match counts only when the units around it are not letters (digits are
// allowed). True when found, and `*position` (when given) is set to the match's index.
bool Str_Find(const TCHAR* text, const TCHAR* pattern, bool matchCase, bool wholeWord, unsigned* position);

// Reads up to `maxCount` decimal numbers out of `text` into `out`: every run of digits is one
// number (its first 15 digits; the low 32 bits of the value), every other unit is a separator,
// so "-5" reads 5. Returns the number of values stored (0 when `maxCount` is below 1).
int Str_ReadNumbers(const TCHAR* text, std::int32_t* out, int maxCount);
