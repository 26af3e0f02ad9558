// Chord grouping and legato trimming of a track's note list (`GroupChordNotes` and
// `TrimLegatoOverlaps`, declared in rhythm_transcription.h, run after every re-sort): the
// tolerances both passes derive from the bar that holds a note and the track's own metre, the
// staff polyphony refresh and the short-note test of the grouping.
#pragma once

#include <cstdint>

#include "rhythm/time_signature.h"

// Tolerances of the chord grouping (seconds), from the length of the bar that holds the note.
struct ChordTolerances {
  float tight;         // close match; half of the start window
  float startWindow;   // how much later than the chord a candidate may start
  float neighbourEnd;  // end tolerance when looking for a short neighbouring note
  float endWindow;     // how far a candidate's end may lie from the chord's end
};
ChordTolerances MakeChordTolerances(const CTimeSignature& metre, float barSeconds);

// Limits of the legato trimming (seconds), from the bar that holds the trimmed note.
struct LegatoLimits {
  float beat;  // dotted in compound metres
  float startGap;
  float earlyStart;
  float longOverlap;
  float thirtySecond;
};
LegatoLimits MakeLegatoLimits(const CTimeSignature& metre, float barSeconds);

// Sets the monophonic flag of every staff of the track from its instrument's polyphony (1 when
// it plays one note at a time or is not in the General MIDI list). 1 when a flag changed.
int32_t UpdateStaffPolyphony(int32_t track);

// The times of a chord that a candidate note is compared with.
struct ChordSpan {
  float start;           // latest member start
  float end;             // earliest member end
  uint32_t firstMember;  // lowest note index of the chord
};
// True when a short note of the track accounts for the offset between note `candidate` and the
// chord: one that fills the gap between their starts or between their ends.
bool ShortNoteExplainsOffset(int32_t track, const ChordTolerances& tolerances, const ChordSpan& chord,
                             uint32_t candidate);
