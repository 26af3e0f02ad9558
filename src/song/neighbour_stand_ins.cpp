// TEMPORARY weak stand-ins for the neighbouring subsystems' services (see neighbour_stand_ins.h).
// Every definition here is weak: the owner's definition replaces it at link time.
#include "song/neighbour_stand_ins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

// Provides fallback state and services for the song code, each under a weak symbol that gives way
// on its own. The hooks for redraw, playback and rhythm do nothing or answer a fixed value. The
// rest does real work: the note selection functions manage the list headed by g_NoteSelectionList,
// which InitNoteSelections creates, and the analysis functions read or set levels and frequencies
// in the frame tables of a TLNoteAnalysis. Functions that index g_TLTracks check the track against
// g_TLTrackCount first.
#define MELO_STAND_IN __attribute__((weak))

// ---- Track editing ------------------------------------------------------------------------------

MELO_STAND_IN NoteSelection* g_NoteSelectionList = nullptr;
MELO_STAND_IN NoteSelection* g_WaveviewWorkingSelection = nullptr;
MELO_STAND_IN int32_t g_WaveviewPointerNote = -1;
MELO_STAND_IN int32_t g_WaveviewSecondNote = -1;
MELO_STAND_IN uint8_t g_WaveviewTimeRangeMode = 0;
MELO_STAND_IN int32_t g_WaveviewDragInProgress = 0;

namespace {

constexpr uint32_t kDefaultSelectionCapacity = 1024;

// A negative track means the current track, which can itself be out of range, hence the second
// test. Only note list 0 is searched, and a bad index gives null.
const TLNote* TrackNote(int32_t track, uint32_t note) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return nullptr;
  }
  const TLNoteList& list = g_TLTracks[track].lists[0];
  return note < list.count ? &list.notes[note] : nullptr;
}

}  // namespace

MELO_STAND_IN void InitNoteSelections() {
  if (g_NoteSelectionList != nullptr) {
    return;
  }
  auto* selection = static_cast<NoteSelection*>(std::calloc(1, sizeof(NoteSelection)));
  if (selection == nullptr) {
    return;
  }
  selection->noteIndices = static_cast<uint32_t*>(std::malloc(kDefaultSelectionCapacity * sizeof(uint32_t)));
  // Without the index array the selection still exists, with capacity 0; GrowNoteSelection can
  // supply the array later, since realloc of a null pointer allocates.
  selection->capacity = selection->noteIndices != nullptr ? kDefaultSelectionCapacity : 0;
  selection->spanStart = -1.0f;
  selection->spanEnd = -1.0f;
  selection->track = -1;
  selection->kept = 1;
  g_NoteSelectionList = selection;
}

// The head record and its index array are kept, so pointers to the current selection stay valid;
// the further selections and the working selection are freed.
MELO_STAND_IN void TLResetStandInsForTests() {
  InitNoteSelections();
  NoteSelection* head = g_NoteSelectionList;
  NoteSelection* extra = head != nullptr ? head->next : nullptr;
  while (extra != nullptr) {
    NoteSelection* next = extra->next;
    std::free(extra->noteIndices);
    std::free(extra);
    extra = next;
  }
  if (head != nullptr) {
    head->next = nullptr;
    head->count = 0;
    head->spanStart = -1.0f;
    head->spanEnd = -1.0f;
    head->trackFixed = 0;
    head->track = -1;
  }
  if (g_WaveviewWorkingSelection != nullptr) {
    std::free(g_WaveviewWorkingSelection->noteIndices);
    std::free(g_WaveviewWorkingSelection);
    g_WaveviewWorkingSelection = nullptr;
  }
  g_WaveviewPointerNote = -1;
  g_WaveviewSecondNote = -1;
  g_WaveviewTimeRangeMode = 0;
  g_WaveviewDragInProgress = 0;
}

MELO_STAND_IN int32_t GetNoteSelectionTrack(const NoteSelection* selection) {
  if (selection != nullptr && selection->trackFixed != 0) {
    return selection->track;
  }
  return g_TLCurrentTrack;
}

MELO_STAND_IN bool FindNoteInSelection(const NoteSelection* selection, uint32_t note, int32_t track,
                                       uint32_t* cursor) {
  if (selection == nullptr) {
    return false;
  }
  // With a cursor the scan runs forward and does not test whether `track` is the selection's own;
  // the track only serves to look up start times.
  if (cursor != nullptr) {
    const TLNote* sought = TrackNote(track, note);
    for (uint32_t at = *cursor; at < selection->count; ++at) {
      const uint32_t entry = selection->noteIndices[at];
      if (entry == note) {
        *cursor = at;
        return true;
      }
      const TLNote* other = TrackNote(track, entry);
      // Remembers the last entry that has a lower index and starts more than 1 ms before the
      // sought note, so that a later call with the same cursor skips what lies before it. The
      // cursor can move even when the note is not found.
      if (entry < note && sought != nullptr && other != nullptr && other->start < sought->start - 0.001f) {
        *cursor = at;
      }
    }
    return false;
  }
  // Note indexes have a meaning only within one track, so a selection of another track cannot hold
  // the note. A negative track skips this test.
  if (track >= 0 && track != GetNoteSelectionTrack(selection)) {
    return false;
  }
  for (uint32_t at = selection->count; at > 0; --at) {
    if (selection->noteIndices[at - 1] == note) {
      return true;
    }
  }
  return false;
}

MELO_STAND_IN bool GrowNoteSelection(NoteSelection* selection, uint32_t newCapacity) {
  if (selection == nullptr || newCapacity < selection->capacity) {
    return false;
  }
  auto* grown = static_cast<uint32_t*>(
      std::realloc(selection->noteIndices, static_cast<size_t>(newCapacity) * sizeof(uint32_t)));
  // realloc leaves the old block alone when it fails, so the selection stays usable with its old
  // capacity.
  if (grown == nullptr) {
    return false;
  }
  selection->noteIndices = grown;
  selection->capacity = newCapacity;
  return true;
}

MELO_STAND_IN bool IsNoteInstrumentMuted(const TLNote* note, int32_t track) {
  if (note == nullptr || g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return false;
  }
  const TLTrack& current = g_TLTracks[g_TLCurrentTrack];
  uint16_t id = kTLNoInstrument;
  if (note->partCount > 0 && note->parts[0].analysis != nullptr) {
    id = note->parts[0].analysis->instruments[0].instrumentId;
  }
  // A note without an instrument, or with one the current track does not list, is judged by the
  // flags of the first entry.
  uint32_t entry = 0;
  if (id != kTLNoInstrument) {
    for (uint32_t index = 0; index < current.instrumentCount; ++index) {
      if (current.instruments[index].instrumentId == id) {
        entry = index;
        break;
      }
    }
  }
  // 0x1E covers bits 1 to 4; bit 0 alone does not count as muted.
  return (current.instruments[entry].flags & 0x1Eu) != 0;
}

MELO_STAND_IN float GetNoteTimeStretch(const TLNote* note, int32_t track) { return 1.0f; }

MELO_STAND_IN void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles) {
  // A negative track is refused here, not taken as the current track.
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLTrack& record = g_TLTracks[track];
  record.frameCount = 0;
  record.partialFirstFrame = 0;
  record.partialFrameCount = 0;
  if (keepFiles == 0) {
    TLDeleteTrackFiles(static_cast<uint32_t>(track));
  }
  if (resetFormat != 0) {
    // One 16-bit channel makes 2 bytes per frame, and 48000 frames make 96000 bytes per second;
    // these values must change together.
    record.waveFormat = TLWaveFormat{1, 1, 48000, 96000, 2, 16, 0, {0, 0}};
  }
}

MELO_STAND_IN void SetTimeSelectionFromNotes(int32_t flag) {}

// ---- Rhythm transcription -------------------------------------------------------------------------

MELO_STAND_IN int32_t GroupChordNotes(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t chordFlag) {
  return 0;
}

MELO_STAND_IN void TrimLegatoOverlaps(int32_t track) {}

MELO_STAND_IN void RecalcRhythmForSpan(uint32_t mask, float startSeconds, float endSeconds) {}

// ---- Audio, analysis engine, shell, waveform view -----------------------------------------------

MELO_STAND_IN bool TLPlaybackNoteIndexExists() { return false; }

MELO_STAND_IN void TLReportNoteSwapToPlayback(uint32_t note) {}

MELO_STAND_IN float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t mode, int32_t firstFrame,
                                           int32_t lastFrame, int32_t flag) {
  if (analysis == nullptr || analysis->fundamental == nullptr) {
    return 0.0f;
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  if (frames <= 0) {
    return 0.0f;
  }
  // Frame arguments are on the same scale as the analysis' firstFrame: when that is 100, frames
  // 102 to 104 become indexes 2 to 4.
  const int32_t from = firstFrame < 0 ? 0 : firstFrame - analysis->firstFrame;
  const int32_t to = lastFrame < 0 ? frames - 1 : lastFrame - analysis->firstFrame;
  double logSum = 0.0;
  int32_t used = 0;
  for (int32_t index = from < 0 ? 0 : from; index <= to && index < frames; ++index) {
    const float value = analysis->fundamental[index];
    if (value > 0.0f) {
      logSum += std::log(static_cast<double>(value));
      ++used;
    }
  }
  // The mean is geometric, so it lies midway in pitch: 220 and 880 Hz give 440, not 550. Frames
  // with no positive value are left out.
  return used == 0 ? 0.0f : static_cast<float>(std::exp(logSum / used));
}

MELO_STAND_IN float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                                       const uint8_t* harmonicMask) {
  if (analysis == nullptr) {
    return 0.0f;
  }
  const int32_t from = firstFrame < 0 ? analysis->firstFrame : firstFrame;
  const int32_t to = lastFrame < 0 ? analysis->endFrame - 1 : lastFrame;
  float best = 0.0f;
  for (int32_t frame = from; frame <= to; ++frame) {
    // Component -1 and end harmonic 0 sum every component of every harmonic at the frame; the
    // result is the highest such sum, not an average.
    const float level = TLSumHarmonicLevels(analysis, frame, -1, 0, 0, nullptr);
    best = level > best ? level : best;
  }
  return best;
}

MELO_STAND_IN void ShowScorePreviewPane() {}

MELO_STAND_IN void UpdateWaveviewExtent() {}

// ---- Song topics not yet written ----------------------------------------------------------------

MELO_STAND_IN void TLSetHarmonicLevel(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                                      int32_t component, float level) {
  if (analysis == nullptr || harmonic < 0 || harmonic >= analysis->harmonicCount) {
    return;
  }
  TLHarmonic* record = analysis->harmonics[harmonic];
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  const int32_t index = frame - analysis->firstFrame;
  if (record == nullptr || record->amplitudes == nullptr || index < 0 || index >= frames) {
    return;
  }
  // Amplitudes are 16-bit, so the level is held to 0..65535 before the cast, which drops the
  // fraction: 12.9 is stored as 12.
  const float clamped = level < 0.0f ? 0.0f : (level > 65535.0f ? 65535.0f : level);
  for (int32_t c = 0; c < analysis->componentCounts[harmonic]; ++c) {
    if (component < 0 || component == c) {
      // Component c starts at c * frames in the harmonic's slice: with 10 frames, index 3 of
      // component 1 is element 13.
      record->amplitudes[c * frames + index] = static_cast<uint16_t>(clamped);
    }
  }
}

MELO_STAND_IN void TLClearNoteMarks(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t note = 0; note < list.count; ++note) {
    list.notes[note].flags &= static_cast<uint8_t>(~kTLNoteFlagHighlight);
  }
}
