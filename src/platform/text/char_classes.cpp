// Character classes. ASCII codes are classified by the C locale's table; every other code by the
// Unicode character database (ICU), so the answers are the same on every machine.
#include <unicode/uchar.h>

#include "platform/text/text.h"

namespace {

constexpr int kMaxCodePoint = 0x10FFFF;

unsigned AsciiClasses(int code) {
  unsigned classes = 0;
  if (code >= 'a' && code <= 'z') {
    classes |= kCharClassAlpha | kCharClassLower;
  } else if (code >= 'A' && code <= 'Z') {
    classes |= kCharClassAlpha | kCharClassUpper;
  } else if (code >= '0' && code <= '9') {
    classes |= kCharClassDigit;
  } else if (code == ' ' || (code >= '\t' && code <= '\r')) {
    classes |= kCharClassSpace;
  }
  return classes;
}

unsigned UnicodeClasses(int code) {
  const auto c = static_cast<UChar32>(code);
  unsigned classes = 0;
  if (u_isalpha(c)) {
    classes |= kCharClassAlpha;
  }
  if (u_isdigit(c)) {
    classes |= kCharClassDigit;
  }
  if (u_islower(c)) {
    classes |= kCharClassLower;
  }
  if (u_isupper(c)) {
    classes |= kCharClassUpper;
  }
  if (u_isspace(c)) {
    classes |= kCharClassSpace;
  }
  return classes;
}

unsigned ClassesOf(int code) {
  if (code < 0 || code > kMaxCodePoint) {
    return 0;
  }
  return code < 128 ? AsciiClasses(code) : UnicodeClasses(code);
}

bool InRange(TCHAR unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }

}  // namespace

int Chr_IsType(int code, unsigned mask) { return (ClassesOf(code) & mask) != 0 ? 1 : 0; }

bool Chr_IsASCII(unsigned code) { return code < 128; }

int Chr_IsTypeLatin1(int code, unsigned mask) { return code <= 255 ? Chr_IsType(code, mask) : 0; }

bool Char_IsLower(int code) { return Chr_IsType(code, kCharClassLower) != 0; }
bool Char_IsUpper(int code) { return Chr_IsType(code, kCharClassUpper) != 0; }
bool Char_IsAlpha(int code) { return Chr_IsType(code, kCharClassAlpha) != 0; }
bool Char_IsAlnum(int code) { return Chr_IsType(code, kCharClassAlpha | kCharClassDigit) != 0; }

bool Char_IsCJKBlock(TCHAR unit) {
  return InRange(unit, 0x1100, 0x11FF) || InRange(unit, 0x2E80, 0x2FD5) || InRange(unit, 0x3040, 0x30FF) ||
         InRange(unit, 0x3100, 0x312F) || InRange(unit, 0x3130, 0x318F) || InRange(unit, 0x31A0, 0x31B7) ||
         InRange(unit, 0x3200, 0x32FF) || InRange(unit, 0x3400, 0x9FFF) || InRange(unit, 0xA000, 0xA4CF) ||
         InRange(unit, 0xAC00, 0xD7A3) || InRange(unit, 0xF900, 0xFAFF) || InRange(unit, 0xFF00, 0xFFEF);
}

bool Char_IsIdeogram(TCHAR unit) {
  return Char_IsCJKBlock(unit) || InRange(unit, 0x3021, 0x3029) || InRange(unit, 0x3038, 0x303A);
}

bool Str_HasIdeogram(const TCHAR* text) {
  if (text == nullptr) {
    return false;
  }
  for (; *text != 0; ++text) {
    if (Char_IsIdeogram(*text)) {
      return true;
    }
  }
  return false;
}
