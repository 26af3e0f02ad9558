// MakeTranscriptionStyle: the staff, voice, grouping and tidying modes for the current
// track's instrument.
#include "rhythm/transcription_style.h"

#include "rhythm/current_track.h"
#include "song/instrument_lookup.h"

// Turns the current track's instrument name into a transcription style: the polyphony class found
// by the lookup adjusts the default modes, and grand-staff clefs override that choice.
void MakeTranscriptionStyle(TranscriptionStyle* out) {
  if (out == nullptr) return;
  *out = TranscriptionStyle{};
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  InstrumentClefInfo clefs{};
  uint8_t polyphony = kPolyphonyNone;
  out->program = LookupGeneralMidiInstrument(track->instrumentName, nullptr, -1, nullptr, &clefs, &polyphony);
  if (polyphony == kPolyphonyMany) {
    out->staffMode = 3;
    out->separationMode = 1;
    out->groupingMethod = 1;
    out->tidyMode = 1;
  } else if (polyphony == kPolyphonySome) {
    out->separationMode = 2;
    out->tidyMode = 2;
  }
  // Must come last: it discards the modes chosen by polyphony, keeps only the program and sets all
  // four modes to 0.
  if (WritesGrandStaff(clefs)) *out = TranscriptionStyle{out->program, 0, 0, 0, 0, true};
}
