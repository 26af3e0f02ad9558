// The MIDI note tracker: note events to notes of the current track.
#include "audio/midi_note_tracker.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

TLMidiRecorder* g_TLMidiRecorder = nullptr;
int32_t g_TLMidiInputCount = 0;

namespace {

// A note lasts at least this long (seconds).
constexpr double kMinNoteSeconds = 0.15;
// How far past an event the track is kept long enough (seconds).
constexpr double kTrackLead = 0.2;
// The velocity of a note whose key has no event.
constexpr int32_t kDefaultVelocity = 72;

float Snap(double timeSeconds) {
  double snapped = 0.0;
  TLSnapToFrame(timeSeconds, &snapped);
  return static_cast<float>(snapped);
}

// The analysis layout of a note made from MIDI: the fundamental alone. Notes from a file carry
// no measured harmonics, and one harmonic keeps long files small.
const TLNoteAnalysis& MidiNoteTemplate() {
  static const TLNoteAnalysis layout = [] {
    TLNoteAnalysis a{};
    a.harmonicCount = 1;
    a.componentCounts[0] = 1;
    return a;
  }();
  return layout;
}

TLMidiNoteTracker::iterator FirstEventOfKey(TLMidiNoteTracker& tracker, int32_t key) {
  return std::find_if(tracker.begin(), tracker.end(),
                      [key](const auto& entry) { return entry.second.key == key; });
}

TLNoteList* CurrentList() {
  if (g_TLCurrentTrack < 0) return nullptr;
  return TLGetNoteList(static_cast<uint32_t>(g_TLCurrentTrack), 0);
}

void SetLevelFromVelocity(TLMidiNoteTracker& tracker, TLNote* note) {
  const int32_t key = static_cast<int32_t>(std::lround(note->parts[0].pitch)) & 0xFF;
  const auto event = FirstEventOfKey(tracker, key);
  const int32_t velocity = event != tracker.end() ? (event->second.velocity & 0xFF) : kDefaultVelocity;
  SetNoteVelocityLevel(note, 0, velocity);
  ResetNoteLevelFromAnalysis(note);
}

// Appends the note of a new event to the current track; its index, or -1 when refused.
int32_t MakeNote(const TLMidiNoteEvent& event, float end) {
  if (g_TLCurrentTrack < 0 || !TLAddNote(static_cast<uint32_t>(g_TLCurrentTrack), 0)) return -1;
  TLNoteList* list = CurrentList();
  const int32_t index = static_cast<int32_t>(list->count - 1);
  TLNote* note = &list->notes[index];
  note->start = note->detectedStart = event.start;
  note->end = note->detectedEnd = end;
  note->partCount = 1;
  note->parts[0].pitch = static_cast<float>(event.key);
  note->parts[0].frequency = static_cast<float>(NoteNumberToFrequency(event.key, 440.0));
  if (!TLCreateNoteAnalysis(note, 0, &MidiNoteTemplate(), -1)) {
    TLFreeNoteAnalyses(note, -1);
    TLRemoveNote(static_cast<uint32_t>(g_TLCurrentTrack), 0);
    return -1;
  }
  TLInitNote(note, 0);
  ExtendNoteAnalysisToLength(note);
  return index;
}

}  // namespace

int32_t TLCreateMidiRecorder() {
  if (g_TLMidiRecorder == nullptr) {
    g_TLMidiRecorder = new TLMidiRecorder;
    g_TLMidiRecorder->inputPort = new MIDILivePort(g_TLMidiRecorder);
  }
  TLListMidiInputs();
  return 0;
}

void TLListMidiInputs() { g_TLMidiInputCount = 0; }

int32_t TLDeleteMidiRecorder() {
  if (g_TLMidiRecorder != nullptr) {
    delete g_TLMidiRecorder->inputPort;
    delete g_TLMidiRecorder;
    g_TLMidiRecorder = nullptr;
  }
  return 0;
}

void TLResetMidiRecorderForTests() {
  TLDeleteMidiRecorder();
  g_TLMidiInputCount = 0;
}

int32_t TLMidiTrackerReset(TLMidiRecorder* recorder) {
  recorder->tracker.clear();
  recorder->ready = 1;
  return 1;
}

bool TLMidiEnsureTrackLength(float timeSeconds) {
  const double duration = TLGetTrackDuration(-1);
  if (!(timeSeconds > duration) || g_TLCurrentTrack < 0) return false;
  const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  g_Hooks.insertTrackTime(1, duration, std::max(2.0 * period, timeSeconds - duration) + kTrackLead);
  return true;
}

int32_t TLMidiNoteOn(TLMidiRecorder* recorder, int32_t key, int32_t velocity, float timeSeconds) {
  const float now = Snap(timeSeconds);
  TLMidiEnsureTrackLength(Snap(timeSeconds + kTrackLead));
  TLMidiNoteTracker& tracker = recorder->tracker;
  const auto held = FirstEventOfKey(tracker, key);
  if (held != tracker.end()) {
    held->second.end = 0.0f;
  } else {
    tracker.insert({now, TLMidiNoteEvent{key, now, 0.0f, velocity, 0, -1}});
  }
  return TLMidiTrackerFlush(&tracker, timeSeconds);
}

int32_t TLMidiNoteOff(TLMidiRecorder* recorder, int32_t key, float timeSeconds) {
  const float now = Snap(timeSeconds);
  TLMidiEnsureTrackLength(Snap(timeSeconds + kTrackLead));
  TLMidiNoteTracker& tracker = recorder->tracker;
  const auto held = FirstEventOfKey(tracker, key);
  if (held != tracker.end()) {
    held->second.end = std::max(now, Snap(held->second.start + kMinNoteSeconds));
  }
  return TLMidiTrackerFlush(&tracker, timeSeconds);
}

int32_t TLMidiTrackerFlush(TLMidiNoteTracker* tracker, float timeSeconds) {
  TLNoteList* list = CurrentList();
  int32_t result = -1;
  if (!tracker->empty()) {
    const TLMidiNoteEvent& first = tracker->begin()->second;
    result = first.created ? first.noteIndex : static_cast<int32_t>(list != nullptr ? list->count : 0);
  }
  const float now = Snap(timeSeconds);
  TLMidiEnsureTrackLength(Snap(timeSeconds + kTrackLead));
  if (tracker->empty() || list == nullptr) return result;

  for (auto it = tracker->begin(); it != tracker->end();) {
    TLMidiNoteEvent& event = it->second;
    float end = event.end;
    if (end == 0.0f) end = std::max(now, Snap(event.start + kMinNoteSeconds));
    if (end < event.start) end = Snap(event.start + kMinNoteSeconds);
    list = CurrentList();
    TLNote* note = nullptr;
    if (event.created && event.noteIndex >= 0 && static_cast<uint32_t>(event.noteIndex) < list->count) {
      note = &list->notes[event.noteIndex];
      note->end = note->detectedEnd = end;
      ExtendNoteAnalysisToLength(note);
    } else if (!event.created) {
      const int32_t index = MakeNote(event, end);
      if (index < 0) {
        // The track holds no note for this event: drop it rather than let it reach another note.
        it = tracker->erase(it);
        continue;
      }
      list = CurrentList();
      note = &list->notes[index];
      event.created = 1;
      event.noteIndex = index;
    }
    if (note != nullptr) {
      result = event.noteIndex;
      SetLevelFromVelocity(*tracker, note);
    }
    if (event.end != 0.0f) {
      it = tracker->erase(it);
    } else {
      ++it;
    }
  }
  return result;
}

void TLMidiTrackerSwapNotes(TLMidiRecorder* recorder, int32_t note) {
  TLMidiNoteTracker& tracker = recorder->tracker;
  TLNoteList* list = CurrentList();
  if (tracker.empty() || list == nullptr || note < 0 || static_cast<uint32_t>(note) + 1 >= list->count)
    return;
  // The event of note `index`: among the events keyed at the note's start, the first whose note
  // index is `index`.
  auto find = [&tracker, list](int32_t index) -> TLMidiNoteEvent* {
    const float start = list->notes[index].start;
    for (auto it = tracker.lower_bound(start); it != tracker.end() && it->first == start; ++it) {
      if (it->second.noteIndex == index) return &it->second;
      if (it->second.start != start) return nullptr;
    }
    return nullptr;
  };
  TLMidiNoteEvent* p = find(note);
  TLMidiNoteEvent* q = find(note + 1);
  if (p != nullptr) p->noteIndex = note + 1;
  if (q != nullptr) q->noteIndex = note;
}

// The playback note index is the tracker of the notes being played in: it holds events only while
// keys are held (or their notes are still being brought up to date).
bool TLPlaybackNoteIndexExists() { return g_TLMidiRecorder != nullptr && !g_TLMidiRecorder->tracker.empty(); }

void TLReportNoteSwapToPlayback(uint32_t note) {
  if (g_TLMidiRecorder != nullptr) TLMidiTrackerSwapNotes(g_TLMidiRecorder, static_cast<int32_t>(note));
}
