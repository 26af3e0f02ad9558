// The waveform window's edit drags: the slider drags of its button group, and the end of every
// drag (the note drags' moves are in waveview_note_drags.cpp).
#include "editing/waveview_drags.h"

#include "analysis/notes/note_phases.h"
#include "editing/editing_globals.h"
#include "editing/rhythm_after_edits.h"
#include "editing/shared_edits.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"
#include "platform/input/input_events.h"
#include "platform/platform_globals.h"
#include "song/document_record.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/waveview_view_state.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"

WaveviewDragState g_WaveviewDragState;

namespace {

// Bit 5 of a track's display flags: its bar grid was edited by hand.
constexpr uint8_t kBarGridEdited = 0x20;

void Redraw() { g_Hooks.requestWaveviewRedraw(); }

bool ValidCurrentTrack() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

// Re-detects the rhythm unless the current track's bar grid was edited by hand.
void RecalculateAfterSlider() {
  const bool edited = ValidCurrentTrack() && (g_TLTracks[g_TLCurrentTrack].flags & kBarGridEdited) != 0;
  RecalculateRhythmAllTracks(!edited, true);
}

// Notes of the current selection that the song's filter now hides leave it.
void DeselectFilteredNotes() {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || !ValidCurrentTrack()) return;
  const TLNoteList& notes = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t i = selection->count; i-- > 0;) {
    if (i >= selection->count) continue;  // a group left with an earlier note
    const uint32_t note = selection->noteIndices[i];
    if (note >= notes.count) continue;
    if (!NotePassesLevelFilter(&notes.notes[note], g_TLCurrentTrack, -1.0f)) {
      TLRemoveNoteFromSelection(static_cast<int32_t>(note));
    }
  }
}

// After a note drag: the pitch curves of the dragged notes continue those of the notes joined to
// them (an edge drag also from the note as it was), and stretched analyses are expanded.
void FinishNoteDrag(int32_t kind) {
  WaveviewDragState& d = g_WaveviewDragState;
  if (!ValidCurrentTrack()) return;
  const TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (size_t j = 0; j < d.savedNotes.size(); ++j) {
    const TLNoteAnalysis* analysis =
        d.savedNotes[j].partCount > 0 ? d.savedNotes[j].parts[0].analysis : nullptr;
    if (analysis == nullptr || d.savedAnalyses[j] == nullptr) continue;
    for (uint32_t i = 0; i < list.count; ++i) {
      if (list.notes[i].partCount == 0 || list.notes[i].parts[0].analysis != analysis) continue;
      const bool edge = kind == kDragNoteStartEdge || kind == kDragNoteEndEdge;
      const TLNote* sourceNote = edge ? &d.savedNotes[j] : nullptr;
      TLAdjustJoinedNotes(static_cast<int32_t>(i), 0, d.savedAnalyses[j], sourceNote, 1, g_TLCurrentTrack, 0,
                          g_NoteSelectionList, -1);
      break;
    }
  }
  if (kind == kDragNoteStartEdge || kind == kDragNoteEndEdge) TLExpandStretchedNotes();
}

// The drop of a track-row drag: the dragged track goes before the target row.
void FinishTrackRowDrag() {
  const int32_t source = g_TrackRowDragRows.source, target = g_TrackRowDragRows.target;
  if (source >= 0 && target != source && target != source + 1)
    TLMoveTrack(source, source < target ? target - 1 : target);
  SetProjectModified(0, -1);
}

}  // namespace

bool BeginTrackRowDrag(int32_t row) {
  if (g_WaveviewDragInProgress != 0 || row < 0 || static_cast<uint32_t>(row) >= g_TLTrackCount) return false;
  FreeNoteDragCopies();
  g_WaveviewDragState = WaveviewDragState{};
  TLMarkTrack(row);
  SetWaveviewDragInProgress(kDragTrackRow);
  SetTrackRowDragRows(row, row);
  Redraw();
  return true;
}

void FreeNoteDragCopies() {
  WaveviewDragState& d = g_WaveviewDragState;
  for (TLNoteAnalysis* copy : d.savedAnalyses) {
    if (copy == nullptr) continue;
    TLReleaseNoteAnalysis(copy);
    delete copy;
  }
  d.savedAnalyses.clear();
  d.savedNotes.clear();
  d.acceptedNotes.clear();
  d.savedIndices.clear();
}

void BeginLevelSliderDrag(int32_t slider) {
  if (slider != 0 && slider != 1) return;
  // The level slider starts from the filter's position, the second slider from its step.
  const int32_t start = slider == 0 ? GetLevelFilterPercent() : g_SliderHover.step;
  FreeNoteDragCopies();
  g_WaveviewDragState = WaveviewDragState{};
  g_WaveviewDragState.hoveredSlider = g_SliderHover.hovered;
  g_WaveviewDragState.sliderStartValue = start;
  SetWaveviewDragInProgress(slider == 0 ? kDragLevelSlider : kDragSecondSlider);
  // The machinery's end callback answers a value that no caller reads.
  Drag_SetCallbacks(WaveviewDragUpdate, [] {
    WaveviewDragEnd();
    return 0;
  });
  Redraw();
}

void WaveviewDragUpdate() {
  const int32_t value = g_SliderHover.step;
  if (g_WaveviewDragInProgress == kDragLevelSlider) {
    if (value >= 0 && SetLevelThresholdPercent(value)) Redraw();
  } else if (g_WaveviewDragInProgress == kDragSecondSlider) {
    if (CheckSliderIndex(value)) Redraw();
  }
}

void WaveviewDragEnd() {
  const int32_t kind = g_WaveviewDragInProgress;
  const int32_t start = g_WaveviewDragState.sliderStartValue;
  const bool noteDrag = (kind >= kDragNoteMove && kind <= kDragNoteEndEdge) || kind == kDragPitchDraw;
  if (!g_WaveviewDragState.cancelled && noteDrag) FinishNoteDrag(kind);
  if (!g_WaveviewDragState.cancelled && kind == kDragTrackRow) FinishTrackRowDrag();
  SetTrackRowDragRows(-1, -1);
  if (!g_WaveviewDragState.cancelled && kind == kDragLevelSlider && GetLevelFilterPercent() != start) {
    // The threshold goes back for the undo step to hold it, then forward again.
    const int32_t value = GetLevelFilterPercent();
    SetLevelThresholdPercent(start);
    TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack);
    SetLevelThresholdPercent(value);
    DeselectFilteredNotes();
    RecalculateAfterSlider();
  } else if (!g_WaveviewDragState.cancelled && kind == kDragSecondSlider &&
             g_SliderHover.step != g_WaveviewDragState.sliderStartValue) {
    TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack);
    RecalculateAfterSlider();
  }
  FreeNoteDragCopies();
  g_WaveviewDragState = WaveviewDragState{};
  SetWaveviewDragInProgress(0);
  Redraw();
}

void SetDragLastOffsets(int32_t dx, int32_t dy) {
  g_WaveviewDragState.lastDx = dx;
  g_WaveviewDragState.lastDy = dy;
}

bool TakeDragTick(int32_t tick) {
  if (tick == g_WaveviewDragState.lastTick) return false;
  g_WaveviewDragState.lastTick = tick;
  return true;
}

void ForgetDragTick() { g_WaveviewDragState.lastTick = -1; }
