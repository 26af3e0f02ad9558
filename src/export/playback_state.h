// What is in force at a position of the score: per staff the clef, key, dynamic, note-length
// percentage and program, and the time signature, tempo and rhythm style.
//
// The playback state scan is not built yet: src/export/export_stand_ins.cpp defines it, reading
// only the clefs, keys and time signatures.
#pragma once

#include <cstdint>

#include "score/score_document.h"

struct StaffPlaybackState {
  uint8_t clef = 1;  // clef type as the clef object stores it (1 treble)
  uint8_t clefOctave = 0;
  uint8_t keyCount = 0;
  bool keySharps = false;
  uint8_t dynamic = 66;  // velocity
  uint8_t lengthPercent = 100;
  int16_t program = -1;  // -1: the staff's own instrument
};

struct ScorePlaybackState {
  int32_t numerator = 4;
  int32_t code = 5;  // denominator code: 5 a quarter
  bool invisible = false;
  int64_t tempo = 100;  // quarter notes per minute
  uint8_t rhythmStyle = 0;
  StaffPlaybackState staves[kScoreStreamCount];
};

// Reads the staves of `document` (null: the open score) from their starts up to `positions[j]`
// (stream offset per staff slot j = 1 .. staff count - 1; slot 0 is not read) and fills `out`
// with what is in force there. A clef, key or time signature that no item before the position
// gives is taken from the first such item after it. Returns the page number of the position
// (1-based).
int32_t GetPlaybackStateAt(const ScoreDocument* document, const int32_t* positions, ScorePlaybackState* out);
