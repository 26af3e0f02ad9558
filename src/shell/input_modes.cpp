// The input modes: the application mode and the MIDI-driver mode, and the switches between them.
#include "shell/input_modes.h"

#include <cstdint>

#include "audio/midi_input.h"
#include "audio/playback.h"
#include "platform/tasks/timers.h"
#include "score/score_document.h"
#include "shell/shell_globals.h"
#include "song/document_record.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/song_state.h"

// Switches input between the application and the MIDI driver through flags that the toggle reads
// and changes. Towards the driver, LeaveApplicationMode has to succeed before EnterMidiDriverMode
// runs; on the way back, StopInputForModeChange runs before EnterApplicationMode. SetDriverFlags
// writes the driver flag together with the engine's copy.
uint8_t ApplicationModeFlag = 1;
uint8_t MidiDriverActiveFlag = 0;
uint8_t MidiDriverDisabledFlag = 0;

namespace {

// The MIDI driver's timer: every 10 ms while the driver is active.
constexpr std::uint32_t kDriverTimerId = 4660;
constexpr std::uint32_t kDriverTimerMs = 10;

void DriverTimerTick(void*, void*) {}

void SetDriverFlags(uint8_t active) {
  MidiDriverActiveFlag = active;
  SetMidiDriverMode(active);
}

}  // namespace

void EnterMidiDriverMode() {
  // The plug-in flag outweighs the disabled one: with both set the driver is active, and only
  // disabled without plug-in gives 0.
  SetDriverFlags(PluginModeFlag != 0 || MidiDriverDisabledFlag == 0 ? 1 : 0);
  ApplicationModeFlag = 0;
  SetProjectModified(1, g_TLCurrentTrack);
  SetScoreSavedState(1);
  if (MidiDriverActiveFlag != 0) {
    MacTimer::KillTimer(0, kDriverTimerId);
    MacTimer::SetTimer(0, kDriverTimerId, kDriverTimerMs, DriverTimerTick);
  }
}

void StopInputForModeChange() {
  if (g_TLRecording != 0) {
    TLStopInput(true);
  } else {
    ClearSong(false, false, 0, -1);
  }
  SetDriverFlags(0);
  SetClearSongPending(true);
}

void EnterApplicationMode() {
  if (ApplicationModeFlag != 0) return;
  ApplicationModeFlag = 1;
  SetDriverFlags(0);
}

bool LeaveApplicationMode() {
  if (ApplicationModeFlag == 0) return true;
  const bool opening = g_TLOpeningWave != 0 || TLOpeningFile.load() != 0;
  if ((opening || g_TLRecording != 0) && !TLStopInput(true)) return false;
  // Stopping a MIDI recording still refuses this change, so the mode has to be asked for again.
  if (g_TLRecordingMidi != 0) {
    TLStopMidiRecording();
    return false;
  }
  if (!StartNewSong(true, false)) return false;
  // Cleared only after the last step that can refuse, so each false return leaves the application
  // mode on.
  ApplicationModeFlag = 0;
  return true;
}

void ToggleApplicationMode() {
  if (ApplicationModeFlag == 0) {
    StopInputForModeChange();
    EnterApplicationMode();
  } else if (LeaveApplicationMode()) {
    EnterMidiDriverMode();
  }
}

void ResetInputModes() {
  ApplicationModeFlag = 1;
  MidiDriverActiveFlag = 0;
  MidiDriverDisabledFlag = 0;
}
