#include "rhythm/transcription_style.h"

#include "export/playback_dictionary.h"
#include "rhythm/current_track.h"

void MakeTranscriptionStyle(TranscriptionStyle* out) {
  if (out == nullptr) return;
  *out = TranscriptionStyle{};
  const TLTrack* track = RhythmCurrentTrack();
  InstrumentStaffing staffing;
  if (track == nullptr || !LookupInstrumentStaffing(track->instrumentName, &staffing)) return;
  out->program = staffing.program;
  if (staffing.polyphony == InstrumentPolyphony::kMany) {
    out->staffMode = 3;
    out->separationMode = 1;
    out->groupingMethod = 1;
    out->tidyMode = 1;
  } else if (staffing.polyphony == InstrumentPolyphony::kSome) {
    out->separationMode = 2;
    out->tidyMode = 2;
  }
  if (staffing.grandStaff) {
    out->staffMode = 0;
    out->separationMode = 0;
    out->groupingMethod = 0;
    out->tidyMode = 0;
  }
}
