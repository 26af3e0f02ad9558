// Helpers shared by the files of the buffered file library (file_buffers.cpp, file_io.cpp,
// file_misc.cpp) and the folder code. Not for other subsystems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "platform/text/tchar.h"

namespace melo::files {

// The calling thread's error block with its message set to the text of `key`; number 0.
OsError* FailWith(const char* key);

// The calling thread's error block as it is (number 0, message unchanged).
OsError* SharedError();

// The unit written after a CR that belongs to a line's own text (a file name may hold a CR): the
// text's CR goes out as CR and this unit, the line's end as CR and LF. No name converted from the
// file system puts this lone low surrogate after a CR (undecodable bytes become 0xDC80-0xDCFF), so
// lines written without the pair read exactly as before.
inline constexpr uint16_t kLineTextCrMark = 0xDFFF;

// Reads the units of one line through `next` (the next unit; false when no whole unit is left)
// into `out` of `capacity` units (0: the line is consumed and nothing stored). The line ends at CR LF, at the
// end of the data, at a CR followed by any unit other than kLineTextCrMark (that unit is consumed, as files
// written before the mark existed expect) and, with `zeroEnds`, at a 0 unit. CR and
// kLineTextCrMark give one CR of the text. Units beyond capacity-1 are consumed and dropped, so
// the next read starts at the next line whatever the line's length.
template <typename NextUnit>
void CollectLineUnits(NextUnit&& next, TCHAR* out, int capacity, bool zeroEnds) {
  int stored = 0;
  uint16_t unit = 0;
  while (next(&unit)) {
    if (unit == 13) {
      uint16_t after = 0;
      if (!next(&after) || after != kLineTextCrMark) break;
    } else if (unit == 0 && zeroEnds) {
      break;
    }
    if (stored < capacity - 1) out[stored++] = static_cast<TCHAR>(unit);
  }
  if (capacity > 0) out[stored] = 0;
}

// Length in units of a 0-terminated 16-bit string (0 for null).
size_t UnitLength(const TCHAR* text);

// The file system's form (UTF-8) of a 16-bit path, through File_ToSystemPath with a buffer of
// `limitBytes`; empty when the path is null or does not fit.
std::string SystemPath(const TCHAR* path, size_t limitBytes = kFileSystemPathBytes);

// Opens the file at `systemPath` with the stdio `mode`, refusing a folder (a folder opens for
// reading on Linux but gives no bytes). Null on failure with the system error number in
// *systemError (EISDIR for a folder).
FILE* OpenSystemStream(const std::string& systemPath, const char* mode, int* systemError);

// Converts UTF-8 bytes (a name the file system gave) to 16-bit text in `out` of `capacity`
// units, cut at capacity-1 units; each byte outside a UTF-8 sequence becomes its byte unit
// (files.h). Returns the units stored.
size_t FromSystemText(const char* text, TCHAR* out, size_t capacity);
// The same without a capacity: the whole name.
std::u16string DecodeSystemName(const char* text);

// Copies a 16-bit string into `out` of `capacity` units, cut and terminated.
void CopyUnits(TCHAR* out, size_t capacity, const TCHAR* text);

// Appends ASCII or 16-bit text to the 0-terminated `out` of `capacity` units, cut and terminated.
void AppendUnits(TCHAR* out, size_t capacity, const TCHAR* text);
void AppendAscii(TCHAR* out, size_t capacity, const char* text);

// Bytes taken from the stream's read row (refilling as needed), or -1 when the stream has no
// read row (the caller then reads the stream itself).
long ReadThroughRow(FILE* stream, uint8_t* dest, size_t count, bool reverse);

// 1 while the stream's read row has (or can fill) unread bytes, 0 at the end of its data, -1
// when the stream has no read row.
int ReadRowHasData(FILE* stream);

// Before a seek or a size query: a write row writes its waiting bytes; a read row forgets its
// unread bytes so that the next read fills from the new position.
void BeforeSeek(FILE* stream);

// What the stream's row adds to the position of the stream beneath it: the waiting bytes of a
// write row, minus the unread bytes of a read row; 0 without a row.
int64_t BufferedOffset(FILE* stream);

}  // namespace melo::files
