// Transposing notes by semitones.
#include "editing/note_transposition.h"

#include <algorithm>
#include <cmath>

#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "rhythm/rhythm_recalc.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace {

// Analysis flag bit 13: the note keeps its pitch.
constexpr uint16_t kAnalysisFixedPitch = 0x2000;
// In semitones. `TransposeNote` applies it both to the shift asked for and to what is left after
// the cut to the pitch range.
constexpr float kLeastShift = 0.01f;
// The analysis pitch range before any track has frames, note numbers.
constexpr float kLowestPitchUnset = 24.0f;
constexpr float kHighestPitchUnset = 97.0f;
// The note frequency range of the analysis, hertz.
constexpr double kLowestNoteHz = 21.0;
constexpr double kHighestNoteHz = 4186.0;
// The re-transcription after a transposition (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcPitchChanged = 0x4;

// Whether the track has frames decides the range, not whether the single note has an analysis.
void PitchRange(int32_t track, float* lowest, float* highest) {
  if (g_TLTracks[track].frameCount > 0) {
    *lowest = FrequencyToPitch(kLowestNoteHz, 440.0);
    *highest = FrequencyToPitch(kHighestNoteHz, 440.0);
  } else {
    *lowest = kLowestPitchUnset;
    *highest = kHighestPitchUnset;
  }
}

}  // namespace

// Frame numbers count from the analysis's own first frame, and `lastFrame` is exclusive and cut to
// the analysis length. A range that is empty after this changes nothing.
void ScaleNotePartFrequency(TLNote* note, int32_t firstFrame, int32_t lastFrame, float semitones) {
  TLNoteAnalysis* a = note != nullptr && note->partCount > 0 ? note->parts[0].analysis : nullptr;
  if (a == nullptr) return;
  const int32_t frames = a->endFrame - a->firstFrame;
  const int32_t first = firstFrame < 0 ? 0 : firstFrame;
  const int32_t last = lastFrame < 0 ? frames : std::min(lastFrame, frames);
  // Equal temperament: 12 semitones give a factor of 2, -12 give 0.5.
  const float factor = std::exp2(semitones / 12.0f);
  for (int32_t f = first; f < last; ++f) TLScaleNoteFrequency(a, f, factor);
}

void TransposeNote(int32_t track, int32_t note, float semitones, bool recalculate, uint8_t joinOption,
                   int32_t firstFrame, int32_t lastFrame, bool adjustJoined, bool remapHarmonics) {
  if (std::fabs(semitones) < kLeastShift || !TLIsTrackIndex(track)) return;
  TLNoteList& list = g_TLTracks[track].lists[0];
  if (note < 0 || static_cast<uint32_t>(note) >= list.count) return;
  TLNote& n = list.notes[note];
  const TLNoteAnalysis* a = n.partCount > 0 ? n.parts[0].analysis : nullptr;
  // A note without an analysis is not refused: `ScaleNotePartFrequency` skips it, but its stored
  // pitch can still move.
  if (a != nullptr && (IsPercussive(a) || (a->flags & kAnalysisFixedPitch) != 0)) return;
  float lowest = 0, highest = 0;
  PitchRange(track, &lowest, &highest);
  const float pitch = n.parts[0].pitch;
  // The shift is shortened rather than refused: pitch 95 moved by +12 in the range 24 to 97
  // becomes a shift of +2.
  semitones = std::clamp(pitch + semitones, lowest, highest) - pitch;
  // Tested again because a note already at the limit has no shift left; leaving here keeps the
  // earlier edit copies.
  if (std::fabs(semitones) < kLeastShift) return;
  // The previous edit's copies are released first, and the snapshot must come before the pitch or
  // frames change, or it would hold edited values.
  TLFreeEditNoteCopies();
  SnapshotNoteAnalysis(&n);
  // Giving just one bound already makes this a partial edit.
  const bool whole = firstFrame < 0 && lastFrame < 0;
  if (whole) {
    const float moved = pitch + semitones;
    // 440 / 32 is 13.75 Hz, the frequency of note 9. Note 69 lies 60 semitones higher, five
    // octaves, which gives 440 Hz.
    TLSetNotePartPitch(track, static_cast<uint32_t>(note), moved,
                       static_cast<float>(440.0 / 32 * std::exp2((moved - 9) / 12.0)));
  }
  ScaleNotePartFrequency(&n, firstFrame, lastFrame, semitones);
  if (remapHarmonics && n.parts[0].analysis != nullptr)
    TLRemapHarmonicsForPitch(n.parts[0].analysis, false, 1.0f);
  // This runs after the scaling, so the joined notes are fitted to the curve as it now is.
  if (adjustJoined)
    TLAdjustJoinedNotes(note, 0, g_NoteEditReference[0], nullptr, 1, track, joinOption, g_NoteSelectionList,
                        -1);
  // With a partial range, pitch plus shift would not describe the note, so its stored values are
  // derived from the frequency read back after the scaling.
  if (!whole) {
    const float frequency = TLGetNotePartFrequency(&n, -1, -1, 0);
    TLSetNotePartPitch(track, static_cast<uint32_t>(note), FrequencyToPitch(frequency, 440.0), frequency);
  }
  if (recalculate && !EditLiveInput()) {
    TLSortTrackNotes(0, track, 1, 0, 0, 0);
    RecalcRhythmForNote(static_cast<uint32_t>(note), kRecalcPitchChanged);
    // The one selected note is heard at its new pitch. The sort above remapped the selection, so
    // its entry names the note where it lies now.
    const NoteSelection* selection = g_NoteSelectionList;
    if (track == g_TLCurrentTrack && selection != nullptr && selection->count == 1)
      TLAuditionNote(static_cast<int32_t>(selection->noteIndices[0]));
  }
}

void WaveviewTranspose(float semitones) {
  NoteSelection* s = g_NoteSelectionList;
  if (TimeRangeMode != 0 || s == nullptr || s->count == 0 || TLIsInputBusy()) return;
  // Playback of the selection itself does not block the command; it is stopped on the next line.
  if (TLIsPlaying(true) && !TLIsPlayingSelection()) return;
  TLStopPlayback(false);
  TLTrack* track = EditCurrentTrack();
  // `BeginNoteEdit` stands last in the condition so that no edit is opened when an earlier test
  // fails. Once it succeeds, the function must reach `EndNoteEdit`.
  if (track == nullptr || track->lists[0].count == 0 || !BeginNoteEdit(nullptr, 0, 0, 1)) return;
  // Starting values beyond the expected times, so that the first note's chord replaces both.
  float lowest = 999999.0f, highest = 0.0f;
  const uint32_t count = s->count;
  // `count` stays fixed for the progress percentage, while the second test stops the loop if the
  // selection shrinks meanwhile.
  for (uint32_t j = 0; j < count && j < s->count; ++j) {
    const auto note = static_cast<int32_t>(s->noteIndices[j]);
    // No recalculation per note: sorting inside the loop could change the indices still to be
    // visited. It is done once below for the joint span, which also takes in notes that
    // `TransposeNote` left alone.
    TransposeNote(g_TLCurrentTrack, note, semitones, false, 0, -1, -1, true, false);
    const TLNote& n = track->lists[0].notes[note];
    lowest = std::min(lowest, n.chordStart);
    highest = std::max(highest, n.chordEnd);
    g_Hooks.progressSet(static_cast<int32_t>((j + 1) * 100 / count));
  }
  // Sorting comes first, so the rhythm is worked out on ordered notes.
  if (!EditLiveInput()) {
    TLSortTrackNotes(0, g_TLCurrentTrack, 1, 0, 0, 0);
    RecalcRhythmForSpan(kRecalcPitchChanged, lowest, highest);
  }
  EndNoteEdit();
  // The new pitch is heard: the selection plays unless other playback runs.
  if (s->count > 0 && !(TLIsPlaying(true) && !TLIsPlayingSelection()))
    TLPlayTrackAudio(true, s, true, false, -1.0f, -1.0f);
}
