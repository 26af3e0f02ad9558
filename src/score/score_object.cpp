// Packed score objects: lengths, sign-magnitude fields, decoding and encoding, conversion
// between file versions with coordinate scaling, chord text accessors and readable dumps.
#include "score/score_object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "score/score_document.h"

// Reads only the first byte and, for a text, its length field. The result is the length the object
// claims, which may exceed available, so a caller walking unchecked bytes has to compare the two
// as WalkScoreStream does. Empty input or a cut length field gives -1.
int ScoreObjectLengthIn(const uint8_t* object, size_t available, int version) {
  ByteReader bytes(object, available);
  const uint8_t first = bytes.U8();
  if (!bytes.ok()) return -1;
  switch (ScoreObjectKindOf(first)) {
    case ScoreObjectKind::kBarLine:
    case ScoreObjectKind::kKeySignature:
      return 1;
    case ScoreObjectKind::kClef:
    case ScoreObjectKind::kTimeSignature:
    case ScoreObjectKind::kRest:
      return 2;
    case ScoreObjectKind::kChord:
      // The low three bits of the first byte are the kind and the upper five the number of heads,
      // one byte each: 0 to 31 heads make 5 to 36 bytes.
      return 5 + (first >> 3);
    case ScoreObjectKind::kSymbol:
      return 5;
    case ScoreObjectKind::kText: {
      // The length field: 16 bits from version 3 on, 8 before.
      const int length = version >= 3 ? bytes.U16() + 3 : bytes.U8() + 2;
      // The stored number counts only the bytes behind the length field. A stored 10 means 13
      // bytes in all from version 3 on, with the kind byte and a two-byte field, and 12 before.
      return bytes.ok() ? length : -1;
    }
  }
  return -1;
}

// Three bytes are the most a length can depend on: the kind byte and a 16-bit field. The version
// is that of the global document, so objects in another format need ScoreObjectLengthIn.
int ScoreObjectLength(const uint8_t* object) {
  // The object lies whole in its stream, so its length field is readable.
  return ScoreObjectLengthIn(object, 3, g_ScoreStreamVersion);
}

// Bit 7 is the sign and the rest the magnitude, not two's complement: 0x85 is -5, and 0x80, a
// negative zero, reads as 0.
int SignMagnitude8ToInt(uint8_t value) { return (value & 0x80) ? -(value & 0x7F) : (value & 0x7F); }

// Magnitudes above 127 saturate instead of wrapping: -200 becomes 0xFF, which reads back as -127.
// Zero is written without a sign bit.
uint8_t IntToSignMagnitude8(int value) {
  const int magnitude = std::min(value < 0 ? -value : value, 127);
  return static_cast<uint8_t>(magnitude | (value < 0 ? 0x80 : 0));
}

int SignMagnitude16ToInt(uint16_t value) { return (value & 0x8000) ? -(value & 0x7FFF) : (value & 0x7FFF); }

// The same with 15 bits of magnitude: 40000 is stored as 0x7FFF.
uint16_t IntToSignMagnitude16(int value) {
  const int magnitude = std::min(value < 0 ? -value : value, 32767);
  return static_cast<uint16_t>(magnitude | (value < 0 ? 0x8000 : 0));
}

// The group tells which coordinate fields stand at the start of a text's body, for scaling and for
// the dumps alike. Sub-kinds not listed (11, 15 and 26 to 31) count as raw, so their bytes are
// never scaled; a new sub-kind with coordinates has to be added here.
TextGroup TextGroupOf(int subKind) {
  switch (subKind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 12:
    case 14:
    case 21:
    case 22:
    case 23:
    case 24:
      return TextGroup::kOffset;
    case 5:
    case 6:
    case 7:
    case 8:
    case 13:
    case 16:
    case 17:
    case 20:
    case 25:
      return TextGroup::kPage;
    case 18:
    case 19:
      return TextGroup::kHairpin;
    default:
      return TextGroup::kRaw;
  }
}

// ---- Decoding and encoding ------------------------------------------------------------------

namespace {

inline bool Bit(uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }
inline uint8_t Flag(bool on, int bit) { return static_cast<uint8_t>(on ? (1 << bit) : 0); }

}  // namespace

// Reads the object without a bound, so it must lie whole at o. Only the fields of its own kind are
// set; the others keep the defaults of ScoreObjectFields. Bits without a clear field are carried
// along as well, so that EncodeScoreObject can write them back.
ScoreObjectFields DecodeScoreObject(const uint8_t* o, int version) {
  ScoreObjectFields f;
  f.kind = ScoreObjectKindOf(o[0]);
  switch (f.kind) {
    case ScoreObjectKind::kBarLine:
      // The whole byte is the code, because the layout marks share this kind and differ only in
      // their upper bits.
      f.code = o[0];
      break;
    case ScoreObjectKind::kClef:
      f.clefType = (o[0] >> 3) & 0x0F;
      f.clefFlag = Bit(o[0], 7);
      f.octave = o[1] & 7;
      f.hidden = Bit(o[1], 3);
      f.clefSpare = o[1] >> 4;
      break;
    case ScoreObjectKind::kKeySignature:
      f.sharps = Bit(o[0], 3);
      f.keyCount = (o[0] >> 4) & 7;
      f.hidden = Bit(o[0], 7);
      break;
    case ScoreObjectKind::kTimeSignature:
      f.numerator = o[0] >> 3;
      f.denominatorCode = o[1] & 7;
      f.invisible = Bit(o[1], 3);
      f.symbolForm = Bit(o[1], 5);
      f.ignored = Bit(o[1], 7);
      // Bits 4 and 6 are kept in place, unshifted, and the encoder ORs them back with the same
      // mask.
      f.timeSpare = o[1] & 0x50;
      break;
    case ScoreObjectKind::kChord:
      f.simultaneous = Bit(o[1], 0);
      f.keepMark = Bit(o[1], 1);
      f.duration = (o[1] >> 2) & 0x0F;
      f.dots = o[1] >> 6;
      f.chordByte2Low = o[2] & 3;
      f.splitMark = Bit(o[2], 2);
      f.crossStaff = (o[2] >> 3) & 3;
      f.articulation = o[2] >> 5;
      f.articulationFlags = o[3] & 0x7F;
      f.small = Bit(o[3], 7);
      f.headShape = o[4] & 3;
      f.grace = Bit(o[4], 2);
      f.voice = (o[4] >> 3) & 3;
      f.stemDown = Bit(o[4], 5);
      f.beamed = Bit(o[4], 6);
      f.beamStart = Bit(o[4], 7);
      f.heads.assign(o + 5, o + 5 + (o[0] >> 3));
      break;
    case ScoreObjectKind::kRest:
      f.multiBar = Bit(o[0], 3);
      f.voice = o[1] >> 6;
      // The two forms share the voice bits but use the remaining bits differently, so bit 3 of the
      // first byte has to be tested before those are read.
      if (f.multiBar) {
        f.barCount = static_cast<uint16_t>(BarRestCount(o));
      } else {
        // A rest has three bits for its duration where a chord has four, so it reaches only codes
        // 0 to 7.
        f.duration = (o[0] >> 4) & 7;
        f.simultaneous = Bit(o[0], 7);
        f.dots = o[1] & 3;
        f.mark = (o[1] >> 2) & 7;
        f.hidden = Bit(o[1], 5);
      }
      break;
    case ScoreObjectKind::kSymbol:
      f.code = (o[0] >> 3) & 0x0F;
      f.symbolHighBit = Bit(o[0], 7);
      std::memcpy(f.symbolBytes, o + 1, 4);
      break;
    case ScoreObjectKind::kText: {
      f.code = o[0] >> 3;
      const int length = ScoreObjectLengthIn(o, 3, version);
      // The body starts behind the kind byte and the length field and still includes the
      // coordinates.
      const int start = 1 + TextLengthFieldBytes(version);
      f.body.assign(o + start, o + length);
      break;
    }
  }
  return f;
}

// The inverse of DecodeScoreObject for the given version. Values are cut to the width of their bit
// fields, so one that is out of range loses its high bits rather than spilling into a neighbouring
// field.
std::vector<uint8_t> EncodeScoreObject(const ScoreObjectFields& f, int version) {
  const uint8_t kind = static_cast<uint8_t>(f.kind);
  switch (f.kind) {
    case ScoreObjectKind::kBarLine:
      return {static_cast<uint8_t>(f.code & 0xF8)};
    case ScoreObjectKind::kClef:
      return {static_cast<uint8_t>(kind | (f.clefType & 0x0F) << 3 | Flag(f.clefFlag, 7)),
              static_cast<uint8_t>((f.octave & 7) | Flag(f.hidden, 3) | (f.clefSpare << 4))};
    case ScoreObjectKind::kKeySignature:
      return {static_cast<uint8_t>(kind | Flag(f.sharps, 3) | (f.keyCount & 7) << 4 | Flag(f.hidden, 7))};
    case ScoreObjectKind::kTimeSignature:
      return {static_cast<uint8_t>(kind | f.numerator << 3),
              static_cast<uint8_t>((f.denominatorCode & 7) | Flag(f.invisible, 3) | Flag(f.symbolForm, 5) |
                                   Flag(f.ignored, 7) | (f.timeSpare & 0x50))};
    case ScoreObjectKind::kChord: {
      // The head count has five bits in the first byte; heads beyond the 31st are dropped so that
      // count and bytes agree.
      const size_t count = std::min<size_t>(f.heads.size(), 31);
      std::vector<uint8_t> out = {
          static_cast<uint8_t>(kind | count << 3),
          static_cast<uint8_t>(Flag(f.simultaneous, 0) | Flag(f.keepMark, 1) | (f.duration & 0x0F) << 2 |
                               (f.dots & 3) << 6),
          static_cast<uint8_t>((f.chordByte2Low & 3) | Flag(f.splitMark, 2) | (f.crossStaff & 3) << 3 |
                               (f.articulation & 7) << 5),
          static_cast<uint8_t>((f.articulationFlags & 0x7F) | Flag(f.small, 7)),
          static_cast<uint8_t>((f.headShape & 3) | Flag(f.grace, 2) | (f.voice & 3) << 3 |
                               Flag(f.stemDown, 5) | Flag(f.beamed, 6) | Flag(f.beamStart, 7))};
      out.insert(out.end(), f.heads.begin(), f.heads.begin() + static_cast<std::ptrdiff_t>(count));
      return out;
    }
    case ScoreObjectKind::kRest:
      if (f.multiBar) {
        // The count is split: its low four bits fill the upper half of the first byte, the next
        // six the low bits of the second, 1023 at most. 300 bars (0x12C) in voice 0 give 0xCD and
        // 0x12. The constant 0x0D is the rest kind with the multi-bar bit set.
        return {static_cast<uint8_t>(0x0D | (f.barCount & 0x0F) << 4),
                static_cast<uint8_t>(((f.barCount >> 4) & 0x3F) | (f.voice & 3) << 6)};
      }
      return {
          static_cast<uint8_t>(kind | (f.duration & 7) << 4 | Flag(f.simultaneous, 7)),
          static_cast<uint8_t>((f.dots & 3) | (f.mark & 7) << 2 | Flag(f.hidden, 5) | (f.voice & 3) << 6)};
    case ScoreObjectKind::kSymbol:
      return {static_cast<uint8_t>(kind | (f.code & 0x0F) << 3 | Flag(f.symbolHighBit, 7)), f.symbolBytes[0],
              f.symbolBytes[1], f.symbolBytes[2], f.symbolBytes[3]};
    case ScoreObjectKind::kText: {
      // A body longer than the length field can express is cut, so the stored length always
      // matches the bytes that follow.
      const size_t maxBody = version >= 3 ? 0xFFFF : 0xFF;
      const size_t length = std::min(f.body.size(), maxBody);
      std::vector<uint8_t> out = {static_cast<uint8_t>(kind | f.code << 3), static_cast<uint8_t>(length)};
      if (version >= 3) out.push_back(static_cast<uint8_t>(length >> 8));
      out.insert(out.end(), f.body.begin(), f.body.begin() + static_cast<std::ptrdiff_t>(length));
      return out;
    }
  }
  return {};
}

// ---- Conversions ---------------------------------------------------------------------------

void DownConvertScoreObject(uint8_t* o, int length, int v) {
  // Rewrites the object in place for target version v and never changes its length, so offsets
  // into the stream stay valid. The tests add up: a target of version 3 or less also gets the
  // changes made for version 4.
  switch (ScoreObjectKindOf(o[0])) {
    case ScoreObjectKind::kBarLine:
      if (v <= 4 && o[0] == kBarCodaGap) o[0] = kBarSingle;
      break;
    case ScoreObjectKind::kClef:
      // The mask picks the clef type alone, here type 10. The whole byte is replaced, so the
      // result is type 1 with the flag in bit 7 cleared.
      if (v <= 3 && (o[0] & 0x78) == 0x50) o[0] = 0x09;
      break;
    case ScoreObjectKind::kKeySignature:
      // Drops the hidden flag; the key itself stays.
      if (v <= 4) o[0] &= 0x7F;
      break;
    case ScoreObjectKind::kTimeSignature:
      break;
    case ScoreObjectKind::kChord:
      // Bits 3 and 4 are the voice. Voices 2 and 3 both become 2, while 0 and 1 have bit 4 clear
      // and are left alone.
      if (v <= 3 && Bit(o[4], 4)) o[4] = static_cast<uint8_t>((o[4] & ~0x18) | 0x10);
      // Clears bits 2 to 4, the split mark and the cross-staff field.
      if (v <= 4) o[2] &= 0xE3;
      break;
    case ScoreObjectKind::kRest:
      if (v <= 3 && Bit(o[1], 7)) o[1] = static_cast<uint8_t>((o[1] & 0x3F) | 0x80);
      // Clears the mark and the hidden flag, bits 2 to 5. A multi-bar rest is left out because
      // there the same bits belong to its bar count, which the mask would damage.
      if (v <= 4 && !Bit(o[0], 3)) o[1] &= 0xC3;
      break;
    case ScoreObjectKind::kSymbol: {
      if (v <= 3 && Bit(o[2], 7)) o[2] = static_cast<uint8_t>((o[2] & 0x3F) | 0x80);
      const int subKind = (o[0] & 0x7F) >> 3;
      // Both sub-kinds turn into sub-kind 15 with the high bit set. The remaining four bytes stay,
      // so the object is still five bytes long.
      if (v <= 4 && (subKind == 10 || subKind == 12)) o[0] = 0xFE;
      break;
    }
    case ScoreObjectKind::kText: {
      if (v > 4) break;
      const int subKind = o[0] >> 3;
      // 0x07 is the text kind with sub-kind 0, plain staff text. It is in the same coordinate
      // group as 9 and 10, so the offset bytes keep their meaning.
      if (subKind == 9 || subKind == 10) o[0] = 0x07;
      if (subKind == 12) {
        o[0] = 0x07;
        // The bracket length leaves; the text moves down and a zero byte keeps the length.
        const int ending = TextFieldOffset(v) + 2;
        // With ending at 5 and a length of 9, bytes 6 to 8 move to 5 to 7 and byte 8 becomes 0. If
        // the object stops before this byte there is nothing to take out.
        if (ending < length) {
          std::memmove(o + ending, o + ending + 1, static_cast<size_t>(length - ending - 1));
          o[length - 1] = 0;
        }
      }
      break;
    }
  }
}

// Folds the upper voices: where the high voice bit is set, both voice bits are cleared, so voices
// 2 and 3 become 0 while 0 and 1 stay. Like the down conversion it works in place and keeps the
// length.
void UpConvertScoreObject(uint8_t* o, int length) {
  (void)length;
  switch (ScoreObjectKindOf(o[0])) {
    case ScoreObjectKind::kChord:
      if (Bit(o[4], 4)) o[4] &= static_cast<uint8_t>(~0x18);
      break;
    case ScoreObjectKind::kRest:
      if (Bit(o[1], 7)) o[1] &= 0x3F;
      break;
    case ScoreObjectKind::kSymbol:
      if (Bit(o[2], 7)) o[2] &= 0x3F;
      break;
    default:
      break;
  }
}

namespace {

enum class Scale { kHalve, kDouble };

// Scales the magnitude and leaves the sign bit alone. Halving rounds away from zero, so 5 becomes
// 3 and a 1 never vanishes; doubling stops at 127, so 70 becomes 127. Halving and then doubling
// therefore need not give the old value back: 5, 3, 6.
void ScaleSignMagnitude8(uint8_t* byte, Scale scale) {
  const int magnitude = *byte & 0x7F;
  const int scaled = scale == Scale::kHalve ? (magnitude + 1) >> 1 : std::min(magnitude * 2, 0x7F);
  *byte = static_cast<uint8_t>((*byte & 0x80) | scaled);
}

uint16_t Word(const uint8_t* at) { return ByteReader(at, 2).U16(); }
// Stores the low byte first and drops everything above 16 bits, so the scaling functions limit
// their values before they call it.
void PutWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void ScaleUnsigned16(uint8_t* at, Scale scale) {
  // Held in 32 bits so that neither the rounding nor the doubling can wrap: 0xFFFF halves to
  // 0x8000, and 40000 doubles to the limit 65535.
  const uint32_t w = Word(at);
  PutWord(at, scale == Scale::kHalve ? (w + 1) >> 1 : std::min<uint32_t>(w * 2, 0xFFFF));
}

void ScaleSignMagnitude16(uint8_t* at, Scale scale) {
  const uint32_t w = Word(at);
  const uint32_t d = w & 0x7FFF;
  // The limit is 0x7FFF rather than 0xFFFF, since a larger magnitude would run into the sign bit.
  const uint32_t scaled = scale == Scale::kHalve ? (d + 1) >> 1 : std::min<uint32_t>(d * 2, 0x7FFF);
  PutWord(at, (w & 0x8000) | scaled);
}

void ScaleUnsigned8(uint8_t* byte, Scale scale) {
  *byte = static_cast<uint8_t>(scale == Scale::kHalve ? (*byte + 1) >> 1 : std::min(*byte * 2, 0xFF));
}

// Scales just the coordinate bytes of a text, with the field offset taken from version; other
// kinds return untouched. Each field is checked against length by itself, so a short object has
// the fields it holds scaled and nothing behind it written.
void ScaleTextCoordinates(uint8_t* o, int length, int version, Scale scale) {
  if (ScoreObjectKindOf(o[0]) != ScoreObjectKind::kText) return;
  const int f = TextFieldOffset(version);
  auto fits = [&](int offset, int size) { return offset + size <= length; };
  switch (TextGroupOf(o[0] >> 3)) {
    case TextGroup::kOffset:
      if (fits(f, 1)) ScaleSignMagnitude8(o + f, scale);
      if (fits(f + 1, 1)) ScaleSignMagnitude8(o + f + 1, scale);
      break;
    case TextGroup::kPage:
      // Page texts hold two unsigned 16-bit positions, so all sixteen bits are magnitude here.
      if (fits(f, 2)) ScaleUnsigned16(o + f, scale);
      if (fits(f + 2, 2)) ScaleUnsigned16(o + f + 2, scale);
      break;
    case TextGroup::kHairpin:
      // The seven bytes of a hairpin, in order: start x (16 bits), start y (8), length (16), end
      // (8) and opening (8). The opening has no sign bit and doubles up to 255.
      if (fits(f, 2)) ScaleSignMagnitude16(o + f, scale);
      if (fits(f + 2, 1)) ScaleSignMagnitude8(o + f + 2, scale);
      if (fits(f + 3, 2)) ScaleSignMagnitude16(o + f + 3, scale);
      if (fits(f + 5, 1)) ScaleSignMagnitude8(o + f + 5, scale);
      if (fits(f + 6, 1)) ScaleUnsigned8(o + f + 6, scale);
      break;
    case TextGroup::kRaw:
      break;
  }
}

}  // namespace

void HalveTextCoordinates(uint8_t* object, int length, int version) {
  ScaleTextCoordinates(object, length, version, Scale::kHalve);
}

void DoubleTextCoordinates(uint8_t* object, int length, int version) {
  ScaleTextCoordinates(object, length, version, Scale::kDouble);
}

// Checks that the bytes are a chain of whole objects closed by exactly one staff end mark in the
// last byte. Empty input fails, as does a stream without that mark. The layout marks passed are
// appended to marks, which is not cleared first and may hold some of them even when the result is
// false.
bool WalkScoreStream(const uint8_t* bytes, size_t length, int version, std::vector<uint8_t>* marks) {
  size_t at = 0;
  while (at < length) {
    const int objectLength = ScoreObjectLengthIn(bytes + at, length - at, version);
    // The test for less than 1 comes first: it catches -1 before the cast to an unsigned type
    // would turn it into a huge number, and it guarantees that the walk advances.
    if (objectLength < 1 || static_cast<size_t>(objectLength) > length - at) return false;
    const uint8_t first = bytes[at];
    if (IsLayoutMark(first)) {
      if (first != LayoutMarkSystemEnd && first != LayoutMarkPageStart && first != LayoutMarkStaffEnd)
        return false;
      if (marks != nullptr) marks->push_back(first);
      // Bytes behind the end mark make the stream invalid, even if they would parse as objects.
      if (first == LayoutMarkStaffEnd) return at + 1 == length;
    }
    at += static_cast<size_t>(objectLength);
  }
  return false;  // no staff-end mark
}

// ---- Chord symbols and diagrams -----------------------------------------------------------

int ChordText_PayloadOffsetFor(const uint8_t* o, int version) {
  // 0x77 is the text kind with sub-kind 14. The length byte of 7 stands for two offset bytes and
  // five payload bytes, so the accessors may read up to p + 4. The payload starts one byte later
  // from version 3 on, where the length field is wider. 0 means no chord text and can't be a real
  // offset.
  if (o == nullptr || o[0] != 0x77 || o[1] != 7) return 0;
  return version >= 3 ? 5 : 4;
}

int ChordText_PayloadOffset(const uint8_t* o) { return ChordText_PayloadOffsetFor(o, g_ScoreStreamVersion); }

// The forms without a version read the object in the global document's format. For an object that
// is no chord text the getters return 0, which a valid field can hold too.
int ChordText_GetRoot(const uint8_t* o) { return ChordText_GetRoot(o, g_ScoreStreamVersion); }
int ChordText_GetRoot(const uint8_t* o, int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  return p == 0 ? 0 : o[p + 3] & 0x1F;
}

int ChordText_GetType(const uint8_t* o) { return ChordText_GetType(o, g_ScoreStreamVersion); }
int ChordText_GetType(const uint8_t* o, int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  // The six-bit type crosses a byte border: its low three bits are the top of payload byte 3, its
  // high three the bottom of byte 4.
  return p == 0 ? 0 : (o[p + 3] >> 5) | (o[p + 4] & 7) << 3;
}

int ChordText_GetBass(const uint8_t* o) { return ChordText_GetBass(o, g_ScoreStreamVersion); }
int ChordText_GetBass(const uint8_t* o, int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  return p == 0 ? 0 : o[p + 4] >> 3;
}

bool ChordText_ShowsSymbol(const uint8_t* o) { return ChordText_ShowsSymbol(o, g_ScoreStreamVersion); }
bool ChordText_ShowsSymbol(const uint8_t* o, int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  return p != 0 && Bit(o[p], 1);
}

bool ChordText_ShowsDiagram(const uint8_t* o) { return ChordText_ShowsDiagram(o, g_ScoreStreamVersion); }
bool ChordText_ShowsDiagram(const uint8_t* o, int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  return p != 0 && Bit(o[p], 0);
}

bool ChordText_GetFrets(const uint8_t* o, uint8_t frame[7]) {
  return ChordText_GetFrets(o, frame, g_ScoreStreamVersion);
}
// Unpacks 22 bits that follow the two show flags: four for the first entry, then three for each of
// the other six. When the object is no chord text, frame is left as it was.
bool ChordText_GetFrets(const uint8_t* o, uint8_t frame[7], int version) {
  const int p = ChordText_PayloadOffsetFor(o, version);
  if (p == 0) return false;
  const uint8_t* b = o + p;
  frame[0] = (b[0] >> 2) & 0x0F;
  // The second entry straddles two bytes: a 5 (binary 101) has its low bits 01 at the top of the
  // first byte and its high bit 1 at the bottom of the second.
  frame[1] = static_cast<uint8_t>((b[0] >> 6) | (b[1] & 1) << 2);
  frame[2] = (b[1] >> 1) & 7;
  frame[3] = (b[1] >> 4) & 7;
  frame[4] = static_cast<uint8_t>((b[1] >> 7) | (b[2] & 3) << 1);
  frame[5] = (b[2] >> 2) & 7;
  frame[6] = b[2] >> 5;
  return true;
}

// The counterpart of ChordText_GetFrets for the global document's version. It keeps the
// show-symbol flag in bit 1 and doesn't touch payload bytes 3 and 4, so the symbol survives a
// change of the diagram. Entries are masked to their width: an 8 in one of the last six is stored
// as 0.
bool ChordText_SetFrets(uint8_t* o, bool showDiagram, const uint8_t frame[7]) {
  const int p = ChordText_PayloadOffset(o);
  if (p == 0) return false;
  uint8_t* b = o + p;
  const auto s = [&](int i) { return static_cast<uint8_t>(frame[i] & 7); };
  b[0] = static_cast<uint8_t>((b[0] & 2) | Flag(showDiagram, 0) | (frame[0] & 0x0F) << 2 | (s(1) & 3) << 6);
  b[1] = static_cast<uint8_t>((s(1) >> 2) | s(2) << 1 | s(3) << 4 | (s(4) & 1) << 7);
  b[2] = static_cast<uint8_t>((s(4) >> 1) | s(5) << 2 | s(6) << 5);
  return true;
}

void ChordText_SetSymbol(uint8_t* o, bool showSymbol, int root, int type, int bass) {
  const int p = ChordText_PayloadOffset(o);
  if (p == 0) return;
  uint8_t* b = o + p;
  // Only bit 1 changes; the diagram flag and the fret bits in the same byte have to survive.
  b[0] = static_cast<uint8_t>((b[0] & ~2) | Flag(showSymbol, 1));
  // Root 4, type 21 and bass 9 give 0xA4 here and 0x4A in the next byte: type 21 is split into 5
  // (low bits) and 2 (high bits).
  b[3] = static_cast<uint8_t>((root & 0x1F) | (type & 7) << 5);
  b[4] = static_cast<uint8_t>(((type >> 3) & 7) | (bass & 0x1F) << 3);
}

// ---- Words ------------------------------------------------------------------------------------

namespace {

// Sixteen entries, one for each value of a chord's four-bit duration, so the decoded code can
// index the table without a check.
const char* const kDurationNames[16] = {"128th",  "64th",   "32nd",   "16th",  "eighth", "quarter",
                                        "half",   "whole",  "breve",  "code9", "code10", "code11",
                                        "code12", "code13", "code14", "code15"};

const char* BarName(uint8_t code) {
  switch (code) {
    case 0x00:
      return "bar line";
    case 0x10:
      return "start repeat";
    case 0x18:
      return "end repeat";
    case 0x20:
      return "start and end repeat";
    case 0x30:
      return "double bar line";
    case 0x38:
      return "final bar line";
    case 0x48:
      return "coda gap";
    case 0x80:
      return "system end";
    case 0x88:
      return "page mark";
    case 0x90:
      return "staff end";
    default:
      return "bar line code";
  }
}

// Indexed by the five-bit sub-kind, which is why unnamed sub-kinds have entries too.
const char* const kTextNames[32] = {"staff text",       "lyric",
                                    "text sub-kind 2",  "text sub-kind 3",
                                    "rehearsal mark",   "title",
                                    "composer",         "lyricist",
                                    "copyright",        "coda text",
                                    "segno text",       "text sub-kind 11",
                                    "repeat ending",    "text sub-kind 13",
                                    "chord text",       "fingering",
                                    "staff origin",     "page text",
                                    "crescendo",        "diminuendo",
                                    "page number",      "expression",
                                    "technique",        "tempo",
                                    "note text",        "subtitle",
                                    "text sub-kind 26", "text sub-kind 27",
                                    "text sub-kind 28", "text sub-kind 29",
                                    "text sub-kind 30", "text sub-kind 31"};

std::string TextOf(const uint8_t* at, int count, int version) {
  std::string out;
  if (version >= 3) {
    ByteReader units(at, static_cast<size_t>(std::max(count, 0)));
    while (units.remaining() >= 2) {
      const unsigned unit = units.U16();
      if (unit >= 0x20 && unit < 0x7F) {
        out += static_cast<char>(unit);
      } else {
        char hex[12];
        std::snprintf(hex, sizeof hex, "\\u%04x", unit);
        out += hex;
      }
    }
  } else {
    for (int i = 0; i < count; ++i) {
      if (at[i] >= 0x20 && at[i] < 0x7F) {
        out += static_cast<char>(at[i]);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", at[i]);
        out += hex;
      }
    }
  }
  return out;
}

}  // namespace

// One line for each object, built from the decoded fields. The line buffer holds 255 characters,
// and snprintf cuts a longer text or head list there. length matters only for texts; the other
// kinds have a length given by their first byte.
std::string DescribeScoreObject(const uint8_t* o, int length, int version) {
  char line[256];
  const ScoreObjectFields f = DecodeScoreObject(o, version);
  switch (f.kind) {
    case ScoreObjectKind::kBarLine:
      std::snprintf(line, sizeof line, "%s (0x%02x)", BarName(f.code), f.code);
      return line;
    case ScoreObjectKind::kClef:
      std::snprintf(line, sizeof line, "clef type %d octave %d%s%s", f.clefType, f.octave,
                    f.hidden ? " hidden" : "", f.clefFlag ? " flag" : "");
      return line;
    case ScoreObjectKind::kKeySignature:
      std::snprintf(line, sizeof line, "key %d %s%s", f.keyCount, f.sharps ? "sharps" : "flats",
                    f.hidden ? " hidden" : "");
      return line;
    case ScoreObjectKind::kTimeSignature:
      // The code counts down from 128: code 5 prints 4, code 7 prints 1.
      std::snprintf(line, sizeof line, "time %d/%d%s%s%s", f.numerator, 128 >> f.denominatorCode,
                    f.invisible ? " invisible" : "", f.symbolForm ? " symbol" : "",
                    f.ignored ? " ignored" : "");
      return line;
    case ScoreObjectKind::kChord: {
      std::string heads;
      for (uint8_t head : f.heads) {
        char one[16];
        // Each head byte prints as its low five bits, a slash and its top three bits: 0x45 becomes
        // 5/2.
        std::snprintf(one, sizeof one, "%s%d/%d", heads.empty() ? "" : ",", head & 0x1F, head >> 5);
        heads += one;
      }
      std::snprintf(line, sizeof line, "chord %s dots %d voice %d%s%s%s%s heads [%s]",
                    kDurationNames[f.duration], f.dots, f.voice, f.simultaneous ? " simultaneous" : "",
                    f.stemDown ? " stem down" : "", f.beamed ? (f.beamStart ? " beam start" : " beamed") : "",
                    f.grace ? " grace" : "", heads.c_str());
      return line;
    }
    case ScoreObjectKind::kRest:
      if (f.multiBar) {
        std::snprintf(line, sizeof line, "bar rest %d bars voice %d", f.barCount, f.voice);
      } else {
        std::snprintf(line, sizeof line, "rest %s dots %d voice %d%s%s", kDurationNames[f.duration], f.dots,
                      f.voice, f.hidden ? " hidden" : "", f.simultaneous ? " simultaneous" : "");
      }
      return line;
    case ScoreObjectKind::kSymbol:
      std::snprintf(line, sizeof line, "symbol sub-kind %d span %d voice %d bytes %02x %02x", f.code,
                    SymbolSpan(o), SymbolVoice(o), o[3], o[4]);
      return line;
    case ScoreObjectKind::kText: {
      const int fo = TextFieldOffset(version);
      const char* name = kTextNames[f.code];
      switch (TextGroupOf(f.code)) {
        case TextGroup::kOffset: {
          // Too short for its coordinates: the break leaves only the inner switch, so the object
          // gets the plain name and byte count below.
          if (length < fo + 2) break;
          // A repeat ending has its bracket length between the offsets and the text. Chord text
          // gets an empty string, because its payload is packed bits and not characters.
          const int textAt = fo + (f.code == 12 ? 3 : 2);
          std::string text =
              f.code == 14 ? std::string() : TextOf(o + textAt, std::max(0, length - textAt), version);
          std::snprintf(line, sizeof line, "%s offset %d,%d \"%s\"", name, SignMagnitude8ToInt(o[fo]),
                        SignMagnitude8ToInt(o[fo + 1]), text.c_str());
          return line;
        }
        case TextGroup::kPage: {
          if (length < fo + 4) break;
          const std::string text = TextOf(o + fo + 4, length - fo - 4, version);
          std::snprintf(line, sizeof line, "%s at %d,%d \"%s\"", name, Word(o + fo), Word(o + fo + 2),
                        text.c_str());
          return line;
        }
        case TextGroup::kHairpin:
          if (length < fo + 7) break;
          std::snprintf(line, sizeof line, "%s start %d,%d length %d end %d opening %d", name,
                        SignMagnitude16ToInt(Word(o + fo)), SignMagnitude8ToInt(o[fo + 2]),
                        SignMagnitude16ToInt(Word(o + fo + 3)), SignMagnitude8ToInt(o[fo + 5]), o[fo + 6]);
          return line;
        case TextGroup::kRaw:
          break;
      }
      std::snprintf(line, sizeof line, "%s, %d bytes", name, length);
      return line;
    }
  }
  return "?";
}

// from is a byte offset into bytes, not a count of characters. Before version 3 each byte becomes
// one unit with the same value; later formats take two bytes per unit and ignore an odd last one.
// Control units are kept, unlike in the dump text.
std::u16string ScoreTextUnits(const uint8_t* bytes, int count, int from, int version) {
  std::u16string text;
  ByteReader units(bytes, static_cast<size_t>(std::max(count, 0)));
  units.Skip(from);
  const size_t unitBytes = version >= 3 ? 2 : 1;
  while (units.ok() && units.remaining() >= unitBytes)
    text.push_back(static_cast<char16_t>(units.Unsigned(unitBytes)));
  return text;
}
