// The MIDI note tracker: turns note-on and note-off events with times into notes of the current
// track while the events are still being read. A note is made as soon as its note-on arrives,
// with a provisional end; every later event moves the ends of the held notes up to its time,
// and a note-off fixes its note's end (at least 0.15 s after its start, on the frame grid).
//
// The tracker lives in the one `TLMidiRecorder` of the process (`g_TLMidiRecorder`, declared in
// audio_globals.h), made by `TLCreateMidiRecorder` at start-up. It has no lock: it runs on the
// thread that reads the MIDI file and changes the current track's notes (callers hold the track
// lock where needed). Times are seconds on the current track's frame grid.
#pragma once

#include <cstdint>
#include <map>

// One held or sounding key.
struct TLMidiNoteEvent {
  int32_t key;        // 0..127
  float start;        // seconds, on the frame grid
  float end;          // 0 while the key is held; else the note's end (seconds)
  int32_t velocity;   // note-on velocity; its low 8 bits are used
  int32_t created;    // a note of the current track exists for the event
  int32_t noteIndex;  // that note's index in list 0 of the current track, -1 before
};

// Events by the time key (the start when inserted); equal keys keep their insertion order.
using TLMidiNoteTracker = std::multimap<float, TLMidiNoteEvent>;

struct TLMidiRecorder;

// The MIDI input port of the recorder. Nothing in this program opens it.
class MIDILivePort {
 public:
  explicit MIDILivePort(TLMidiRecorder* owner) : m_owner(owner) {}
  virtual ~MIDILivePort() { m_connected = 0; }
  TLMidiRecorder* Owner() const { return m_owner; }

 private:
  TLMidiRecorder* m_owner;
  int32_t m_connected = 0;
};

struct TLMidiRecorder {
  int32_t ready = 0;
  TLMidiNoteTracker tracker;
  MIDILivePort* inputPort = nullptr;  // created with the recorder, never opened
};

// Start-up: creates the recorder (when there is none) with an empty tracker and its port, then
// lists the MIDI inputs. 0.
int32_t TLCreateMidiRecorder();
// Lists the MIDI inputs: none (the count becomes 0).
void TLListMidiInputs();
// Shutdown: frees the recorder, its map and its port. 0.
int32_t TLDeleteMidiRecorder();
// Frees the recorder (as `TLDeleteMidiRecorder`) and lists no MIDI input: the records of the
// tracker back to their start, for tests.
void TLResetMidiRecorderForTests();

// Empties the map and sets ready = 1. 1.
int32_t TLMidiTrackerReset(TLMidiRecorder* recorder);
// A key goes down at `timeSeconds`. A key that already has an event keeps sounding its note
// (its end becomes 0 again); otherwise a new event is made. Returns `TLMidiTrackerFlush`'s result.
int32_t TLMidiNoteOn(TLMidiRecorder* recorder, int32_t key, int32_t velocity, float timeSeconds);
// A key goes up: the first event of the key ends at max(snap(t), snap(start + 0.15)); a key
// without an event changes nothing. Returns `TLMidiTrackerFlush`'s result.
int32_t TLMidiNoteOff(TLMidiRecorder* recorder, int32_t key, float timeSeconds);
// Brings every event's note up to `timeSeconds`: makes the notes of new events (a note the track
// refuses, at 100,000 notes or out of memory, is dropped with its event), moves the ends of held
// notes, sets levels from the velocities and drops the events whose key went up. Returns -1 for
// an empty map, else the note index of the last event visited (the note count when the map's
// first event had no note yet and none was visited).
int32_t TLMidiTrackerFlush(TLMidiNoteTracker* tracker, float timeSeconds);
// Lengthens the current track when `timeSeconds` lies past its end (by at least two frame
// periods, plus 0.2 s); true when it did.
bool TLMidiEnsureTrackLength(float timeSeconds);
// Called before notes n and n + 1 of the current track exchange places: the events pointing at
// them follow them.
void TLMidiTrackerSwapNotes(TLMidiRecorder* recorder, int32_t note);
