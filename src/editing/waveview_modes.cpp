// The waveform window's display modes, the track-switch step and the selection queries.
#include "editing/waveview_modes.h"

#include <algorithm>

#include "audio/playback.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/audio_records.h"
#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_state.h"

namespace {

// Changes the window's display modes, does the track-switch step, answers selection queries and
// keeps the analysis copies taken before a pitch edit. The mode setters store the new mode word
// and then ask for a redraw; the toolbar functions call them with `skip` 0. `g_SavedNoteScaleMode`
// carries the scale from entering the pitch-bend view to leaving it. The copies in
// `g_NoteEditReference` are owned here: a new snapshot frees the previous ones first.
constexpr int32_t kNotesView = 4;
constexpr int32_t kPitchBendView = 8;
constexpr int32_t kStaffScale = 16;
constexpr int32_t kLogScale = 32;

void SuspendPlaybackUnlessWavePlays() {
  if (!TLIsWavePlaying(true, nullptr, nullptr)) TLSuspendPlayback();
}

}  // namespace

void SetPlaybackMode(int32_t skip) {
  if (skip != 0) return;
  SetWaveviewPlaybackMode(1);
  SuspendPlaybackUnlessWavePlays();
  g_Hooks.requestWaveviewRedraw();
}

void SetScaleMode(int32_t mode, int32_t skip) {
  if (skip != 0) return;
  // A mode other than 16 becomes 32.
  SetWaveviewScaleMode(mode == kStaffScale ? kStaffScale : kLogScale);
  g_Hooks.requestWaveviewRedraw();
}

void SetNoteMode(int32_t mode, int32_t skip) {
  if (skip != 0) return;
  // The old mode must be read before the store below, since the scale and playback steps compare
  // the two.
  const int32_t old = g_WaveviewNoteMode;
  SetWaveviewNoteMode(mode);
  if (old == kNotesView && mode == kPitchBendView) {
    // The pitch-bend view draws on the log scale; the staff scale comes back when it is left.
    g_SavedNoteScaleMode = g_WaveviewScaleMode == kStaffScale ? kStaffScale : kLogScale;
    if (g_WaveviewScaleMode == kStaffScale) SetScaleMode(kLogScale, 0);
  } else if (old == kPitchBendView && mode == kNotesView) {
    // Only a saved staff scale is restored; after a saved log scale, whatever was chosen in the
    // pitch-bend view stays.
    if (g_SavedNoteScaleMode == kStaffScale && g_WaveviewScaleMode != kStaffScale)
      SetScaleMode(kStaffScale, 0);
  }
  // Playback mode 1 has this bit and mode 2 does not, so a note mode change leaves playback alone
  // in mode 2.
  if (old != mode && (g_WaveviewPlaybackMode & 1) != 0) SuspendPlaybackUnlessWavePlays();
  g_Hooks.requestWaveviewRedraw();
}

void ToolbarSetPlaybackMode() { SetPlaybackMode(0); }
void ToolbarToggleNoteMode() {
  // A mode other than 4 leads back to the notes view.
  SetNoteMode(g_WaveviewNoteMode == kNotesView ? kPitchBendView : kNotesView, 0);
}
void ToolbarSetScaleMode() { SetScaleMode(kLogScale, 0); }

void ClearCurrentPartialTable() {
  if (TLTrack* track = EditCurrentTrack()) track->partialFrameCount = 0;
}

bool PrepareTrackSwitch(int32_t track) {
  if (track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount) {
    const TLTrack& record = g_TLTracks[track];
    TLClearPartialFrameCount(track);
    if ((record.flags & kTLTrackFlagRecordingNoFrames) != 0 && g_WaveviewPlaybackMode == 2) {
      SetWaveviewPlaybackMode(1);
    }
  }
  // This runs for an index outside the track table too, where the per-track steps are skipped.
  TLResetRecordedLength();
  return true;
}

bool IsTimeInSelectedNoteSpan(int32_t note, float timeSeconds) {
  if (!TLIsCurrentNoteSelected(note, nullptr)) return false;
  const NoteSelection* selection = g_NoteSelectionList;
  const float start = selection->spanStart;
  const float end = selection->spanEnd;
  // An unset or empty span does not restrict the time, so being selected is enough.
  if (start < 0.0f || end < 0.0f || !(end > start)) return true;
  return timeSeconds >= start && timeSeconds <= end;
}

bool HasWaveviewSelection() {
  const NoteSelection* selection = g_NoteSelectionList;
  if (g_BarlineSelection.count > 0 || (selection != nullptr && selection->count > 0)) return true;
  // A zero-length span, such as a time marker, does not count as a selection.
  return selection != nullptr && selection->spanStart >= 0.0f &&
         selection->spanEnd - selection->spanStart > 0.0f;
}

int32_t GetLevelFilterPercent() { return LevelFilterPercentOfThreshold(); }

void FreeNoteEditReference() {
  // The loop variable refers to the slot itself, so clearing it empties the array and a second
  // call frees nothing twice.
  for (TLNoteAnalysis*& copy : g_NoteEditReference) {
    if (copy == nullptr) continue;
    TLReleaseNoteAnalysis(copy);
    delete copy;
    copy = nullptr;
  }
}

bool SnapshotNoteAnalysis(const TLNote* note) {
  FreeNoteEditReference();
  if (note == nullptr) return true;
  const int32_t startFrame = TimeToFrame(-1, note->start);
  // Slot and part numbers match: a part without a copy leaves its slot null, and parts beyond the
  // last slot are not copied.
  for (int part = 0; part < std::min<int>(note->partCount, kNoteEditReferenceSlots); ++part) {
    TLNoteAnalysis* copy = nullptr;
    if (note->parts[part].analysis == nullptr) continue;
    // A failed clone may leave a partial record, which is freed here; the slot stays null and the
    // function still returns true.
    if (!TLCloneNoteAnalysis(note->parts[part].analysis, &copy, false, false)) {
      if (copy != nullptr) {
        TLReleaseNoteAnalysis(copy);
        delete copy;
      }
      continue;
    }
    // With a note starting at frame 200, analysis frames 0 to 50 become 200 to 250. Only the copy
    // is shifted, not the note's own analysis.
    copy->firstFrame += startFrame;
    copy->endFrame += startFrame;
    g_NoteEditReference[part] = copy;
  }
  return true;
}
