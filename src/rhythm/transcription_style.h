// How an instrument is transcribed: its General MIDI program and the staff, voice separation,
// grouping and tidying modes that the voice assignment and the analysis pass read.
#pragma once

#include <cstdint>

struct TranscriptionStyle {
  int32_t program = 1;         // General MIDI program, from 1 (47, the harp, widens the span limits)
  uint8_t staffMode = 1;       // 0 free, 1 one staff unless 3+ voices, 2 two staves, 3 one staff
  uint8_t separationMode = 3;  // how chords are split between voices
  uint8_t groupingMethod = 2;  // 2 cluster grouping by size, 0 or 1 pitch-split grouping
  uint8_t tidyMode = 3;        // 0 or 2: the final voice-pattern corrections run
  // A keyboard instrument (clefs "TREBLE&BASS"): written on its grand staff, a single line of it
  // on one of the two staves; a single line that one clef holds takes one staff instead.
  bool grandStaff = false;
  // Set by the staff decision for a keyboard's single line that one clef holds: the voice
  // grouping writes it on one staff.
  bool oneStaffLine = false;
};

// The program whose span limits are wider (16 semitones instead of 12).
inline constexpr int32_t kWideSpanProgram = 47;

// The style of the current track's instrument (program 1 and the defaults when the list does not
// know it).
void MakeTranscriptionStyle(TranscriptionStyle* out);
