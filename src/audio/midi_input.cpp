// The MIDI input and MIDI recording (midi_input.h).
#include "audio/midi_input.h"

#include <atomic>
#include <string>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/midi_import.h"
#include "audio/midi_note_tracker.h"
#include "audio/playback.h"
#include "audio/recording_devices.h"
#include "platform/hooks.h"
#include "platform/media/midi_input.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

// The sequencer client's name, as other programs list it.
constexpr const char* kClientName = "Melograver";

MidiIn::MidiInput* g_input = nullptr;
// Written on the reader thread and cleared on the main task, hence atomic.
std::atomic<uint8_t> g_heldKeys[128] = {};

// The running MIDI recording.
struct MidiRecording {
  // Kept from the start so that the stop disconnects this same source, even if another one has
  // been chosen in the meantime.
  std::string source;        // the connected source's address
  int32_t startMs = 0;       // `Time_Milliseconds` at its start
  double offsetSeconds = 0;  // where in the track it starts
};
MidiRecording g_recording;

// The reader thread: the held keys at once, the notes on the main task, timed as they arrived.
void OnNote(void*, const MidiIn::MidiNoteEvent& event) {
  // The mask keeps the index inside the 128 entries.
  g_heldKeys[event.key & 0x7F] = event.on ? 1 : 0;
  // The clock is read here, on arrival, so that a wait in the main queue does not delay the note
  // in the take. The event is captured by value because the task runs after this call may have
  // returned.
  const int32_t clockMs = Time_Milliseconds();
  MainQueue_Post([event, clockMs] { TLMidiInputNote(event.on, event.key, event.velocity, clockMs); });
}

// The address of the MIDI source chosen for recording; empty when none is listed.
std::string ChosenSource() {
  // The index is checked against the list on each call, since it can be negative or lie past the
  // end of the listed sources.
  const TLRecordingDeviceTable& table = g_TLRecordingDevices;
  const int32_t index = table.midiIndex;
  if (index < 0 || static_cast<size_t>(index) >= table.midiIds.size()) return {};
  return table.midiIds[static_cast<size_t>(index)];
}

// Judges by the sequence flag or a length of two frames or more, whatever gave the track that
// length. A track already lengthened by MIDI notes therefore counts too, and the next take goes
// into a new track.
bool CurrentTrackHoldsAudio() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  return (track.flags & kTLTrackFlagSequence) != 0 || track.frameCount >= 2;
}

// Turns a clock reading into a track time: with an offset of 12 s and a start at 5000 ms, a key at
// 6500 ms falls at 13.5 s.
float RecordingSeconds(int32_t clockMs) {
  return static_cast<float>(g_recording.offsetSeconds + (clockMs - g_recording.startMs) / 1000.0);
}

}  // namespace

int32_t TLCreateMidiInput() {
  TLFreeMidiInput();
  if (g_TLMidiRecorder == nullptr) TLCreateMidiRecorder();
  // Cleared before the input opens, because from then on OnNote may be setting keys.
  for (auto& key : g_heldKeys) key = 0;
  return MidiIn::MidiInput_Open(kClientName, OnNote, nullptr, &g_input) == MidiIn::kMidiOk ? 0 : 1;
}

void TLFreeMidiInput() {
  // The recording stops first, as its stop still needs g_input to disconnect the source.
  if (g_TLRecordingMidi != 0) TLStopMidiRecording();
  MidiIn::MidiInput_Close(g_input);
  g_input = nullptr;
  for (auto& key : g_heldKeys) key = 0;
}

std::string TLMidiInputAddress() { return MidiIn::MidiInput_Address(g_input); }

void GetMidiInputKeys(uint8_t keys[128]) {
  // Each key is loaded separately, so the array is not a snapshot of one instant when keys change
  // during the copy.
  for (int k = 0; k < 128; ++k) keys[k] = g_heldKeys[k].load();
}

int32_t TLStartMidiRecording(bool newTrack) {
  const std::string source = ChosenSource();
  // Connecting comes before the undo step and the new track, so a refusal here leaves the song
  // untouched.
  if (g_input == nullptr || MidiIn::MidiInput_Connect(g_input, source) != MidiIn::kMidiOk) {
    Msg_Report(0, "ER_TLnomidiinput");
    return 1;
  }
  TLStoreUndoStep(nullptr, 0, -1);
  if (g_TLTrackCount == 0 || newTrack || CurrentTrackHoldsAudio()) {
    // The new track goes directly after the current one, or to position 0 in an empty song.
    const uint32_t position = g_TLTrackCount == 0 ? 0 : static_cast<uint32_t>(g_TLCurrentTrack + 1);
    if (!g_Hooks.insertNewTrack(position, 0, 0, 1, 0, 2)) {
      // Without a track there is no take: the source connected above is released again, and the
      // result is 0 with the recording flag still clear.
      MidiIn::MidiInput_Disconnect(g_input, source);
      return 0;
    }
  }
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if (!(track.framePeriod > 0.0)) TLInitTrackAnalysis(g_TLCurrentTrack);
  TCHAR name[kTLNameUnits];
  Msg_LookupKey("MGS_TLTrack", name, kTLNameUnits);
  TLSetTrackName(g_TLCurrentTrack, name);
  g_Hooks.selectCurrentTrack(g_TLCurrentTrack, 0);
  if (g_TLMidiRecorder == nullptr) TLCreateMidiRecorder();
  TLMidiTrackerReset(g_TLMidiRecorder);
  // Keys held before the start play nothing into the take.
  for (auto& key : g_heldKeys) key = 0;
  // The offset is the track's present duration, so the take begins after whatever the track
  // already holds. The record is filled before the flag is set, because the flag is what lets
  // TLMidiInputNote compute times from it.
  g_recording = MidiRecording{source, Time_Milliseconds(), TLGetTrackDuration(-1)};
  SetRecordingMidi(true);
  g_Hooks.openWaveviewWindows();
  TLSetRecordButtonState(2);
  Msg_ShowHint("MGS_TLescapetostoprecording");
  return 0;
}

void TLMidiInputNote(bool on, int32_t key, int32_t velocity, int32_t clockMs) {
  if (g_TLRecordingMidi == 0 || g_TLMidiRecorder == nullptr) return;
  const float seconds = RecordingSeconds(clockMs);
  // The tracker adds and lengthens notes in the current track, so the whole update runs under the
  // track lock.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (on) {
    TLMidiNoteOn(g_TLMidiRecorder, key, velocity, seconds);
  } else {
    TLMidiNoteOff(g_TLMidiRecorder, key, seconds);
  }
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
}

int32_t TLStopMidiRecording() {
  // TLFreeMidiInput and other callers may stop at any time; with nothing to finish, no note or
  // track is touched.
  if (g_TLRecordingMidi == 0 || g_TLMidiRecorder == nullptr) {
    SetRecordingMidi(false);
    return 0;
  }
  TLStopMidiPlayback();
  MidiIn::MidiInput_Disconnect(g_input, g_recording.source);
  // The keys still held end now; notes the reader thread posts from here on are not recorded.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // The flush must come before the reset: it gives keys still down their final end, at least 0.15
  // s after their start. Resetting first would drop their events and leave those notes at the end
  // set by the last key event.
  TLMidiTrackerFlush(&g_TLMidiRecorder->tracker, RecordingSeconds(Time_Milliseconds()));
  SetRecordingMidi(false);
  // The tracker refers to notes by index, so it is emptied before TLFinishMidiNotes sorts the list
  // and may change those indexes.
  TLMidiTrackerReset(g_TLMidiRecorder);
  TLFinishMidiNotes();
  Mutex_Unlock(&g_TLTrackLock);
  TLSetRecordButtonState(0);
  Msg_ShowHint("MGS_TLblank");
  g_Hooks.updateWaveviewExtent();
  if (TLInApplicationMode()) g_Hooks.autoSaveProject(1);
  SetProjectModified(0, -1);
  g_Hooks.requestWaveviewRedraw();
  return 0;
}
