// Decoding packed score items into NIFF codes, exact durations, chord heads, rests, beams,
// tuplets, slurs, hairpins, chord symbols and frames.
#include "score/objects/item_decoders.h"

#include <algorithm>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/niff_writer_error.h"

namespace {

// Unpacks score items into plain records, mostly by shifting bits out of a byte and looking the
// result up in the small tables here. Clefs, keys, time signatures, chords and rests first pass
// through `DecodeScoreObject`, and chord texts through the `ChordText_*` accessors; other items
// are read byte by byte. Some decoders take a `caller` and then ask `g_ItemLookAheads` for facts
// that lie beyond the item itself, such as ties or group sizes. The encoders write in place, and
// `EncodeTabChord` also resizes the stream and shifts its page starts.
constexpr int kClefShapes[11] = {1, 1, 3, 3, 3, 3, 2, 2, 6, 6, 4};
// One entry fewer than `kClefShapes`: clef type 10 has no fixed line, so `DecodeClef` computes its
// offset and must not index this table with it.
constexpr int kClefLines[10] = {0, 2, 0, 2, 4, 6, 4, 6, 6, 8};
constexpr int kClefOctaves[8] = {0, 2, 1, 4, 3, 1, 2, 3};
// Rows are head shapes, columns duration codes 0 to 8. There is no fourth row, which is why
// `DecodeChordHeader` rejects head shape 3.
constexpr int kNoteheadShapes[3][9] = {
    {4, 4, 4, 4, 4, 4, 3, 2, 1}, {7, 7, 7, 7, 7, 7, 8, 8, 8}, {6, 6, 6, 6, 6, 6, 5, 5, 5}};
constexpr int kRestClasses[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr int kAccidentals[8] = {0, 3, 4, 2, 5, 1, 7, 6};
// Non-zero only for stored accidentals 6 and 7, which need two codes: 6 gives 7 here above and 4
// as its second.
constexpr int kSecondaryAccidentals[8] = {0, 0, 0, 0, 0, 0, 4, 2};
constexpr int kArticulationBase[7] = {0, 128, 128, 128, 128, 8, 2048};
constexpr int kOrnaments[5] = {7, 2, 1, 5, 6};
// Open-string pitches, lowest string first; `GetTabHeadMidiNote` adds 24, so the 16 of the
// six-string table becomes key 40.
constexpr int kTabStrings4[4] = {4, 9, 14, 19};
constexpr int kTabStrings6[6] = {16, 21, 26, 31, 35, 40};
// Runs parallel to `kKeyAlterations`, so both must change together: code 9 is G with -1, code 10
// plain G.
constexpr char kKeyLetters[] = "CCDDDEEFFGGGAAABB";
constexpr int kKeyAlterations[17] = {0, 1, -1, 0, 1, -1, 0, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0};

// Payload of a text item: the bytes behind its header, and how many there are.
const uint8_t* TextPayload(const uint8_t* item, int* count) {
  const int version = g_ScoreStreamVersion;
  // An item shorter than its header makes the count negative, so a reader of fixed payload bytes
  // has to check the count first.
  const int header = TextFieldOffset(version);
  *count = ScoreObjectLengthIn(item, 3, version) - header;
  return item + header;
}

// The characters of a text from payload byte `from` on, in the document's version.
std::u16string TextCharacters(const uint8_t* payload, int count, int from) {
  return ScoreTextUnits(payload, count, from, g_ScoreStreamVersion);
}

}  // namespace

CBeatCounter DecodeDuration(int code, int dots) {
  NiffAssert(code >= 0 && code <= 8 && dots >= 0);
  // Code c lasts 2^c / 128 of a whole note.
  CBeatCounter value = code >= 7 ? CBeatCounter(1 << (code - 7), 1) : CBeatCounter(1, 128 >> code);
  // Code 5 with two dots starts at 1/4, then adds 1/8 and 1/16, giving 7/16.
  CBeatCounter addition = value;
  for (int d = 0; d < dots; ++d) {
    addition = addition / 2;
    value = value + addition;
  }
  return value;
}

ClefCodes DecodeClef(const uint8_t* item, int lineCount) {
  const ScoreObjectFields f = DecodeScoreObject(item, g_ScoreStreamVersion);
  NiffAssert(f.clefType <= 10 && lineCount >= 1 && lineCount <= 6);
  ClefCodes codes;
  codes.shape = kClefShapes[f.clefType];
  // n lines span 2(n - 1) half spaces, so n - 1 is the middle of the staff: 4 on five lines.
  codes.lineOffset = f.clefType == 10 ? lineCount - 1 : kClefLines[f.clefType];
  codes.octave = kClefOctaves[f.octave];
  return codes;
}

bool IsPitchedClefShape(int shape) {
  return shape == 1 || shape == 2 || shape == 3 || shape == 5 || shape == 6;
}

int DecodeKeySignature(const uint8_t* item) {
  const ScoreObjectFields f = DecodeScoreObject(item, g_ScoreStreamVersion);
  int code = 0;
  if (f.sharps) {
    code = f.keyCount;
  } else if (f.keyCount > 0) {
    code = f.keyCount + 7;
  }
  // With counts up to 7 the codes end at 14, below the flag bit. Three hidden flats give 10 | 64 =
  // 74, so the flag must be masked off before the code is compared.
  return code | (f.hidden ? kKeyHiddenFlag : 0);
}

TimeSignatureItem DecodeTimeSignature(const uint8_t* item) {
  const ScoreObjectFields f = DecodeScoreObject(item, g_ScoreStreamVersion);
  TimeSignatureItem out;
  // `hidden` comes from the `ignored` field; the field called `invisible` only feeds `extra`.
  out.hidden = f.ignored;
  out.extra = f.invisible;
  // The stored code counts halvings' complement from 128: code 5 gives 128 >> 5 = 4, a
  // quarter-note beat.
  out.signature = FileExporting::CTimeSig(f.numerator, 128 >> f.denominatorCode, f.symbolForm ? 1 : 0);
  return out;
}

ChordHeader DecodeChordHeader(const uint8_t* item) {
  const ScoreObjectFields f = DecodeScoreObject(item, g_ScoreStreamVersion);
  // Keeps both indexes into `kNoteheadShapes` in range before the lookup below.
  NiffAssert(f.duration < 9 && f.headShape != 3);
  ChordHeader h;
  h.voice = f.voice;
  h.headCount = static_cast<int>(f.heads.size());
  h.durationCode = f.duration;
  h.dots = f.dots;
  h.simultaneous = f.simultaneous;
  h.stemDown = f.stemDown;
  h.small = f.small;
  h.grace = f.grace;
  h.noteheadStyle = f.headShape;
  h.noteheadShape = kNoteheadShapes[f.headShape][f.duration];
  h.written = DecodeDuration(f.duration, f.dots);
  // A grace chord takes no time of its own.
  h.duration = h.grace ? CBeatCounter() : h.written;
  return h;
}

NoteHeadRecord DecodeNoteHead(const uint8_t* item, int headIndex) {
  // The upper five bits of byte 0 hold the head count; the heads follow from byte 5, one byte
  // each.
  NiffAssert(headIndex >= 0 && headIndex < (item[0] >> 3));
  const uint8_t head = item[5 + headIndex];
  NoteHeadRecord r;
  // The low five bits are biased by 12, so positions run from -12 to 19. A head byte of 0x6C gives
  // position 0 and stored accidental 3, which maps to code 2.
  r.position = (head & 31) - 12;
  r.accidental = kAccidentals[head >> 5];
  r.secondary = kSecondaryAccidentals[head >> 5];
  return r;
}

NoteHeadRecord DecodeTabHead(const uint8_t* item, int headIndex, int lineCount) {
  NiffAssert(headIndex >= 0 && headIndex < (item[0] >> 3));
  const uint8_t head = item[5 + headIndex];
  NoteHeadRecord r;
  r.fret = head & 31;
  r.string = head >> 5;
  // Any line count other than 4 uses the six-string table.
  const bool bass = lineCount == 4;
  // The string number has three bits and could reach 7, past the end of either table.
  NiffAssert(r.string < (bass ? 4 : 6));
  r.semitone = (bass ? kTabStrings4 : kTabStrings6)[r.string] + r.fret;
  // The string doubles as the position, so the sort and the tie query in `DecodeChordHeads` work
  // alike on both kinds of staff.
  r.position = r.string;
  return r;
}

int GetTabHeadMidiNote(const uint8_t* item, int headIndex, int lineCount) {
  return 24 + DecodeTabHead(item, headIndex, lineCount).semitone;
}

std::vector<NoteHeadRecord> DecodeChordHeads(const uint8_t* item, bool tabStaff, int lineCount,
                                             const CGPReader* caller) {
  const int count = item[0] >> 3;
  std::vector<NoteHeadRecord> heads;
  heads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    heads.push_back(tabStaff ? DecodeTabHead(item, i, lineCount) : DecodeNoteHead(item, i));
    // The tie is asked by position, not by index, so it does not depend on the order of the heads.
    if (caller != nullptr) heads.back().tied = g_ItemLookAheads.headTied(*caller, heads.back().position);
  }
  // Heads at the same position keep their stream order. After the sort an index into the result is
  // no longer a head index of the item.
  std::stable_sort(heads.begin(), heads.end(),
                   [](const NoteHeadRecord& a, const NoteHeadRecord& b) { return a.position > b.position; });
  return heads;
}

int DecodeArticulations(const uint8_t* item) {
  const int baseIndex = item[2] >> 5;
  // The three-bit index can be 7, which has no table entry and adds no base articulation.
  int bits = baseIndex < 7 ? kArticulationBase[baseIndex] : 0;
  constexpr int kRemap[7] = {2, 1, 4, 0x20, 0x10, 0x40, 0x400};
  for (int b = 0; b < 7; ++b) {
    // Bits 0 to 6 of byte 3 each add one flag to the base: base 5 with bit 2 set gives 8 | 4 = 12.
    if ((item[3] >> b) & 1) bits |= kRemap[b];
  }
  return bits;
}

BeamInfo DecodeBeam(const uint8_t* item, const CGPReader* caller) {
  BeamInfo beam;
  beam.beamed = ((item[4] >> 6) & 1) != 0;
  beam.groupStart = beam.beamed && ((item[4] >> 7) & 1) != 0;
  if (caller != nullptr && beam.beamed) {
    beam.count = g_ItemLookAheads.beamGroupCount(*caller, (item[4] >> 3) & 3);
    // The reset clears `groupStart` and the count as well. Without a caller no count is made, so a
    // group of one chord still reads as beamed.
    if (beam.count < 2) beam = BeamInfo();
  }
  return beam;
}

RestRecord DecodeRest(const uint8_t* item, const CBeatCounter& bar) {
  const ScoreObjectFields f = DecodeScoreObject(item, g_ScoreStreamVersion);
  RestRecord r;
  r.voice = f.voice;
  if (f.multiBar) {
    r.multiBar = true;
    r.count = f.barCount;
    r.restClass = kNiffRestClassMultiBar;
    // The duration is that of one bar, whatever `count` says; dots, duration code and
    // `simultaneous` keep their defaults.
    r.duration = bar;
    return r;
  }
  r.durationCode = f.duration;
  r.dots = f.dots;
  r.simultaneous = f.simultaneous;
  r.restClass = kRestClasses[f.duration];
  // A whole rest fills a bar of three quarters.
  r.duration =
      f.duration == 7 && f.dots == 0 && bar == CBeatCounter(3, 4) ? bar : DecodeDuration(f.duration, f.dots);
  return r;
}

// Drops the top bit of byte 0, which `GetTextKind` keeps: 0x86 is symbol kind 0, but the text
// formula would give 16.
int GetSymbolKind(const uint8_t* item) { return (item[0] >> 3) & 0x0F; }
int GetTextKind(const uint8_t* item) { return item[0] >> 3; }

TupletRecord DecodeTuplet(const uint8_t* item, const CGPReader* caller) {
  const CNiffWriterError invalid(1, kNiffSubCodeInvalidTuplet);
  TupletRecord t;
  t.count = item[3] & 127;
  t.bracket = (item[3] & 128) != 0;
  t.voice = item[2] >> 6;
  // Outside bytes: no count, no unit (128 / (byte + 1) is 0 from 128 on) or no span give no
  // tuplet, never a zero denominator.
  const int unitDenominator = 128 / (item[4] + 1);
  const int span = SymbolSpan(item);
  NiffAssert(t.count > 0 && unitDenominator > 0 && span > 0, invalid);
  // With count 3, unit byte 15 and span 32 the ratio is 3/8 and the span 1/4, so `Factor` yields
  // 2/3.
  t.ratio = FileExporting::CTimeSig(t.count, unitDenominator);
  t.span = CBeatCounter(span, 128);
  // Without a caller nothing is counted, and 255 must not be taken for a real number of notes.
  t.noteCount = 255;
  if (caller != nullptr) {
    t.noteCount = g_ItemLookAheads.tupletNoteCount(*caller);
    NiffAssert(t.noteCount > 0, invalid);
  }
  return t;
}

SlurRecord DecodeSlur(const uint8_t* item, const CGPReader* caller) {
  SlurRecord s;
  // `length` is what the item stores, in 128ths of a whole note; `measured` is filled only when a
  // caller can walk the notes.
  s.length = CBeatCounter(SymbolSpan(item), 128);
  s.voice = item[2] >> 6;
  if (caller != nullptr) s.measured = g_ItemLookAheads.slurLength(*caller);
  return s;
}

int DecodeOrnament(const uint8_t* item) { return item[3] < 5 ? kOrnaments[item[3]] : 0; }

int DecodePedal(const uint8_t* item) { return item[3] == 1 ? 2 : 1; }

HairpinCodes DecodeHairpin(const uint8_t* item) {
  int count = 0;
  const uint8_t* p = TextPayload(item, &count);
  NiffAssert(count >= 7);
  ByteReader fields(p, static_cast<size_t>(std::max(count, 0)));
  HairpinCodes h;
  // The reader advances with each call, so these reads must stay in payload order: 2, 1, 2, 1 and
  // 1 bytes, the seven checked above. Coordinates are signed and scaled by 5, the opening is
  // unsigned and scaled by 10.
  h.startX = SignMagnitude16ToInt(fields.U16()) * 5;
  h.startY = SignMagnitude8ToInt(fields.U8()) * 5;
  h.endX = SignMagnitude16ToInt(fields.U16()) * 5;
  h.endY = SignMagnitude8ToInt(fields.U8()) * 5;
  h.opening = fields.U8() * 10;
  return h;
}

SegnoCoda DecodeSegnoCodaText(const uint8_t* item) {
  int count = 0;
  const uint8_t* p = TextPayload(item, &count);
  SegnoCoda s;
  // Every kind other than 10 comes out as a coda, so the caller has to pick the right items
  // beforehand.
  s.kind = GetTextKind(item) == 10 ? 1 : 2;
  s.text = TextCharacters(p, count, 2);
  return s;
}

RepeatEnding DecodeRepeatEnding(const uint8_t* item) {
  int count = 0;
  const uint8_t* p = TextPayload(item, &count);
  NiffAssert(count >= 3);
  RepeatEnding e;
  e.barSpan = p[2];
  for (char16_t unit : TextCharacters(p, count, 3)) {
    // Later digits overwrite earlier ones: "1.-3." gives 3 and "12" gives 2. Without a digit the
    // default of 1 stays.
    if (unit >= u'1' && unit <= u'9') e.number = unit - u'0';
  }
  return e;
}

void GetTextKindPair(const uint8_t* item, int* first, int* second) {
  int count = 0;
  const uint8_t* p = TextPayload(item, &count);
  NiffAssert(count >= 4);
  ByteReader fields(p, static_cast<size_t>(std::max(count, 0)));
  *first = fields.U16();
  *second = fields.U16();
}

ChordSymbolCodes DecodeChordSymbol(const uint8_t* item) {
  // An offset of 0 means there is no chord payload to read the three codes from.
  NiffAssert(ChordText_PayloadOffset(item) != 0);
  return {ChordText_GetRoot(item), ChordText_GetType(item), ChordText_GetBass(item)};
}

void GetChordKeyName(int keyCode, char* letter, int* alteration) {
  NiffAssert(keyCode >= 0 && keyCode <= 16);
  *letter = kKeyLetters[keyCode];
  *alteration = kKeyAlterations[keyCode];
}

bool IsChordSymbolShown(const uint8_t* item) { return ChordText_ShowsSymbol(item); }
bool IsChordGridShown(const uint8_t* item) { return ChordText_ShowsDiagram(item); }

GuitarFrame DecodeGuitarFrame(const uint8_t* item) {
  uint8_t packed[7] = {};
  // This call also fills `packed`, so `NiffAssert` must evaluate its argument in every build.
  NiffAssert(ChordText_GetFrets(item, packed));
  GuitarFrame frame;
  frame.baseFret = packed[0];
  for (int s = 0; s < 6; ++s) frame.strings[s] = packed[s + 1];
  return frame;
}

bool EncodeGuitarFrame(uint8_t* item, const GuitarFrame& frame) {
  if (!ChordText_ShowsDiagram(item)) return false;
  uint8_t packed[7];
  packed[0] = static_cast<uint8_t>(frame.baseFret);
  for (int s = 0; s < 6; ++s) packed[s + 1] = static_cast<uint8_t>(frame.strings[s]);
  return ChordText_SetFrets(item, true, packed);
}

void EncodeChordSymbol(uint8_t* item, int root, int type, int bass) {
  // Passes the present shown state back in, so that new codes do not change it.
  ChordText_SetSymbol(item, ChordText_ShowsSymbol(item), root, type, bass);
}

std::vector<int> DecodeTabChord(const uint8_t* item, int strings) {
  std::vector<int> frets(static_cast<size_t>(strings), -1);
  const int count = item[0] >> 3;
  for (int i = 0; i < count; ++i) {
    const uint8_t head = item[5 + i];
    // Heads on strings beyond `strings` are left out; if two heads share a string, the later one
    // wins.
    if ((head >> 5) < strings) frets[static_cast<size_t>(head >> 5)] = head & 31;
  }
  return frets;
}

bool EncodeTabChord(int staff, int32_t offset, const std::vector<int>& frets) {
  if (staff < 0 || staff >= kScoreStreamCount) return false;
  StaffStream& stream = g_ScoreDocument.staves[staff];
  // The five header bytes must fit in the stream, and the low three bits of byte 0 must be 4, the
  // mark of a chord.
  if (offset < 0 || offset + 5 > stream.length || (stream.bytes[offset] & 7) != 4) return false;
  std::vector<uint8_t> heads;
  for (size_t string = 0; string < frets.size() && string < 8; ++string) {
    // String 2, fret 5 packs to 0x45, the layout `DecodeTabHead` reads. Three bits hold the
    // string, hence the limit of eight.
    if (frets[string] >= 0) heads.push_back(static_cast<uint8_t>(string << 5 | (frets[string] & 31)));
  }
  const int32_t oldCount = stream.bytes[offset] >> 3;
  const int32_t newCount = static_cast<int32_t>(heads.size());
  if (newCount > 31 || offset + 5 + oldCount > stream.length) return false;
  const int32_t delta = newCount - oldCount;
  // Growth is the last step that can fail, and it comes before any byte of the chord is changed.
  if (delta > 0 && stream.capacity - stream.length < delta && !GrowStaffStream(staff, delta)) return false;
  // Taken only after the growth, which may move the buffer.
  uint8_t* chord = stream.bytes + offset;
  const int32_t tail = stream.length - (offset + 5 + oldCount);
  // The tail must move before the heads are copied, or a larger chord would overwrite the next
  // item. Source and target can overlap, hence `memmove`.
  std::memmove(chord + 5 + newCount, chord + 5 + oldCount, static_cast<size_t>(tail));
  std::copy(heads.begin(), heads.end(), chord + 5);
  chord[0] = static_cast<uint8_t>((chord[0] & 7) | newCount << 3);
  stream.length += delta;
  for (int page = 0; page < g_ScorePageCount && page < kScoreMaxPages; ++page) {
    int32_t& start = g_ScorePageStarts[page].offsets[staff];
    // A page that starts at this very chord keeps its start; only later ones shift, by a negative
    // `delta` when the chord shrinks.
    if (start > offset) start += delta;
  }
  return true;
}
