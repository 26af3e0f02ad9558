// Rewriting a staff's written notes in place for a new clef, key or instrument transposition,
// and choosing the stem direction of beam groups.
#include "score/theory/staff_respelling.h"

#include <vector>

#include "score/playback/playback_state.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_instrument.h"
#include "score/theory/pitch_spelling.h"
#include "song/key_accidentals.h"
#include "song/key_signature.h"

// Converts written notes to sounding pitches and writes them back, in place, for another clef,
// octave code, key or instrument transposition. The staff walk tracks an old and a new reading
// side by side, each with its own accidental table, and updates them at clefs, key signatures and
// bar lines. Each chord passes through both tables in stream order, since an accidental on one
// head affects later heads at that position. Stem direction is optional and comes last for a
// chord, because it is computed from the rewritten head positions.
bool g_RewriteNotes = true;

void SetRewriteNotes(bool rewrite) { g_RewriteNotes = rewrite; }

namespace {

// Alteration read from a head's accidental code (code 0 has none: the bar state applies).
constexpr int kCodeAlteration[8] = {0, 0, 1, -1, 2, -2, 1, -1};

// Natural pitch of head position `h` under a pitched clef type (0..7): the clef's middle-line
// note sits at 16 and every step is the next white key.
int NaturalPitchAt(int h, int clefType) {
  // Middle-line note of each clef type as a diatonic number (letter + 7 x octave).
  static constexpr int kMiddleLine[8] = {1 + 7 * 5, 6 + 7 * 4, 4 + 7 * 4, 2 + 7 * 4,
                                         0 + 7 * 4, 5 + 7 * 3, 3 + 7 * 3, 1 + 7 * 3};
  static constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
  // Treble (type 1) with h = 18: d = 34 + 2 = 36, octave 5, letter 1, so the pitch is 12 x 6 + 2 =
  // 74.
  const int d = kMiddleLine[clefType] + h - 16;
  const int octave = d >= 0 ? d / 7 : -((6 - d) / 7);
  return 12 * (octave + 1) + kWhite[d - 7 * octave];
}

// Sounding effect of the octave code, opposite in sign to the written shift that
// MidiPitchToStaffPosition adds: code 1 sounds 12 semitones lower and is written 7 steps higher.
int OctaveCodeSemitones(int code) {
  switch (code) {
    case 1:
      return -12;
    case 2:
      return 12;
    case 3:
      return -24;
    case 4:
      return 24;
    default:
      return 0;
  }
}

// Accidental code that shows alteration `a` where the bar state holds `s` (0: no sign needed).
int AccidentalCodeFor(int a, int s) {
  switch (a) {
    case 0:
      return s == 0 ? 0 : 1;
    case 1:
      // Going from a double to a single accidental has codes of its own, 6 for sharp and 7 for
      // flat; kCodeAlteration reads them back as +1 and -1.
      return s == 1 ? 0 : s == 2 ? 6 : 2;
    case 2:
      return s == 2 ? 0 : 4;
    case -1:
      return s == -1 ? 0 : s == -2 ? 7 : 3;
    case -2:
      return s == -2 ? 0 : 5;
    default:
      return 0;
  }
}

// The whole chord must fit in the stream, not just its first byte, because callers then read and
// write its head bytes without further bounds checks.
bool IsChordAt(const uint8_t* stream, int32_t length, int32_t offset) {
  if (stream == nullptr || offset < 0 || offset >= length) return false;
  if (ScoreObjectKindOf(stream[offset]) != ScoreObjectKind::kChord) return false;
  return ScoreObjectLengthIn(stream + offset, static_cast<size_t>(length - offset), g_ScoreStreamVersion) <=
         length - offset;
}

int ChordVoice(const uint8_t* chord) { return (chord[4] >> 3) & 3; }
int ChordDuration(const uint8_t* chord) { return (chord[1] >> 2) & 0x0F; }
bool IsChord(const uint8_t* object) { return ScoreObjectKindOf(object[0]) == ScoreObjectKind::kChord; }
// Continues a beam group: beamed, not starting a group, an eighth or shorter.
bool ContinuesBeam(const uint8_t* chord) {
  return (chord[4] & 0x40) != 0 && (chord[4] & 0x80) == 0 && ChordDuration(chord) <= 4;
}

}  // namespace

// Bits 4-6 hold the count and bit 3 means sharps: a count of 3 with bit 3 clear gives -3.
int KeyNumberOfObject(uint8_t first) {
  const int count = (first >> 4) & 7;
  return (first & 8) != 0 ? count : -count;
}

void BuildAccidentalState(AccidentalState state, int keyNumber, int clefType) {
  // A head's 5-bit position can be 0, so that slot is read as well and needs a defined value.
  state[0] = 0;
  const int count = keyNumber < 0 ? -keyNumber : keyNumber;
  BuildKeyAccidentalTable(state, keyNumber > 0, count > 7 ? 7 : count, clefType);
}

// Both tables are updated as heads are processed, so chords must come in stream order and the
// caller must rebuild the tables at each bar line. `add` and `subtract` are the old and new
// instrument transpositions. A clef type outside 0..7 leaves the chord unchanged, since it would
// index past the clef table.
void RespellChordHeads(uint8_t* stream, int32_t length, int32_t offset, bool recomputeStems, int add,
                       int oldClefType, int oldOctaveCode, AccidentalState oldState, int oldKey, int subtract,
                       int newClefType, int newOctaveCode, AccidentalState newState, int newKey) {
  if (oldClefType < 0 || oldClefType > 7 || newClefType < 0 || newClefType > 7) return;
  if (!IsChordAt(stream, length, offset)) return;
  uint8_t* chord = stream + offset;
  const int heads = chord[0] >> 3;
  // The spelling functions take clef numbers, which are one above the clef type.
  const int newClef = newClefType + 1;
  const int newOctave = newOctaveCode >= 0 && newOctaveCode < 5 ? newOctaveCode : 0;
  for (int i = 0; i < heads; ++i) {
    uint8_t& head = chord[5 + i];
    const int h = head & 31;
    const int code = head >> 5;
    const int natural = NaturalPitchAt(h, oldClefType) + OctaveCodeSemitones(oldOctaveCode);
    int v = oldState[h];
    // An explicit accidental overrides the table and stays in force for later heads at this
    // position; code 0 takes whatever the table holds.
    if (code != 0) {
      v = kCodeAlteration[code];
      oldState[h] = static_cast<int16_t>(v);
    }
    const int sounding = natural + v;
    // Treble B at position 16 sounds 71. With add 0 and subtract 0, a change to bass clef puts the
    // same 71 at position 28. With subtract -2 and a new key of two sharps it becomes 73, C# at
    // position 17.
    const int newPitch = sounding + add - subtract;
    int a = 0;
    int p = 0;
    // A scale note takes the new key's spelling. Other notes keep their kind of accidental.
    if (IsKeyScaleNote(sounding, v, oldKey)) {
      a = AccidentalForPitchInKey(newPitch, newKey);
      p = PitchToHeadPosition(newPitch, newKey, newClef, newOctave);
    } else {
      // With add 0 and subtract 2, a Bb of pitch 70 becomes 68 with alteration -1: key 0 would
      // spell it G# at 14, so it moves up to Ab at 15.
      a = ShiftedAlteration(sounding + add, v, -subtract);
      p = ShiftedHeadPosition(sounding + add, v, -subtract, newClef, newOctave);
    }
    // The code must be chosen before the table is updated below; otherwise the table would already
    // hold `a` and no accidental would ever be written.
    head = static_cast<uint8_t>(p | AccidentalCodeFor(a, newState[p]) << 5);
    newState[p] = static_cast<int16_t>(a);
  }
  if (recomputeStems) SetGroupStemDirection(stream, length, offset);
}

void SetGroupStemDirection(uint8_t* stream, int32_t length, int32_t offset) {
  constexpr size_t kMaxSystemItems = 256;
  if (!IsChordAt(stream, length, offset) || ChordDuration(stream + offset) > 6) return;
  // The items of the chord's system (after the last system end before it), at most 256.
  std::vector<int32_t> items;
  items.reserve(kMaxSystemItems);
  bool reached = false;
  ForEachScoreObject(stream, static_cast<size_t>(length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* object, int) {
                       const auto here = static_cast<int32_t>(at);
                       if (object[0] == LayoutMarkSystemEnd) {
                         // A system end after the chord stops the walk; one before it discards the
                         // items gathered so far.
                         if (here > offset) return false;
                         items.clear();
                         return true;
                       }
                       if (here == offset) reached = true;
                       // With the list full, the walk goes on only until it meets the chord. A
                       // chord beyond the 256th item is therefore not listed, and its stem stays
                       // as it is.
                       if (items.size() == kMaxSystemItems) return !reached;
                       items.push_back(here);
                       return true;
                     });
  int chordIndex = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == offset) chordIndex = static_cast<int>(i);
  }
  if (chordIndex < 0) return;
  const int voice = ChordVoice(stream + offset);
  const auto at = [&](int i) { return stream + items[static_cast<size_t>(i)]; };
  const auto sameVoiceChord = [&](int i) { return IsChord(at(i)) && ChordVoice(at(i)) == voice; };
  const int count = static_cast<int>(items.size());

  // 1. Group start: back over the voice's chords while the group's first chord continues a beam.
  int start = chordIndex;
  // Walks back only while the earliest chord found so far continues a beam and the one before it
  // is beamed and short enough. Other voices and other objects in between are skipped.
  for (int i = chordIndex - 1; i >= 0; --i) {
    if (!sameVoiceChord(i)) continue;
    if (!ContinuesBeam(at(start)) || (at(i)[4] & 0x40) == 0 || ChordDuration(at(i)) > 4) break;
    start = i;
  }
  // 2. Group end: forward over the voice's chords that continue the beam.
  int end = start;
  for (int i = start + 1; i < count; ++i) {
    if (!sameVoiceChord(i)) continue;
    if (!ContinuesBeam(at(i))) break;
    end = i;
  }
  // 3. The heads of the group.
  int sum = 0;
  int heads = 0;
  for (int i = start; i <= end; ++i) {
    if (!sameVoiceChord(i)) continue;
    const uint8_t* chord = at(i);
    const int cross = (chord[2] >> 3) & 3;
    // A shift of 32 exceeds the 0..31 range of a head position, so shifted heads lie wholly above
    // or below unshifted ones in the mean.
    const int shift = cross == 2 ? 32 : cross == 1 ? -32 : 0;
    for (int k = 0; k < (chord[0] >> 3); ++k) {
      sum += (chord[5 + k] & 31) + shift;
      ++heads;
    }
  }
  // 4. A bar with more than one voice keeps its stems.
  int barStart = start;
  while (barStart > 0 && ScoreObjectKindOf(at(barStart - 1)[0]) != ScoreObjectKind::kBarLine) --barStart;
  int barEnd = end;
  while (barEnd + 1 < count && ScoreObjectKindOf(at(barEnd + 1)[0]) != ScoreObjectKind::kBarLine) ++barEnd;
  // The range runs from the bar line before the group to the one after it, so a second voice
  // anywhere in those bars leaves the stems unchanged.
  for (int i = barStart; i <= barEnd; ++i) {
    if (IsChord(at(i)) && ChordVoice(at(i)) != voice) return;
  }
  if (heads == 0) return;
  // 5. Down when the mean head position is on or above the middle line.
  const bool down = sum / heads >= 16;
  // Positions 14 and 18 average 16, so stems go down; 14 and 17 give 31 / 2 = 15, so they go up.
  // Objects of kind 0x16 in the same voice within the group get the same direction in their own
  // bit.
  for (int i = start; i <= end; ++i) {
    uint8_t* object = at(i);
    if (sameVoiceChord(i)) {
      object[4] = static_cast<uint8_t>(down ? object[4] | 0x20 : object[4] & ~0x20);
    } else if ((object[0] & 0x7F) == 0x16 && (object[2] >> 6) == voice) {
      object[4] = static_cast<uint8_t>(down ? object[4] | 0x80 : object[4] & ~0x80);
    }
  }
}

// A staff number outside the valid range returns a default StaffState. Only this staff's entry of
// the playback state is read, so the other positions can stay 0.
StaffState StaffStateAt(int staff, int32_t offset) {
  StaffState result;
  if (staff < 1 || staff >= kScoreStreamCount) return result;
  int32_t positions[kScoreStreamCount] = {};
  positions[staff] = offset;
  ScorePlaybackState state;
  GetPlaybackStateAt(nullptr, positions, &state);
  const StaffPlaybackState& s = state.staves[staff];
  result.keyNumber = s.keySharps ? s.keyCount : -s.keyCount;
  result.clefType = s.clef;
  result.octaveCode = s.clefOctave;
  return result;
}

void RespellStaffFrom(int staff, int32_t offset, bool recomputeStems, bool transposeKeys,
                      int newTransposition, int clef, int octave, int key) {
  if (staff < 1 || staff >= kScoreStreamCount || staff >= g_StaffCount) return;
  // TAB heads hold a string and a fret instead of a staff position and accidental code, so
  // respelling would corrupt them.
  if (g_ScoreDocument.descriptors[staff].tabStaff != 0) return;
  if (clef != kRespellKeep && (clef < 0 || clef > 7)) return;
  StaffStream& stream = g_ScoreDocument.staves[staff];
  if (stream.bytes == nullptr || offset < 0 || offset >= stream.length) return;

  // Taken before any byte changes, so it describes the notation as it stood at `offset`.
  const StaffState old = StaffStateAt(staff, offset);
  int8_t ownTransposition = 0;
  LookupScoreStaffInstrument(g_ScoreDocument.staffNames[staff], &ownTransposition, staff, nullptr, nullptr,
                             nullptr);
  const int tOld = ownTransposition;
  const int tNew = newTransposition == kRespellOwnTransposition ? tOld : newTransposition;

  int oldClef = old.clefType;
  int oldOctave = old.octaveCode;
  int oldKey = old.keyNumber;
  int newClef = clef == kRespellKeep ? oldClef : clef;
  int newOctave = octave == kRespellKeep ? oldOctave : octave;
  int newKey = key == kRespellKeep || key == kRespellTransposeKeys ? oldKey : key;
  // Signatures are rewritten only when the transposition really changes. Until the walk meets one,
  // newKey stays at its starting value.
  const bool transposeSignatures = tNew != tOld && (key == kRespellTransposeKeys || transposeKeys);

  AccidentalState oldState;
  AccidentalState newState;
  const auto rebuild = [&] {
    BuildAccidentalState(newState, newKey, newClef);
    BuildAccidentalState(oldState, oldKey, oldClef);
  };
  rebuild();

  // Edits overwrite existing bytes and never insert or remove any, so offsets stay valid during
  // the walk.
  ForEachScoreObject(
      stream.bytes, static_cast<size_t>(stream.length), g_ScoreStreamVersion, static_cast<size_t>(offset),
      [&](size_t at, const uint8_t* object, int) {
        uint8_t* bytes = stream.bytes + at;
        switch (ScoreObjectKindOf(object[0])) {
          case ScoreObjectKind::kBarLine:
            rebuild();
            break;
          case ScoreObjectKind::kClef:
            // A clef in the stream replaces both readings, so a requested clef or octave code
            // lasts only until the next clef object.
            oldClef = newClef = (object[0] >> 3) & 0x0F;
            oldOctave = newOctave = object[1] & 7;
            rebuild();
            break;
          case ScoreObjectKind::kKeySignature: {
            const int k = KeyNumberOfObject(object[0]);
            const bool hidden = (object[0] & 0x80) != 0;
            if (transposeSignatures) {
              // While transposing, a hidden signature is skipped if a key is in force; under key 0
              // it is processed like a visible one.
              if (hidden && oldKey != 0) break;
              oldKey = k;
              newKey = TransposeKeySignature(TransposeKeySignature(k, -tOld, true), -tNew, false);
              const int count = newKey < 0 ? -newKey : newKey;
              // Keeps only the low three bits, which also clears the hidden bit. A newKey of 2
              // sets the upper bits to 0x28, and -3 sets them to 0x30.
              bytes[0] = static_cast<uint8_t>((bytes[0] & 0x07) | (newKey > 0 ? 8 : 0) | count << 4);
            } else {
              // A visible signature ends any requested key, as both readings adopt it; a hidden
              // one changes neither the keys nor the tables.
              if (hidden) break;
              oldKey = newKey = k;
            }
            rebuild();
            break;
          }
          case ScoreObjectKind::kChord:
            RespellChordHeads(stream.bytes, stream.length, static_cast<int32_t>(at), recomputeStems, tOld,
                              oldClef, oldOctave, oldState, oldKey, tNew, newClef, newOctave, newState,
                              newKey);
            break;
          default:
            break;
        }
        return true;
      });
}
