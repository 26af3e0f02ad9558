// What a press in the waveform window does to the selection, the clipboard and the track marks,
// and which drag it starts.
#include "editing/waveview_mouse_down.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/playback.h"
#include "editing/barline_drag.h"
#include "editing/edit_frame.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/note_stepping.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/shared_edits.h"
#include "editing/time_selection.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_modes.h"
#include "editing/waveview_note_drags.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "song/app_settings.h"
#include "song/document_record.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// A note drawn by a Command-drag lasts at least this long, seconds.
constexpr float kNewNoteLeastSeconds = 0.125f;
// The level of a new note without neighbours.
constexpr int32_t kNewNoteLoudestLevel = 32767;
// The re-transcription around a new note (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcInsertedNote = 0x4;

WaveviewHoverState& Hover() { return g_WaveviewHoverState; }
NoteSelection& Selection() { return *g_NoteSelectionList; }

bool Selected(int32_t note) {
  return note >= 0 &&
         FindNoteInSelection(g_NoteSelectionList, static_cast<uint32_t>(note), g_TLCurrentTrack, nullptr);
}

float TrackLength() { return static_cast<float>(TLGetTrackDuration(g_TLCurrentTrack)); }

// The selection's span follows into `TimeSelectionBarSpan`.
void SpanToBars() {
  const NoteSelection& s = Selection();
  g_TimeSelectionBarSpan[0] = s.spanStart >= 0 ? g_Hooks.viewTimeToBarPosition(s.spanStart) : -1.0f;
  g_TimeSelectionBarSpan[1] = s.spanEnd >= 0 ? g_Hooks.viewTimeToBarPosition(s.spanEnd) : -1.0f;
}

// A zero-length time selection at t, shown, with its bar position.
void PutMarker(float t) {
  Selection().spanStart = Selection().spanEnd = t;
  SetTimeSelectionShown(1);
  SpanToBars();
}

// The note in the note area that the press takes: a pitched or a selected note.
bool PressOnNote(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  return c.section == 1 && h.overNotes != 0 && h.hitNote >= 0 && (h.hoverKind == 1 || Selected(h.hitNote));
}

// Step 8: an Option-click copies the selection's span and arms a paste of it, transposed to the
// note under the pointer. True when the press goes on as a double click (barlines selected).
bool OptionClickCopy(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  if (c.code != kWaveClickOption || g_PendingPasteKind != 0 || h.barline >= 0 || h.instrumentLabel != 0 ||
      c.command)
    return false;
  if (g_BarlineSelection.count > 0) return true;
  double start = -1, end = -1;
  g_ClipboardKind = GetSelectionTimeSpan(&start, &end);
  const TLTrack* track = EditCurrentTrack();
  if (track != nullptr && start >= 0 && end - start > track->framePeriod / 2) {
    TLCopyTimeRange(0, static_cast<float>(start), static_cast<float>(end - start));
    g_PendingPasteKind = g_ClipboardKind;
    if (c.frequency > 0) TransposeClipboard(std::trunc(FrequencyToPitch(c.frequency, 440.0) + 0.5f));
  }
  return false;
}

// Step 9: a click while a paste waits pastes at the note under it or at the click.
void PastePending(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  const bool single = c.code == kWaveClickSingle || c.code == kWaveClickOption;
  if (!single || (g_PendingPasteKind != 1 && g_PendingPasteKind != 2)) return;
  const TLTrack* track = EditCurrentTrack();
  float at = -1;
  if (c.section == 1 && h.overNotes != 0 && h.hitNote >= 0) {
    at = track->lists[0].notes[h.hitNote].start;
  } else if ((h.barline < 0 || track->barCount == 0) && h.instrumentLabel == 0) {
    at = c.time;
  }
  if (at < 0) return;
  TLUndoNoteList undo{};
  InitUndoNoteListForTrack(&undo, g_TLCurrentTrack);
  TLStoreUndoStep(&undo, 0, g_TLCurrentTrack);
  TLInsertOrPasteAtTime(0, at, 0);
  if (c.code == kWaveClickOption) g_PendingPasteKind = 0;
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, g_TLCurrentTrack);
}

// Shift-click on a note: the notes from the selection's fixed end to the clicked one.
void ExtendToNote(int32_t note) {
  int32_t lowest = -1, highest = -1;
  GetSelectedNoteIndexRange(&lowest, &highest);
  const int32_t fixed = g_SelectionAnchorHigh != 0 ? highest : lowest;
  if (lowest == highest && lowest == note) return;  // the one selected note stays
  TLClearNoteSelection(1);
  for (int32_t i = std::min(fixed, note); i <= std::max(fixed, note); ++i) TLSelectNote(i, nullptr, nullptr);
  g_SelectionAnchorHigh = note < fixed ? 1 : 0;
}

// Step 10.2: a click on a note.
void ClickOnNote(const WaveviewClick& c, bool timeShownBefore) {
  const int32_t note = Hover().hitNote;
  NoteSelection& s = Selection();
  // Whether the click lay outside the span as it was before the click changed the selection.
  const bool outsideSpan = c.time < s.spanStart || c.time > s.spanEnd;
  if (c.shift && s.count > 0 && !timeShownBefore) {
    ExtendToNote(note);
  } else if (c.command && s.count > 0) {
    if (Hover().hoverKind == 1) TLToggleNoteSelection(note);
  } else {
    const bool keep = Selected(note) && IsTimeInSelectedNoteSpan(note, c.time) &&
                      (g_WaveviewNoteMode & kNoteModeNotes) != 0;
    if (!keep) {
      TLClearNoteSelection(1);
      TLSelectNote(note, nullptr, nullptr);
    }
    g_SelectionAnchorHigh = 0;
  }
  if (!c.shift) {
    g_TimeSelectionBarSpan[0] = g_TimeSelectionBarSpan[1] = -1.0f;
    SetTimeSelectionShown(0);
    if (outsideSpan) s.spanStart = s.spanEnd = -1.0f;
  }
}

// Step 10.6: the track-selector column marks rows.
void MarkRow(const WaveviewClick& c, int32_t row) {
  uint8_t marks[kTLTrackCapacity];
  std::memcpy(marks, g_TLTrackMarks, sizeof marks);
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  int32_t first = -1, last = -1;
  for (int32_t t = 0; t < count; ++t) {
    if (marks[t] == 0) continue;
    if (first < 0) first = t;
    last = t;
  }
  if (c.command) {
    marks[row] = marks[row] != 0 ? 0 : 1;
  } else if (c.shift) {
    if (first < 0) {
      for (int32_t t = 0; t <= row; ++t) marks[t] = 1;
    } else if (row < first || row > last) {
      for (int32_t t = std::min(row, first); t <= std::max(row, last); ++t) marks[t] = 1;
    } else if (row - first <= last - row) {
      for (int32_t t = first; t < row; ++t) marks[t] = 0;  // unmark from the nearer end
    } else {
      for (int32_t t = row + 1; t <= last; ++t) marks[t] = 0;
    }
  } else {
    const bool other =
        std::any_of(marks, marks + count, [&](const uint8_t& m) { return m != 0 && &m != &marks[row]; });
    if (other) {
      std::fill(marks, marks + count, uint8_t{0});
      marks[row] = 1;
    } else {
      marks[row] = marks[row] != 0 ? 0 : 1;
    }
  }
  TLSetTrackMarks(marks);
  g_Hooks.requestWaveviewRedraw();
}

// Step 10.7 with Shift: the span is extended to J, the hit barline or the near edge of the hit note.
void ExtendSpan(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  const TLTrack* track = EditCurrentTrack();
  NoteSelection& s = Selection();
  float edge = c.time;
  if (h.barline >= 0) {
    edge = track->barTimes[h.barline];
  } else if (h.hitNote >= 0) {
    const TLNote& n = track->lists[0].notes[h.hitNote];
    const bool after = s.spanStart >= 0 && n.start > s.spanStart;
    edge = (after != (g_SelectionAnchorHigh != 0)) ? n.end : n.start;
  }
  if (s.spanStart >= 0 && s.spanEnd >= 0) {
    // The fixed end stays; the other moves to the edge, swapping when it crosses.
    const float fixed = g_SelectionAnchorHigh != 0 ? s.spanEnd : s.spanStart;
    s.spanStart = std::min(fixed, edge);
    s.spanEnd = std::max(fixed, edge);
    g_SelectionAnchorHigh = edge < fixed ? 1 : 0;
  } else {
    s.spanStart = s.spanEnd = edge;
  }
  if (g_TimeSelectionShown != 0) {
    SelectNotesInTimeSelection(0);
  } else {
    s.spanStart = s.spanEnd = -1.0f;
  }
}

WaveviewPress SingleClick(const WaveviewClick& c) {
  WaveviewPress press;
  WaveviewHoverState& h = Hover();
  NoteSelection& s = Selection();
  const bool noteArea = c.section == 1 && h.overNotes != 0;
  const bool timeShownBefore = g_TimeSelectionShown != 0;
  if (h.trackSelector == 0 && h.instrumentLabel == 0) {
    SetTimeSelectionShown(0);
    SetTimeRangeMode(0);
  }
  if (PressOnNote(c)) {
    ClickOnNote(c, timeShownBefore);
  } else if (noteArea) {
    SaveSelectionSpanForBand(c.command);
    if (!c.command && !c.shift) TLClearNoteSelection(1);
  }
  if (noteArea && h.barline >= 0 && !c.shift) {
    SelectOnlyBarline(h.barline);
    g_SelectionAnchorHigh = 0;
    PutMarker(EditCurrentTrack()->barTimes[h.barline]);
    SetTimeRangeMode(0);
  } else if (noteArea) {
    ClearBarlineSelection();
  }
  g_InstrumentLabelSelected = h.instrumentLabel;
  g_TimeSignatureSelected = g_KeySignatureSelected = 0;

  const bool validRow =
      c.section == 2 && h.previewRow >= 0 && static_cast<uint32_t>(h.previewRow) < g_TLTrackCount;
  if (validRow && h.trackSelector != 0) {
    MarkRow(c, h.previewRow);
  } else if (validRow && h.previewRow != g_TLCurrentTrack) {
    press.action = WaveviewPressAction::SwitchTrack;
    press.row = h.previewRow;
    return press;
  } else if (validRow && !c.shift) {
    if (TimeRangeMode == 0 && c.time >= 0 && c.time < TrackLength()) PutMarker(c.time);
    ClearBarlineSelection();
    TLClearNoteSelection(0);
    g_InstrumentLabelSelected = g_TimeSignatureSelected = g_KeySignatureSelected = 0;
    g_Hooks.scrollFrequencyToNoteAt(c.workX, 0);
  } else if (c.section == 2 && h.previewRow < 0) {
    TLClearTrackMarks();
  }

  const bool place = h.instrumentLabel == 0 && (noteArea || (validRow && c.time >= 0)) &&
                     (s.count == 0 || (!c.command && !c.shift)) && (timeShownBefore || h.hitNote < 0);
  if (place) {
    SetTimeSelectionShown(1);
    SetTimeRangeMode(!noteArea);
    if (!noteArea) TLClearNoteSelection(0);
    if (c.shift) {
      ExtendSpan(c);
    } else if (h.hitNote < 0 && h.barline < 0 && c.time >= 0 && c.time < TrackLength()) {
      PutMarker(c.time);
    }
    SpanToBars();
  }
  g_Hooks.requestWaveviewRedraw();
  return press;
}

WaveviewPress DoubleClick(const WaveviewClick& c) {
  WaveviewPress press;
  const WaveviewHoverState& h = Hover();
  NoteSelection& s = Selection();
  if (h.instrumentLabel == 0) SetTimeSelectionShown(0);
  const bool noteArea = c.section == 1 && h.overNotes != 0;
  const bool row = c.section == 2 && h.previewRow >= 0 && h.previewBar >= 0;
  if (h.hitNote >= 0) {
    if (c.command && s.count > 0) {
      TLToggleNoteSelection(h.hitNote);
    } else {
      TLSelectFlaggedNotes();
    }
  } else if (h.instrumentLabel != 0) {
    press.action = WaveviewPressAction::ChooseInstrument;
  } else if ((g_WaveviewNoteMode & kNoteModeNotes) != 0 && (noteArea || row) && h.barline < 0) {
    float start = 0, end = 0;
    if (c.time >= 0 && BarAt(c.time, &start, &end)) {
      TLClearNoteSelection(1);
      s.spanStart = start;
      s.spanEnd = end;
      SetTimeSelectionShown(1);
      SetTimeRangeMode(!noteArea);
      SpanToBars();
      SelectNotesInTimeSelection(0);
    }
  }
  g_Hooks.requestWaveviewRedraw();
  return press;
}

// The level of a new note before note `at` of the first `count` notes (the new record comes after
// them): the mean of the shown notes around it, the one neighbour's, or the loudest level without
// one.
int32_t NeighbourLevel(const TLNoteList& list, uint32_t at, uint32_t count) {
  const int32_t before = at > 0 ? TLPrevShownNote(static_cast<int32_t>(at) - 1) : -1;
  const int32_t after = TLNextShownNote(static_cast<int32_t>(at));
  const bool hasAfter = after >= 0 && static_cast<uint32_t>(after) < count;
  if (before >= 0 && hasAfter)
    return (list.notes[before].parts[0].level + list.notes[after].parts[0].level) / 2;
  if (before >= 0) return list.notes[before].parts[0].level;
  if (hasAfter) return list.notes[after].parts[0].level;
  return kNewNoteLoudestLevel;
}

// Command-drag on empty ground: a new note at the press, two frame periods or 0.125 s long
// (whichever is longer), at the pressed pitch (rounded to a semitone unless Option is held); it
// becomes the hit note, selected alone, with its end edge under the pointer so that the drag
// lengthens it. False when no note could be added.
bool InsertNote(const WaveviewClick& c) {
  TLTrack* track = EditCurrentTrack();
  TLNoteList& list = track->lists[0];
  const float t = std::max(0.0f, c.time);
  uint32_t at = 0;
  while (at < list.count && list.notes[at].start < t) ++at;
  TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack);
  if (!TLAddNote(static_cast<uint32_t>(g_TLCurrentTrack), 0)) return false;
  TLNote& n = list.notes[list.count - 1];
  TLInitNote(&n, 1);
  const float length = TrackLength();
  const float least = std::max(static_cast<float>(2 * track->framePeriod), kNewNoteLeastSeconds);
  const float start = EditSnappedTime(std::min(t, length - least));
  const float end = EditSnappedTime(std::min(length, t + least));
  n.chordStart = n.detectedStart = n.start = start;
  n.chordEnd = n.detectedEnd = n.end = end;
  const float pitch = FrequencyToPitch(c.frequency, 440.0);
  n.parts[0].pitch = c.option ? pitch : std::round(pitch);
  n.parts[0].frequency =
      c.option ? c.frequency : static_cast<float>(NoteNumberToFrequency(std::lround(pitch), 440.0));
  n.parts[0].level = NeighbourLevel(list, at, list.count - 1);
  TLCreateNoteAnalysis(&n, 0, nullptr, g_TLCurrentTrack);
  const TLNoteAnalysis* analysis = n.parts[0].analysis;
  TLSortTrackNotes(0, g_TLCurrentTrack, 1, 0, 0, 0);
  int32_t index = -1;
  for (uint32_t i = 0; i < list.count && index < 0; ++i)
    if (list.notes[i].partCount > 0 && list.notes[i].parts[0].analysis == analysis)
      index = static_cast<int32_t>(i);
  if (index < 0) return false;
  WaveviewHoverState& h = Hover();
  h.hitNote = index;
  h.hoverKind = 1;
  h.startEdge = 0;
  h.endEdge = 1;
  h.joinedEdge = 0;
  h.neighbourNote = -1;
  h.barline = -1;
  h.instrumentLabel = 0;
  h.previewRow = h.previewBar = -1;
  TLClearNoteSelection(1);
  TLSelectNote(index, nullptr, nullptr);
  ClearBarlineSelection();
  Selection().spanStart = Selection().spanEnd = -1.0f;
  g_TimeSelectionBarSpan[0] = g_TimeSelectionBarSpan[1] = -1.0f;
  g_WaveviewDragState.newNote = 1;
  if (!EditLiveInput() && !RetranscribeAfterScoreStartMoved())
    RecalcRhythmForNote(static_cast<uint32_t>(index), kRecalcInsertedNote);
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, g_TLCurrentTrack);
  return true;
}

// Whether a Command-drag at the press may insert a note: in the notes view, on empty ground of
// the note area, at a frequency, before the last three analysis frames.
bool MayInsertNote(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  const TLTrack* track = EditCurrentTrack();
  return c.command && c.section == 1 && h.overNotes != 0 && h.hitNote < 0 && h.barline < 0 &&
         h.instrumentLabel == 0 && c.frequency > 0 && c.time >= 0 &&
         (g_WaveviewNoteMode & kNoteModeNotes) != 0 && c.time < TrackLength() - 3 * track->framePeriod;
}

WaveviewPress DragStart(const WaveviewClick& c) {
  WaveviewPress press;
  const WaveviewHoverState& h = Hover();
  const bool noteArea = c.section == 1 && h.overNotes != 0;
  if (MayInsertNote(c)) InsertNote(c);
  if (PressOnNote(c)) {
    // In the pitch-bend view the body of a note draws its pitch curve.
    const int32_t body = (g_WaveviewNoteMode & kNoteModeNotes) != 0 ? kDragNoteMove : kDragPitchDraw;
    const int32_t kind = h.startEdge != 0 ? kDragNoteStartEdge : h.endEdge != 0 ? kDragNoteEndEdge : body;
    Mutex_Unlock(&g_TLTrackLock);
    const bool begun = BeginNoteDrag();
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
    if (!begun) return press;
    press.action = WaveviewPressAction::NoteDrag;
    press.dragKind = kind;
    SetProjectModified(0, g_TLCurrentTrack);
    return press;
  }
  if (h.barline >= 0 && noteArea && EditCurrentTrack()->barCount > 0) {
    PrepareBarlineDrag(h.barline, c.command);
    press.action = WaveviewPressAction::NoteDrag;
    press.dragKind = kDragBarline;
    return press;
  }
  // A note that is neither pitched nor selected (a percussive one) is ground for a pan or a band.
  if (h.barline >= 0 || h.instrumentLabel != 0 || c.command) return press;
  const bool validRow =
      c.section == 2 && h.previewRow >= 0 && static_cast<uint32_t>(h.previewRow) < g_TLTrackCount;
  if (g_TLPreferences.outputDragMode == 0) {
    press.action = WaveviewPressAction::Pan;
  } else if (validRow && h.trackSelector != 0) {
    // The row pressed in the selector column is dragged to another place among the rows.
    if (BeginTrackRowDrag(h.previewRow)) press.action = WaveviewPressAction::TrackRowDrag;
    return press;
  } else if (validRow || noteArea) {
    SaveBandBaseSelection(c.command);
    SetTimeRangeMode(!noteArea);
    if (!noteArea) TLClearNoteSelection(0);
    press.action = WaveviewPressAction::Band;
  } else {
    return press;
  }
  g_PendingPasteKind = 0;
  return press;
}

// A context menu on a valid preview row outside the performance pane that is not marked marks
// that row alone.
void MarkRowForMenu(const WaveviewClick& c) {
  const WaveviewHoverState& h = Hover();
  if (c.section != 2 || h.previewRow < 0 || static_cast<uint32_t>(h.previewRow) >= g_TLTrackCount ||
      g_TLTrackMarks[h.previewRow] != 0)
    return;
  TLClearTrackMarks();
  TLMarkTrack(h.previewRow);
}

}  // namespace

void WaveviewPointerEntered() { Cursor_SetArrow(); }

void WaveviewPointerLeft() { Cursor_SetArrow(); }

WaveviewPress WaveviewMouseDownAt(const WaveviewClick& click) {
  if (g_WaveviewDragInProgress != 0 || g_WaveviewBandState.bandFlag != 0 || g_WaveviewBandState.panFlag != 0)
    return {};
  if (EditCurrentTrack() == nullptr || g_NoteSelectionList == nullptr) return {};
  if (click.section != 1 && click.section != 2) return {};  // the waveform pane takes no clicks
  WaveviewClick c = click;
  TLStopPlayback(false);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TransposeClipboard(0);
  // A paste armed by this very click waits for the next one.
  const bool pasteWaiting = g_PendingPasteKind != 0;
  if (OptionClickCopy(c)) c.code = kWaveClickDouble;
  WaveviewPress press;
  if (c.time >= 0 && pasteWaiting) {
    PastePending(c);
  } else if (c.code == kWaveClickSingle || c.code == kWaveClickOption || c.code == kWaveClickControl) {
    const WaveviewHoverState& h = Hover();
    const bool keepForMenu =
        c.code == kWaveClickControl &&
        !(h.hitNote >= 0 && (!Selected(h.hitNote) || !IsTimeInSelectedNoteSpan(h.hitNote, c.time))) &&
        !(h.barline >= 0 && !FindSelectedBarline(h.barline, nullptr)) && h.instrumentLabel == 0;
    if (!keepForMenu) press = SingleClick(c);
    if (c.code == kWaveClickControl && press.action == WaveviewPressAction::None && h.instrumentLabel == 0 &&
        EditCurrentTrack()->frameCount > 0) {
      MarkRowForMenu(c);
      press.action = WaveviewPressAction::ContextMenu;
    }
  } else if (c.code == kWaveClickDouble || c.code == kWaveClickOptionDouble) {
    press = DoubleClick(c);
  } else if (c.code == kWaveClickContext) {
    if (Hover().instrumentLabel != 0) {
      press = DoubleClick(c);
    } else if (EditCurrentTrack()->frameCount > 0) {  // a track without analysis has no menu
      MarkRowForMenu(c);
      press.action = WaveviewPressAction::ContextMenu;
    }
  } else if (c.code == kWaveClickDrag || c.code == kWaveClickOptionDrag) {
    press = DragStart(c);
  }
  Mutex_Unlock(&g_TLTrackLock);
  return press;
}
