// Rewriting the written notes of a staff when its clef, key signature or instrument transposition
// changes, and the automatic stem direction of a beam group.
//
// These functions change staff streams of the score document in place, byte for byte: heads are
// rewritten within their chord and key signatures stay one byte, so no stream length, page
// offset or item-table entry moves (and a chord never gains a head). The caller takes the undo
// snapshot. Main thread only.
#pragma once

#include <cstdint>

// The alteration in force at each head position (1..31) in the current bar; entry 0 is unused.
using AccidentalState = int16_t[32];

// Key number of a key-signature object: +count with the sharp bit, else -count.
int KeyNumberOfObject(uint8_t first);

// Fills `state` from a key number and a clef type (0..7; others as treble); entry 0 becomes 0.
void BuildAccidentalState(AccidentalState state, int keyNumber, int clefType);

// Rewrites the heads of the chord object at `offset` of `stream` (`length` bytes) in place, from
// the old clef type, octave code, key and bar state to the new ones, moving the sounding pitch by
// add - subtract semitones. A note that is a scale note of the old key is spelled afresh in the new
// key; any other keeps its family of accidentals. Both states are updated. Nothing happens when
// either clef type is above 7 or the object is not a chord lying whole in the stream. With
// `recomputeStems`, the chord's beam group gets its stem direction again.
void RespellChordHeads(uint8_t* stream, int32_t length, int32_t offset, bool recomputeStems, int add,
                       int oldClefType, int oldOctaveCode, AccidentalState oldState, int oldKey, int subtract,
                       int newClefType, int newOctaveCode, AccidentalState newState, int newKey);

// Sets the stem-direction bit (byte 4 bit 5) of the chords of the beam group of the chord at
// `offset` (and the direction bit of the group's sub-kind-2 symbols) by the group's mean head
// position: down when it is 16 or more. Only chords of a half note or shorter; nothing when the
// bar around the group holds more than one voice. Looks at the chord's system only, at most 256
// of its items.
void SetGroupStemDirection(uint8_t* stream, int32_t length, int32_t offset);

struct StaffState {
  int keyNumber = 0;
  int clefType = 1;
  int octaveCode = 0;
};
// The key, clef type and octave code in force at `offset` of staff stream `staff`.
StaffState StaffStateAt(int staff, int32_t offset);

// Values of the clef, octave and key arguments of `RespellStaffFrom` that mean "as before".
inline constexpr int kRespellKeep = 100;
// Key argument: as before, and transpose key signatures.
inline constexpr int kRespellTransposeKeys = 101;
// New-transposition argument: the instrument's own.
inline constexpr int kRespellOwnTransposition = 100;

// Rewrites every note of staff stream `staff` from `offset` to its end for the new clef type,
// octave code and key number in force at `offset` (`kRespellKeep` for as before) and for the new
// instrument transposition (`kRespellOwnTransposition` for the staff's own, taken from its name).
// Key signatures are transposed when the transposition changes and `transposeKeys` is set or
// `key` is `kRespellTransposeKeys`. Nothing happens for a TAB staff or a clef argument that is
// neither `kRespellKeep` nor a pitched clef type (0..7).
void RespellStaffFrom(int staff, int32_t offset, bool recomputeStems, bool transposeKeys,
                      int newTransposition, int clef, int octave, int key);

// The rewrite-notes option (`g_RewriteNotes`), as the clef sheet chooses it.
void SetRewriteNotes(bool rewrite);
