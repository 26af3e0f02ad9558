// The primitives of the file library: integers of 8, 16, 24 and 32 bits in either byte order,
// floats, doubles, colours, UTF-16 lines and strings, 8-bit strings and raw blocks. Each goes
// through the stream's buffer when it has one and through the stream itself otherwise; the bytes
// in the file are the same either way.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"

namespace {

using melo::files::ReadThroughRow;

// Writes a whole value: `count` bytes, or with `reverse` the same bytes from last to first.
OsError* PutBytes(FILE* stream, const uint8_t* bytes, size_t count, bool reverse) {
  // Null means a write row has taken the value over, even when its flush failed; the row remembers
  // that for File_Close. A stream without a write row gets a non-null answer and is written
  // directly below.
  if (File_WriteViaBuffer(stream, bytes, count, reverse) == nullptr) {
    return nullptr;
  }
  if (!reverse) {
    // The count written is not passed on; a write error stays in the stream's error flag, which
    // File_Close tests.
    std::fwrite(bytes, 1, count, stream);
    return nullptr;
  }
  // The caller's bytes are const, so a copy is turned round. An odd count leaves its middle byte
  // in place.
  std::vector<uint8_t> reversed(bytes, bytes + count);
  for (size_t i = 0; i < count / 2; ++i) {
    std::swap(reversed[i], reversed[count - 1 - i]);
  }
  std::fwrite(reversed.data(), 1, count, stream);
  return nullptr;
}

// Reads up to `count` bytes into `dest`; with `reverse` the first byte read lands in
// dest[count-1]. Bytes past the end of the data keep their earlier contents. The number read.
size_t GetBytes(FILE* stream, uint8_t* dest, size_t count, bool reverse) {
  const long buffered = ReadThroughRow(stream, dest, count, reverse);
  // 0 is a real answer, a read row at the end of its data, and must not fall through to the
  // stream. Only -1 means there is no read row, and by then the waiting bytes of a write row have
  // been flushed.
  if (buffered >= 0) {
    return static_cast<size_t>(buffered);
  }
  if (!reverse) {
    return std::fread(dest, 1, count, stream);
  }
  size_t got = 0;
  for (; got < count; ++got) {
    const int byte = std::fgetc(stream);
    if (byte == EOF) {
      break;
    }
    // With a count of 4 and two bytes left in the file, those land in dest[3] and dest[2], while
    // dest[0] and dest[1] are not touched.
    dest[count - 1 - got] = static_cast<uint8_t>(byte);
  }
  return got;
}

// A little-endian value of `count` bytes (1..8); missing bytes read as 0.
uint64_t ReadLittle(FILE* stream, size_t count, bool reverse) {
  // The zeros stand in for bytes the file no longer has, and `count` must not exceed 8. When only
  // the byte 12 is left of a 16-bit value, the result is 0x0012, or 0x1200 with `reverse`.
  uint8_t bytes[8] = {};
  GetBytes(stream, bytes, count, reverse);
  uint64_t value = 0;
  for (size_t i = count; i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

void ToLittle(uint64_t value, uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Shifting instead of copying memory makes the order independent of the host: 0x11223344 gives
    // 44 33 22 11.
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The bytes of a 16-bit text (low byte first) followed by the given end units.
std::vector<uint8_t> UnitBytes(const TCHAR* text, std::initializer_list<uint16_t> ending) {
  // A null text has length 0, so only the end units are written for it.
  const size_t length = melo::files::UnitLength(text);
  std::vector<uint8_t> bytes;
  bytes.reserve(2 * (length + ending.size()));
  const auto put = [&bytes](uint16_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  };
  for (size_t i = 0; i < length; ++i) {
    put(static_cast<uint16_t>(text[i]));
  }
  for (uint16_t unit : ending) {
    put(unit);
  }
  return bytes;
}

// The next 16-bit unit of an unbuffered stream, low byte first; false when no whole unit is left.
bool NextUnit(FILE* stream, uint16_t* unit) {
  const int low = std::fgetc(stream);
  if (low == EOF) {
    return false;
  }
  const int high = std::fgetc(stream);
  // A single byte left at the end is consumed and dropped, since it makes no whole unit.
  if (high == EOF) {
    return false;
  }
  *unit = static_cast<uint16_t>(low | (high << 8));
  return true;
}

}  // namespace

int File_Write8(FILE* stream, int value) {
  // Only the low 8 bits go out. The return value carries no error; failures come to light in
  // File_Close.
  const uint8_t byte = static_cast<uint8_t>(value);
  if (File_WriteViaBuffer(stream, &byte, 1, false) != nullptr) {
    std::fputc(byte, stream);
  }
  return 0;
}

int File_Read8(FILE* stream) {
  uint8_t byte = 0;
  const long buffered = ReadThroughRow(stream, &byte, 1, false);
  if (buffered >= 0) {
    // A read row at its end leaves `byte` at 0, whereas the stream path below passes on EOF, so
    // the result shows the end of data only without a read row.
    return byte;
  }
  return std::fgetc(stream);
}

OsError* File_Write16(FILE* stream, uint32_t value) {
  // Bits above the low 16 are dropped: 0x12345 goes out as 45 23.
  File_Write8(stream, static_cast<int>(value & 0xFF));
  File_Write8(stream, static_cast<int>((value >> 8) & 0xFF));
  return nullptr;
}

uint16_t File_Read16(FILE* stream) { return static_cast<uint16_t>(ReadLittle(stream, 2, false)); }

OsError* File_Write16BE(FILE* stream, uint32_t value) {
  File_Write8(stream, static_cast<int>((value >> 8) & 0xFF));
  File_Write8(stream, static_cast<int>(value & 0xFF));
  return nullptr;
}

// Reading in reverse puts the first byte of the file in the high place, so ReadLittle serves both
// orders: 12 34 gives 0x1234.
uint16_t File_Read16BE(FILE* stream) { return static_cast<uint16_t>(ReadLittle(stream, 2, true)); }

OsError* File_Write24(FILE* stream, uint32_t value) {
  // The shifts 0, 8 and 16 write 0x010203 as 03 02 01; the top byte of `value` is ignored.
  for (int shift = 0; shift <= 16; shift += 8) {
    File_Write8(stream, static_cast<int>((value >> shift) & 0xFF));
  }
  return nullptr;
}

// The result is not sign-extended and lies between 0 and 0xFFFFFF.
uint32_t File_Read24(FILE* stream) { return static_cast<uint32_t>(ReadLittle(stream, 3, false)); }

OsError* File_Write24BE(FILE* stream, uint32_t value) {
  for (int shift = 16; shift >= 0; shift -= 8) {
    File_Write8(stream, static_cast<int>((value >> shift) & 0xFF));
  }
  return nullptr;
}

uint32_t File_Read24BE(FILE* stream) { return static_cast<uint32_t>(ReadLittle(stream, 3, true)); }

OsError* File_Write32(FILE* stream, uint32_t value) {
  uint8_t bytes[4];
  ToLittle(value, bytes, 4);
  return PutBytes(stream, bytes, 4, false);
}

uint32_t File_Read32(FILE* stream) { return static_cast<uint32_t>(ReadLittle(stream, 4, false)); }

OsError* File_Write32BE(FILE* stream, uint32_t value) {
  uint8_t bytes[4];
  ToLittle(value, bytes, 4);
  // The bytes are laid out low first, and PutBytes turns them round on their way out.
  return PutBytes(stream, bytes, 4, true);
}

uint32_t File_Read32BE(FILE* stream) { return static_cast<uint32_t>(ReadLittle(stream, 4, true)); }

OsError* File_WriteFloat(FILE* stream, float value) {
  uint32_t bits = 0;
  // Copying the bit pattern into an integer lets ToLittle fix the byte order, with no numeric
  // conversion of the value.
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[4];
  ToLittle(bits, bytes, 4);
  return PutBytes(stream, bytes, 4, false);
}

float File_ReadFloat(FILE* stream) {
  const uint32_t bits = static_cast<uint32_t>(ReadLittle(stream, 4, false));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

OsError* File_WriteDouble(FILE* stream, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  ToLittle(bits, bytes, 8);
  return PutBytes(stream, bytes, 8, false);
}

double File_ReadDouble(FILE* stream) {
  const uint64_t bits = ReadLittle(stream, 8, false);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

OsError* File_WriteRGB(FILE* stream, RGBColor colour) {
  // Each component is cut to its high byte, so 0xABCD is stored as AB and File_ReadRGB gives back
  // 0xAB00.
  File_Write8(stream, colour.red >> 8);
  File_Write8(stream, colour.green >> 8);
  File_Write8(stream, colour.blue >> 8);
  // Pads the record to four bytes. File_ReadRGB reads this byte and ignores it, so the two must
  // keep the same length.
  File_Write8(stream, 0);
  return nullptr;
}

RGBColor File_ReadRGB(FILE* stream) {
  uint8_t bytes[4] = {};
  GetBytes(stream, bytes, 4, false);
  return RGBColor{static_cast<uint16_t>(bytes[0] << 8), static_cast<uint16_t>(bytes[1] << 8),
                  static_cast<uint16_t>(bytes[2] << 8)};
}

OsError* File_WriteLineW(FILE* stream, const TCHAR* text) {
  // A CR of the text is followed by its mark, so that readers never take it for the line's end.
  std::u16string units;
  for (size_t i = 0, length = melo::files::UnitLength(text); i < length; ++i) {
    units.push_back(text[i]);
    // The text a, CR, b goes out as the units 0061 000D DFFF 0062, then 000D 000A for the line's
    // end.
    if (text[i] == 13) units.push_back(static_cast<TCHAR>(melo::files::kLineTextCrMark));
  }
  const std::vector<uint8_t> bytes = UnitBytes(units.c_str(), {13, 10});
  return PutBytes(stream, bytes.data(), bytes.size(), false);
}

void File_ReadLineW(FILE* stream, TCHAR* out, int capacity) {
  // Returns without consuming anything, so the stream still stands at the start of the line.
  if (out == nullptr || capacity <= 0) {
    return;
  }
  // Null means a read row supplied the line. The terminator 13 selects the CR rules of
  // CollectLineUnits there, but a 0 unit does not end the line on that path, as it does on the one
  // below.
  if (File_ReadUntilUnit(stream, out, capacity, 13) == nullptr) {
    return;
  }
  melo::files::CollectLineUnits([stream](uint16_t* unit) { return NextUnit(stream, unit); }, out, capacity,
                                true);
}

OsError* File_WriteStringW(FILE* stream, const TCHAR* text) {
  const std::vector<uint8_t> bytes = UnitBytes(text, {0});
  return PutBytes(stream, bytes.data(), bytes.size(), false);
}

void File_ReadStringW(FILE* stream, TCHAR* out, int capacity) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  if (File_ReadUntilUnit(stream, out, capacity, 0) == nullptr) {
    return;
  }
  int stored = 0;
  uint16_t unit = 0;
  // The capacity test comes first, so a full `out` stops the loop before another unit is taken.
  // With a capacity of 4, three units are stored and what follows stays unread.
  while (stored < capacity - 1 && NextUnit(stream, &unit) && unit != 0) {
    out[stored++] = static_cast<TCHAR>(unit);
  }
  out[stored] = 0;
}

void File_ReadStringZ(FILE* stream, char* out, int capacity) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  if (File_ReadUntilByte(stream, out, capacity, 0) == nullptr) {
    return;
  }
  int stored = 0;
  // Reads on after `out` is full, so the next read starts behind the string's 0 whatever its
  // length.
  for (int byte = std::fgetc(stream); byte != EOF && byte != 0; byte = std::fgetc(stream)) {
    if (stored < capacity - 1) {
      out[stored++] = static_cast<char>(byte);
    }
  }
  out[stored] = 0;
}

int32_t File_ReadBytes(FILE* stream, void* block, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  const size_t got = GetBytes(stream, static_cast<uint8_t*>(block), static_cast<size_t>(count), false);
  // Gives the bytes missing, not the bytes read: asking for 10 with 7 left returns 3, and 0 is
  // full success.
  return count - static_cast<int32_t>(got);
}

OsError* File_WriteBytes(FILE* stream, const void* block, int32_t count) {
  if (count <= 0) {
    return nullptr;
  }
  if (File_WriteViaBuffer(stream, block, static_cast<size_t>(count), false) == nullptr) {
    return nullptr;
  }
  // Only an unbuffered write can report a short count here; a buffered one has returned null
  // above, and its failure waits for File_Close.
  if (std::fwrite(block, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count)) {
    return melo::files::SharedError();
  }
  return nullptr;
}

int32_t File_Skip(FILE* stream, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  uint8_t scratch[4096];
  while (count > 0) {
    // Skipping reads and discards, which works through a read row and notices the end of the data.
    // Skipping 5000 with 4500 left takes 4096, then 404 of the 904 still wanted, and returns 500.
    const size_t step = std::min<size_t>(sizeof scratch, static_cast<size_t>(count));
    const size_t got = GetBytes(stream, scratch, step, false);
    count -= static_cast<int32_t>(got);
    if (got < step) {
      break;
    }
  }
  return count;
}

bool File_AtEof(FILE* stream) {
  // This may refill the row, so the end is known before a read fails. Without a read row, feof
  // turns true only after a read has run into the end.
  const int hasData = melo::files::ReadRowHasData(stream);
  if (hasData >= 0) {
    return hasData == 0;
  }
  return std::feof(stream) != 0;
}

bool File_CopyBytes(FILE* dest, FILE* source, int32_t count, int32_t chunkBytes) {
  // A chunk of 0 would never reduce `count`, and the loop would not end.
  if (chunkBytes <= 0) {
    return false;
  }
  if (count < 0) {
    count = File_GetSize(source);
    if (count < 0) {
      return false;
    }
  }
  // A count of 0 gives an empty block, skips the loop and succeeds. Ten bytes in chunks of 4 are
  // copied as 4, 4 and 2.
  std::vector<uint8_t> block(static_cast<size_t>(std::min(count, chunkBytes)));
  while (count > 0) {
    const int32_t step = std::min(count, chunkBytes);
    // A short chunk is not written at all, but the chunks before it stay in `dest`.
    if (File_ReadBytes(source, block.data(), step) != 0) {
      return false;
    }
    if (File_WriteBytes(dest, block.data(), step) != nullptr) {
      return false;
    }
    count -= step;
  }
  return true;
}
