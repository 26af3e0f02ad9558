// The playback dictionary: the lookups that turn score words and metronome marks into numbers
// for score playback and the exports.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// What a playback word means; the value's unit depends on the kind.
enum class PlaybackWordKind : uint8_t {
  kNone = 0,
  kDynamic = 1,           // velocity in percent of 127
  kDynamicChange = 2,     // percent added to the current velocity
  kVelocitySlide = 3,     // step in percent, towards 127 (positive) or 1 (negative)
  kAccent = 4,            // percent added to the accented note's velocity
  kArticulation = 5,      // sounding length in percent of the written length
  kTempo = 6,             // quarter notes per minute
  kTempoChange = 7,       // percent of the current tempo
  kInstrumentChange = 8,  // General MIDI program from 0; -1 back to the staff's own
  kSwingStyle = 9,        // 0 straight .. 5 dotted eighths
};

// Number of entries of the playback dictionary.
inline constexpr int kPlaybackWordCount = 129;

// Finds the first playback word of `text` (NUL-terminated). Each word start (a letter after a
// non-letter) is tried with a phrase of up to two words (punctuation left out), then with one
// word; the dictionary's entries are tried in order, whole-word entries against the phrase and
// prefix entries against the text at the word start, both without case. False when no word of
// the text means anything for playback.
bool LookupPlaybackWord(const TCHAR* text, PlaybackWordKind* kind, int32_t* value);

// Beat units of a metronome mark (codes 13..15 count as a quarter).
enum MetronomeUnit : int32_t {
  kUnitWhole = 0,
  kUnitHalf = 1,
  kUnitQuarter = 2,
  kUnitEighth = 3,
  kUnitSixteenth = 4,
  kUnitThirtySecond = 5,
  kUnitSixtyFourth = 6,
  kUnitDottedWhole = 7,
  kUnitDottedHalf = 8,
  kUnitDottedQuarter = 9,
  kUnitDottedEighth = 10,
  kUnitDottedSixteenth = 11,
  kUnitDottedThirtySecond = 12,
};
// The length of a beat unit in quarter notes.
double MetronomeUnitQuarters(int32_t unit);

// Reads a metronome mark: note-value tokens ("<Quarter>" ...) or note glyph codes 1..7 give the
// unit, the last run of digits the number (10..999). With `unit` the number is returned as
// written and the unit code stored; without it the rate is in quarter notes per minute. False
// when the text holds no usable number.
bool ParseMetronomeMark(const TCHAR* text, int32_t* rate, int32_t* unit);
