#include "rhythm/rhythm_analysis.h"

#include <algorithm>

#include "rhythm/current_track.h"
#include "rhythm/note_helpers.h"
#include "rhythm/track_bars.h"

namespace {

bool Shown(const TLNote& note) { return NotePassesLevelFilter(&note, -1, -1.0f); }

float LastBarLine(const TLTrack& track) {
  const uint32_t lines = std::min(track.barCount, kTLMaxBars);
  return lines == 0 ? 0.0f : track.barTimes[lines - 1];
}

void OneStaff(TLTrack& track) {
  track.listCount = 1;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) RhythmNote(n)->staff = 0;
}

}  // namespace

void ClampNoteStartsAndLengths() {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  const CTimeSignature metre = TrackTimeSignature(*track);
  const float last = LastBarLine(*track);
  uint32_t bar = 0;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    TLNote& note = *RhythmNote(n);
    if (!Shown(note)) continue;
    note.chordStart = std::max(note.chordStart, track->gridOrigin);
    if (track->barCount == 0 || note.chordStart >= last) continue;
    bar = BarHoldingTime(*track, bar, note.chordStart, BarLineSide::kOpensNextBar);
    const float thirtySecond = TrackBarLength(*track, bar) * static_cast<float>(metre.GetDenominator()) /
                               static_cast<float>(metre.GetNumerator() * 32);
    note.chordEnd = std::max(note.chordEnd, note.chordStart + thirtySecond);
  }
}

RhythmNoteSet CollectGridNotes() {
  RhythmNoteSet notes;
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return notes;
  const float last = LastBarLine(*track);
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    TLNote& note = *RhythmNote(n);
    note.staff = 0;
    if (!Shown(note) || note.chordStart >= last || note.chordEnd > last) {
      note.voice = kVoiceOutsideGrid;
      continue;
    }
    note.voice = kVoiceNone;
    notes.push_back(n);
  }
  SortNotesByStart(notes);
  return notes;
}

int32_t DecideStaffCount(int32_t voices, TranscriptionStyle& style) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 1;
  switch (style.staffMode) {
    case 3:
      OneStaff(*track);
      return 1;
    case 1:
      if (voices >= 3) {
        style.staffMode = 2;
        track->listCount = 2;
        return 2;
      }
      style.staffMode = 3;
      OneStaff(*track);
      return 1;
    default:
      if (voices < 2) return 1;
      track->listCount = 2;
      return 2;
  }
}
