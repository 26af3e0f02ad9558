// The packed score object: the one byte format of every staff stream, shared by the score file,
// score creation, the renderer, the editor and every exporter.
//
// A staff stream is a gapless sequence of objects. The low three bits of byte 0 give the kind;
// the kind (and for chords the head count in bits 3-7) fixes the length, except for kind 7
// (texts and other counted objects), whose length is stored behind byte 0: one byte before
// version 3, a 16-bit little-endian word from version 3. Bytes with bit 7 set and kind 0 are the
// layout marks: 0x80 ends a system, 0x88 ends a page, 0x90 ends the stream.
//
// Versions 1 to 5 differ in a few object forms. Writing an older version converts a copy of each
// object down (`DownConvertScoreObject`); reading an old "Manscrpt" file converts up
// (`UpConvertScoreObject`). The score file stores the coordinates of text objects at half their
// value (`HalveTextCoordinates` / `DoubleTextCoordinates`).
//
// Reads `g_ScoreStreamVersion` (score_document.h) only in `ScoreObjectLength` and the chord-text
// accessors without a version argument; everything else takes the version explicitly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ScoreObjectKind : uint8_t {
  kBarLine = 0,  // bar lines and layout marks
  kClef = 1,
  kKeySignature = 2,
  kTimeSignature = 3,
  kChord = 4,
  kRest = 5,
  kSymbol = 6,
  kText = 7,
};

// Layout marks.
inline constexpr uint8_t LayoutMarkSystemEnd = 0x80;
inline constexpr uint8_t LayoutMarkPageStart = 0x88;
inline constexpr uint8_t LayoutMarkStaffEnd = 0x90;
// Bar-line codes the editing core names.
inline constexpr uint8_t kBarSingle = 0x00;
inline constexpr uint8_t kBarStartRepeat = 0x10;
inline constexpr uint8_t kBarEndRepeat = 0x18;
inline constexpr uint8_t kBarDoubleRepeat = 0x20;
inline constexpr uint8_t kBarDouble = 0x30;
inline constexpr uint8_t kBarFinal = 0x38;
inline constexpr uint8_t kBarCodaGap = 0x48;

// The newest stream format version.
inline constexpr int kScoreFormatVersion = 5;

inline ScoreObjectKind ScoreObjectKindOf(uint8_t first) { return static_cast<ScoreObjectKind>(first & 7); }
inline bool IsLayoutMark(uint8_t first) { return (first & 7) == 0 && (first & 0x80) != 0; }
// A kind-0 object below 0x80: a bar line of any code (the coda gap included).
inline bool IsBarLineObject(uint8_t first) { return (first & 0x87) == 0; }

// Bytes of the length field of a kind-7 object, and the offset f of its first field.
inline int TextLengthFieldBytes(int version) { return version >= 3 ? 2 : 1; }
inline int TextFieldOffset(int version) { return version >= 3 ? 3 : 2; }

// Length in bytes of the object that starts at `object`, by the kind rule for `version`.
// `available` is the number of readable bytes from `object` on; -1 when they do not hold the
// length field (never reads past them). The result may exceed `available`: callers that walk
// a stream check it.
int ScoreObjectLengthIn(const uint8_t* object, size_t available, int version);
// The same with the document's `g_ScoreStreamVersion`, for an object known to lie whole in its
// stream.
int ScoreObjectLength(const uint8_t* object);

// Sign-and-magnitude bytes (bit 7 = negative, bits 0-6 the magnitude) and 16-bit words (bit 15).
int SignMagnitude8ToInt(uint8_t value);
uint8_t IntToSignMagnitude8(int value);  // clamps the magnitude to 127
int SignMagnitude16ToInt(uint16_t value);
uint16_t IntToSignMagnitude16(int value);  // clamps the magnitude to 32767

// The sub-kinds of kind-7 objects (byte 0 bits 3-7): staff texts at a note, page texts, signs,
// lines and the staff's origin.
enum TextObjectSubKind : int {
  kTextMisc = 0,
  kTextLyric = 1,
  kTextRehearsal = 4,
  kTextTitle = 5,
  kTextComposer = 6,
  kTextLyricist = 7,
  kTextCopyright = 8,
  kTextCoda = 9,
  kTextSegno = 10,
  kTextRepeatEnding = 12,
  kTextChordSymbol = 14,
  kTextFingering = 15,
  kTextStaffOrigin = 16,
  kTextGeneral = 17,
  kTextCrescendo = 18,
  kTextDiminuendo = 19,
  kTextPageNumber = 20,
  kTextExpression = 21,
  kTextTechnique = 22,
  kTextTempo = 23,
  kTextNote = 24,
  kTextSubtitle = 25,
};

// Sub-kind groups of kind-7 objects (they fix which fields follow the length field).
enum class TextGroup : uint8_t { kOffset, kPage, kHairpin, kRaw };
TextGroup TextGroupOf(int subKind);

// ---- Decoded form ----------------------------------------------------------------------------

// One object, unpacked. Only the fields of the object's kind are meaningful; `EncodeScoreObject`
// of a decoded object gives back its bytes exactly (every bit of every kind has a field).
struct ScoreObjectFields {
  ScoreObjectKind kind = ScoreObjectKind::kBarLine;
  uint8_t code = 0;  // kind 0: the whole byte; kinds 6 and 7: the sub-kind (byte 0 bits 3-7)
  // Clef.
  uint8_t clefType = 0, octave = 0;
  bool clefFlag = false;  // byte 0 bit 7
  uint8_t clefSpare = 0;  // byte 1 bits 4-7, kept
  // Key signature: sharps flag, count, hidden (bit 7).
  bool sharps = false;
  uint8_t keyCount = 0;
  // Time signature.
  uint8_t numerator = 0, denominatorCode = 0;
  bool invisible = false, symbolForm = false, ignored = false;
  uint8_t timeSpare = 0;  // byte 1 bits 4 and 6, kept in place
  // Chord.
  std::vector<uint8_t> heads;  // head bytes: position | accidental << 5
  bool simultaneous = false, keepMark = false, splitMark = false, small = false, grace = false;
  bool stemDown = false, beamed = false, beamStart = false;
  uint8_t duration = 0, dots = 0, crossStaff = 0, articulation = 0, articulationFlags = 0;
  uint8_t headShape = 0, voice = 0, chordByte2Low = 0;
  // Rest (plain: duration, dots, mark, hidden, simultaneous; bar rest: barCount).
  bool multiBar = false;
  uint16_t barCount = 0;
  uint8_t mark = 0;
  bool hidden = false;  // rests, clefs (byte 1 bit 3) and key signatures (bit 7)
  // Symbol: bytes 1-4 as they stand (span and voice in bytes 1-2); bit 7 of byte 0.
  bool symbolHighBit = false;
  uint8_t symbolBytes[4] = {0, 0, 0, 0};
  // Text and other counted objects: the bytes after the length field, exactly.
  std::vector<uint8_t> body;
};

// Unpacks the object at `object` (which holds at least its length) for `version`.
ScoreObjectFields DecodeScoreObject(const uint8_t* object, int version);
// Packs the fields for `version` (kind 7 gets a length field of that version's size).
std::vector<uint8_t> EncodeScoreObject(const ScoreObjectFields& fields, int version);

// The characters of a text in `count` bytes from byte `from` on: 8-bit before version 3, 16-bit
// low byte first from it; a last byte too few for a character is left. Empty when `from` lies
// past the bytes.
std::u16string ScoreTextUnits(const uint8_t* bytes, int count, int from, int version);

// Convenience for readers: symbol span (14 bits, units of 8 ticks) and voice (byte 2 bits 6-7).
inline int SymbolSpan(const uint8_t* object) { return object[1] | ((object[2] & 0x3F) << 8); }
inline int SymbolVoice(const uint8_t* object) { return object[2] >> 6; }
// Multi-bar rest count.
inline int BarRestCount(const uint8_t* object) { return ((object[1] & 0x3F) << 4) | (object[0] >> 4); }
inline bool IsBarRest(const uint8_t* object) { return (object[0] & 0x0F) == 0x0D; }

// ---- Version conversion and the file's coordinate halving ----------------------------------

// Converts the object (a copy, `length` bytes, length unchanged) down to `targetVersion`. The
// object's own form is that of `targetVersion`'s length-field size (the document's version).
void DownConvertScoreObject(uint8_t* object, int length, int targetVersion);
// Up-conversion of objects read from an old "Manscrpt" file (voices of chords, rests, symbols).
void UpConvertScoreObject(uint8_t* object, int length);
// Halves (writing) or doubles (reading) the coordinates of a kind-7 object of `version`; fields
// that do not lie inside the object's `length` bytes are left alone. Doubling clamps each
// magnitude to its field and keeps the sign, so a stored 64 reads back as 127, never as -0.
void HalveTextCoordinates(uint8_t* object, int length, int version);
void DoubleTextCoordinates(uint8_t* object, int length, int version);

// ---- Stream walking ----------------------------------------------------------------------------

// Checks a whole stream of `version`: every object lies inside it, its last byte is 0x90 and no
// 0x90 comes earlier. With `marks`, the layout-mark bytes in stream order are appended to it.
bool WalkScoreStream(const uint8_t* bytes, size_t length, int version, std::vector<uint8_t>* marks);

// ---- Chord symbols and diagrams (sub-kind 14) ----------------------------------------------

// 4 before version 3, 5 from version 3, when byte 0 is 0x77 and byte 1 is 7; otherwise 0.
int ChordText_PayloadOffset(const uint8_t* object);
int ChordText_PayloadOffsetFor(const uint8_t* object, int version);
int ChordText_GetRoot(const uint8_t* object);
int ChordText_GetType(const uint8_t* object);
int ChordText_GetBass(const uint8_t* object);
bool ChordText_ShowsSymbol(const uint8_t* object);
bool ChordText_ShowsDiagram(const uint8_t* object);
// The same for an item of a stream of `version` (the ones above read the open score's version).
int ChordText_GetRoot(const uint8_t* object, int version);
int ChordText_GetType(const uint8_t* object, int version);
int ChordText_GetBass(const uint8_t* object, int version);
bool ChordText_ShowsSymbol(const uint8_t* object, int version);
bool ChordText_ShowsDiagram(const uint8_t* object, int version);
// `frame`: base fret, then strings 1 to 6 (0-6 fret above the base, 7 not played).
bool ChordText_GetFrets(const uint8_t* object, uint8_t frame[7]);
bool ChordText_GetFrets(const uint8_t* object, uint8_t frame[7], int version);
bool ChordText_SetFrets(uint8_t* object, bool showDiagram, const uint8_t frame[7]);
void ChordText_SetSymbol(uint8_t* object, bool showSymbol, int root, int type, int bass);

// ---- Words for tools and tests ------------------------------------------------------------

// One line describing the object ("chord quarter voice 0 heads 16,20" ...), for score_dump.
std::string DescribeScoreObject(const uint8_t* object, int length, int version);

// Calls `visit(offset, object, objectLength)` for each object of a stream of `version` from
// offset `from` on, front to back; stops at the end, at an object that does not lie whole in the
// stream, or when `visit` returns false.
template <typename Visit>
void ForEachScoreObject(const uint8_t* bytes, size_t length, int version, size_t from, Visit visit) {
  size_t at = from;
  while (at < length) {
    const int objectLength = ScoreObjectLengthIn(bytes + at, length - at, version);
    if (objectLength < 1 || static_cast<size_t>(objectLength) > length - at) return;
    if (!visit(at, bytes + at, objectLength)) return;
    at += static_cast<size_t>(objectLength);
  }
}
