// Decoders of the packed score items (score_object.h) into the values the walkers and the
// exporters work with: NIFF shape, class and accidental codes, exact durations, chord heads,
// rests, beams, tuplets, slurs, hairpins, chord symbols and guitar frames.
//
// The bit fields of clefs, keys, time signatures, chords and rests are unpacked by the score
// model's `DecodeScoreObject`, chord texts by its `ChordText_*` accessors; this file maps them.
// Every pointer names an item that lies whole in its stream. Text items are read with the
// document's `g_ScoreStreamVersion`. A value outside its table throws `CNiffWriterError` 0/0; an
// invalid tuplet throws 1/4, which the walker swallows (niff_writer_error.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/theory/beat_counter.h"

class CGPReader;

// The questions a decoder asks of the walk that reads its item (`caller`, when one is given),
// each answered by a short walk on from the caller's state. The look-ahead walkers that answer
// them are walkers themselves (look_ahead.h), so they reach the decoders through this table of
// callbacks, defined with them in look_ahead.cpp; constant, ready before any code runs.
struct ItemLookAheads {
  bool (*headTied)(const CGPReader& caller, int position);    // a head tied onward
  int (*beamGroupCount)(const CGPReader& caller, int voice);  // chords of the beam group
  int (*tupletNoteCount)(const CGPReader& caller);            // notes the tuplet covers
  CBeatCounter (*slurLength)(const CGPReader& caller);        // time the slur covers
};
extern const ItemLookAheads g_ItemLookAheads;

// ---- Tables ---------------------------------------------------------------------------------

inline constexpr int kNiffClefG = 1, kNiffClefF = 2, kNiffClefC = 3, kNiffClefPercussion = 4,
                     kNiffClefTab = 6;
inline constexpr int kNiffRestClassMultiBar = 12;

// Whole-note duration of value code 0..8 (128th .. breve) with up to three dots; each dot adds
// half of the previous addition. Throws for a code above 8.
CBeatCounter DecodeDuration(int code, int dots);

// ---- Clef, key, time ----------------------------------------------------------------------

struct ClefCodes {
  int shape = 0;       // NIFF clef shape: 1 G, 2 F, 3 C, 4 percussion, 6 TAB
  int lineOffset = 0;  // in half spaces from the bottom line
  int octave = 0;      // NIFF octave code
};
// `lineCount` is the staff's line count (1..6).
ClefCodes DecodeClef(const uint8_t* item, int lineCount);
bool IsPitchedClefShape(int shape);

inline constexpr int kKeyHiddenFlag = 0x40;
// 0 none, 1-7 sharps, 8-14 for 1-7 flats; or-ed with `kKeyHiddenFlag` when hidden.
int DecodeKeySignature(const uint8_t* item);

struct TimeSignatureItem {
  bool hidden = false;  // byte 1 bit 7: walks skip it
  bool extra = false;   // byte 1 bit 3
  FileExporting::CTimeSig signature;
};
TimeSignatureItem DecodeTimeSignature(const uint8_t* item);

// ---- Chords -----------------------------------------------------------------------------------

struct ChordHeader {
  int voice = 0;  // 0..3
  int headCount = 0;
  int durationCode = 0;  // 0 128th .. 8 breve
  int dots = 0;
  bool simultaneous = false;  // starts with the previous event
  bool stemDown = false;
  bool small = false;  // cue size
  bool grace = false;
  int noteheadStyle = 0;  // 0 normal, 1 cross, 2 no notehead
  int noteheadShape = 0;  // NIFF notehead code
  CBeatCounter written;   // the written duration, dots included
  CBeatCounter duration;  // the time it takes: `written`, or 0 for a grace chord
};
ChordHeader DecodeChordHeader(const uint8_t* item);

// One head of a chord, as the exporters use it.
struct NoteHeadRecord {
  int position = 0;    // staff position (bottom line 0), or the string on a TAB staff
  int accidental = 0;  // NIFF accidental code
  int secondary = 0;   // second accidental code
  int string = -1;     // TAB: string 0 (lowest line) .. 5; -1 on other staves
  int fret = 0;        // TAB: fret
  int semitone = 0;    // TAB: sounding pitch in semitones above the table's reference C
  bool tied = false;   // asked only with details (always true then)
};
// A head of a chord on a staff that is not a TAB staff.
NoteHeadRecord DecodeNoteHead(const uint8_t* item, int headIndex);
// A head of a chord on a TAB staff of `lineCount` lines (4 for bass tablature, else 6 strings).
NoteHeadRecord DecodeTabHead(const uint8_t* item, int headIndex, int lineCount);
// The sounding MIDI key of a TAB head (the lowest string of six is E2, key 40).
int GetTabHeadMidiNote(const uint8_t* item, int headIndex, int lineCount);
// Every head, sorted by position, highest first. TAB staves order by string, highest first.
// With `caller`, each head's tie flag is asked of a tie look-ahead from the caller's state.
std::vector<NoteHeadRecord> DecodeChordHeads(const uint8_t* item, bool tabStaff, int lineCount,
                                             const CGPReader* caller = nullptr);

// Articulation bits (128 fermata, 8 staccato, 2048 staccatissimo, ...).
int DecodeArticulations(const uint8_t* item);

struct BeamInfo {
  bool beamed = false;
  bool groupStart = false;
  int count = 0;  // chords of the group (with details only)
};
// With `caller`, a beam look-ahead counts the group; a group of fewer than 2 chords is no beam.
BeamInfo DecodeBeam(const uint8_t* item, const CGPReader* caller = nullptr);

// ---- Rests ----------------------------------------------------------------------------------

struct RestRecord {
  bool multiBar = false;
  int count = 1;  // bars of a multi-bar rest
  int voice = 0;
  int restClass = 0;  // NIFF rest class: 9 128th .. 1 breve, 12 multi-bar
  int durationCode = 0;
  int dots = 0;
  bool simultaneous = false;
  bool padding = false;    // made up by the bar padder, not an item of the stream
  bool wholeBar = false;   // padding of a bar no voice wrote in: a whole rest whatever the bar's length
  bool voiceless = false;  // padding made where no voice had written yet (`voice` then holds 0)
  CBeatCounter duration;
};
// `bar` is the bar's time signature: a multi-bar rest, and a whole rest in 3/4, last the bar.
RestRecord DecodeRest(const uint8_t* item, const CBeatCounter& bar);

// ---- Symbols ----------------------------------------------------------------------------------

int GetSymbolKind(const uint8_t* item);  // byte 0 bits 3-6
int GetTextKind(const uint8_t* item);    // byte 0 >> 3

struct TupletRecord {
  FileExporting::CTimeSig ratio;  // count / unit denominator (3/8: three in the time of ...)
  CBeatCounter span;              // the time the group takes
  int count = 0;
  bool bracket = false;
  int voice = 0;      // byte 2 bits 6-7
  int noteCount = 0;  // notes it covers: counted with details, else the largest a state holds
  // span / ratio: what each written duration is multiplied by (2/3 for a triplet).
  CBeatCounter Factor() const { return span / ratio; }
};
// Throws `CNiffWriterError` 1/4 for an invalid tuplet: a count of 0, a unit byte of 128 or more
// (no unit), a span of 0, or (with details) a group that covers no note.
TupletRecord DecodeTuplet(const uint8_t* item, const CGPReader* caller = nullptr);

struct SlurRecord {
  CBeatCounter length;
  int voice = 0;
  CBeatCounter measured;  // with details: the time the slur covers
};
SlurRecord DecodeSlur(const uint8_t* item, const CGPReader* caller = nullptr);

// NIFF ornament code of an ornament symbol (7 trill, 2 inverted mordent, 1 mordent, 5 turn,
// 6 inverted turn); 0 for a byte beyond the table.
int DecodeOrnament(const uint8_t* item);
// 2 (release) when byte 3 is 1, else 1 (engage).
int DecodePedal(const uint8_t* item);

// ---- Texts ------------------------------------------------------------------------------------

struct HairpinCodes {
  int startX = 0, startY = 0, endX = 0, endY = 0, opening = 0;
};
// Payload bytes 0-6; throws when the item is shorter.
HairpinCodes DecodeHairpin(const uint8_t* item);

struct SegnoCoda {
  int kind = 0;  // 1 segno (sub-kind 10), 2 coda (9)
  std::u16string text;
};
SegnoCoda DecodeSegnoCodaText(const uint8_t* item);

struct RepeatEnding {
  int number = 1;   // the last digit 1-9 of the text, 1 when none
  int barSpan = 0;  // payload byte 2
};
RepeatEnding DecodeRepeatEnding(const uint8_t* item);

// The two 16-bit values of a placement item (sub-kind 16).
void GetTextKindPair(const uint8_t* item, int* first, int* second);

struct ChordSymbolCodes {
  int root = 0, type = 0, bass = 0;
};
ChordSymbolCodes DecodeChordSymbol(const uint8_t* item);
// Letter ('C'..'B') and alteration (-1, 0, +1) of a chord key code 0..16; throws above 16.
void GetChordKeyName(int keyCode, char* letter, int* alteration);
bool IsChordSymbolShown(const uint8_t* item);
bool IsChordGridShown(const uint8_t* item);

struct GuitarFrame {
  int baseFret = 0;
  int strings[6] = {0, 0, 0, 0, 0, 0};  // string 1..6: fret 0-6, or 7 not played
};
GuitarFrame DecodeGuitarFrame(const uint8_t* item);
// Writes the frame into a chord text whose diagram bit is set; false otherwise.
bool EncodeGuitarFrame(uint8_t* item, const GuitarFrame& frame);
void EncodeChordSymbol(uint8_t* item, int root, int type, int bass);

// Frets by string (0 = lowest line) of a TAB chord; -1 where no head lies on the string.
std::vector<int> DecodeTabChord(const uint8_t* item, int strings);
// Rewrites the chord at `offset` of staff stream `staff` with the TAB heads `frets` (by string
// as `DecodeTabChord` gives them; -1 for none): the head count and bytes change, the stream grows
// or shrinks, later items move and the page table's later starts in that stream move with them.
// Pointers into the stream are stale afterwards (a walker repoints with `RepointAt`). False,
// with nothing changed, when the offset is not a chord of the stream, more than 31 heads are
// asked for, or the stream cannot grow.
bool EncodeTabChord(int staff, int32_t offset, const std::vector<int>& frets);
