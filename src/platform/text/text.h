// Text units and conversions: the bridges between the engine's 16-bit text (`TCHAR`) and the
// 32-bit wide functions of the standard library, narrow text in the system encoding (UTF-8),
// our platform-string stand-in (UTF-8 `std::string`), and the 8-bit Mac OS Roman text of old
// files; character classes; and the small path and number-to-text routines.
//
// Global records: none that tests need to reset. The conversion buffers of `Str_ToNarrow`,
// `Str_ToWide`, `Str_ToSystemEncoding` and `Str_FromCFString` belong to the calling thread
// (one set per thread, freed when the thread ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/tchar.h"

// ---- Holders --------------------------------------------------------------------------------

// Capacity, in units, of a holder made with a capacity of 0 or below.
inline constexpr int kWcharDefaultCapacity = 2048;

// A read-only wide copy of a caller's 16-bit string: each unit zero-extended to 32 bits.
class CWcharIn {
 public:
  // `count` below 1: the string's length including its terminator. With an explicit count,
  // exactly `count` units are copied and no terminator is added. A null string gives no copy.
  explicit CWcharIn(const TCHAR* text, int count = 0);
  ~CWcharIn();
  CWcharIn(const CWcharIn&) = delete;
  CWcharIn& operator=(const CWcharIn&) = delete;

  // The wide copy (null when the string was null).
  const wchar_t* Get() const { return wide_.get(); }

 private:
  std::unique_ptr<wchar_t[]> wide_;
};

// A wide working copy of a caller's 16-bit buffer, written back (each unit's low 16 bits) when
// the holder is destroyed, up to and including the first 0 unit or `Capacity()` units, whichever
// comes first. When no 0 unit lies within the capacity, exactly `Capacity()` units are written
// back and the caller's buffer is not terminated by the holder.
class CWcharInOut {
 public:
  // `capacity` below 1: 2048 units; the caller's string is copied with its terminator (at most
  // 2047 units of it). Otherwise all `capacity` units of the buffer are copied, whatever they
  // hold. A null buffer gives no copy. The caller's buffer must hold `Capacity()` units.
  CWcharInOut(TCHAR* buffer, int capacity);
  ~CWcharInOut();
  CWcharInOut(const CWcharInOut&) = delete;
  CWcharInOut& operator=(const CWcharInOut&) = delete;

  wchar_t* Get() { return wide_.get(); }
  int Capacity() const { return capacity_; }

 private:
  std::unique_ptr<wchar_t[]> wide_;
  TCHAR* caller_;
  int capacity_;
};

// An empty wide output buffer written back into the caller's buffer on destruction, exactly as
// `CWcharInOut` writes back.
class CWcharOut {
 public:
  // `capacity` 0 or below: 2048 units. A null buffer gives no wide buffer (`Get()` is null).
  CWcharOut(TCHAR* buffer, int capacity);
  ~CWcharOut();
  CWcharOut(const CWcharOut&) = delete;
  CWcharOut& operator=(const CWcharOut&) = delete;

  wchar_t* Get() { return wide_.get(); }
  int Capacity() const { return capacity_; }

 private:
  std::unique_ptr<wchar_t[]> wide_;
  TCHAR* caller_;
  int capacity_;
};

// ---- Conversions ----------------------------------------------------------------------------

// Text-encoding codes (the platform's numbering).
inline constexpr std::uint32_t kTextEncodingWindowsLatin1 = 0x0500;
inline constexpr std::uint32_t kTextEncodingUTF8 = 0x08000100;

// The system encoding: always UTF-8 here.
std::uint32_t Str_SystemEncoding();

// The 16-bit string in the system encoding (UTF-8), terminated. Null input gives "". Units that
// cannot be converted (unpaired surrogates) become '?'. The result belongs to the calling
// thread and stays valid until that thread converts again in the same slot (0 or 1).
const char* Str_ToNarrow(const TCHAR* text, int slot = 0);

// The narrow string (system encoding, or Windows Latin-1 when `windowsLatin1` is set) as a
// terminated 16-bit string. Null input gives an empty string; bytes that cannot be converted
// become U+FFFD. The result belongs to the calling thread and stays valid until that thread
// converts again in the same slot (0 or 1). The worker's build always reads UTF-8.
const TCHAR* Str_ToWide(const char* text, bool windowsLatin1 = false, int slot = 0);

// The 16-bit string in the system encoding in a buffer of the calling thread that stays valid
// until its next call; null for a null string.
const char* Str_ToSystemEncoding(const TCHAR* text);

// Our stand-in for a platform string object: UTF-8 text.
using PlatformString = std::string;

// A new platform string holding the string's units up to its terminator (null: empty).
PlatformString Str_CreateCFString(const TCHAR* text);

// The platform string's first min(511, length) units, terminated, in a 512-unit buffer of the
// calling thread that stays valid until its next call.
const TCHAR* Str_FromCFString(const PlatformString& text);

// Whole-string conversions used by the readers of outside text (never fail; bad input is
// replaced as above).
std::u16string Str_Utf8ToUtf16(std::string_view text);
std::string Str_Utf16ToUtf8(std::u16string_view text);

// Length of a terminated 16-bit string in units (0 for null).
std::size_t Str_Length(const TCHAR* text);

// ---- 8-bit text of old files ----------------------------------------------------------------

// Maps the bytes in place from Latin-1 to Mac OS Roman: 0x91 becomes an apostrophe, 0xC0-0xFF
// go through the Mac OS Roman code of the same character (the eight characters Mac OS Roman
// lacks become ASCII look-alikes), every other byte stays. A count of 0 or below changes
// nothing.
void Str_Latin1ToMacRoman(unsigned char* bytes, std::int64_t count);

// The UTF-16 unit of one Mac OS Roman byte (every Mac OS Roman character is in the BMP).
TCHAR Str_MacRomanToUnit(unsigned char byte);

// Decodes `count` Mac OS Roman bytes into `out` (room for `outCapacity` units): at most
// outCapacity - 1 units, then a terminator. Returns the units written, terminator excluded
// (0 and nothing written when `outCapacity` is 0).
std::size_t Str_MacRomanToWide(const unsigned char* bytes, std::size_t count, TCHAR* out,
                               std::size_t outCapacity);

// ---- Character classes -----------------------------------------------------------------------

// Class masks of the standard library's character table.
inline constexpr unsigned kCharClassAlpha = 0x100;
inline constexpr unsigned kCharClassDigit = 0x400;
inline constexpr unsigned kCharClassLower = 0x1000;
inline constexpr unsigned kCharClassSpace = 0x4000;
inline constexpr unsigned kCharClassUpper = 0x8000;

// 1 when the character (a Unicode code point) has a class in the mask, else 0. ASCII codes use
// the C locale's table; other codes use the Unicode character database, so results do not
// depend on the machine's locale. Negative codes have no class.
int Chr_IsType(int code, unsigned mask);
bool Chr_IsASCII(unsigned code);
// As `Chr_IsType` for codes up to 255 (Latin-1); 0 above.
int Chr_IsTypeLatin1(int code, unsigned mask);

bool Char_IsLower(int code);
bool Char_IsUpper(int code);
bool Char_IsAlpha(int code);
bool Char_IsAlnum(int code);  // letter or digit

// U+1100-11FF, U+2E80-2FD5, U+3040-30FF, U+3100-312F, U+3130-318F, U+31A0-31B7, U+3200-32FF,
// U+3400-9FFF, U+A000-A4CF, U+AC00-D7A3, U+F900-FAFF, U+FF00-FFEF.
bool Char_IsCJKBlock(TCHAR unit);
// `Char_IsCJKBlock`, or U+3021-3029, or U+3038-303A.
bool Char_IsIdeogram(TCHAR unit);
// True when any unit of the terminated string is ideographic.
bool Str_HasIdeogram(const TCHAR* text);

// ---- Paths and numbers -----------------------------------------------------------------------

// Points just after the last unit of `path` equal to `*separator`, or at `path` when none is
// (an empty path gives the path; a lone separator gives its terminator).
TCHAR* Str_LeafNameWithSeparator(TCHAR* path, const TCHAR* separator);
const TCHAR* Str_LeafNameWithSeparator(const TCHAR* path, const TCHAR* separator);
// `Str_LeafNameWithSeparator` with '/'.
TCHAR* Str_LeafName(TCHAR* path);
const TCHAR* Str_LeafName(const TCHAR* path);

// Copies at most `capacity` - 1 units of `text` (null: nothing) into `out` and fills the rest
// of its `capacity` units with 0.
void Str_CopyPadded(TCHAR* out, const TCHAR* text, int capacity);

// The folder part of `path` into `out` (which needs as many units as `path` plus its
// terminator): /a/b.txt gives /a, /b.txt gives /, b.txt gives the empty string.
void Str_DirectoryName(const TCHAR* path, TCHAR* out);

// Replaces the extension of the file name in place (cut at the last '.' after the last '/'),
// then appends '.' and `extension` (given without the point). The result is kept below 2048
// units; the buffer must hold the result.
void Str_SetExtension(TCHAR* name, const TCHAR* extension);

// The leaf name of `path` into `out` (room for the leaf name and its terminator), cut at a '.'
// among its last 5 units: song.aiff gives song, archive.backup stays as it is.
void CopyPathWithoutExtension(TCHAR* out, const TCHAR* path);

// The decimal digits of `number`, terminated; `out` needs room for 11 units.
void Str_UIntToWide(TCHAR* out, std::uint32_t number);

// Four lower-case hexadecimal digits ("%04x") into `out` (at least 5 units); numbers above
// 0xFFFF and negative numbers give ffff.
void FormatHex4(TCHAR* out, int number);

// Called on 16-bit text put into or taken from the score's stored object records; the text is
// already in host order, so nothing changes.
void Str_SwapToHost(TCHAR* text, int lengthUnits);
