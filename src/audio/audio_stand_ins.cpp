// TEMPORARY stand-ins for what recording does not build: the playback note index (which only
// notes played during recording fill), the MIDI input and the MIDI port control's creation, under
// the names the audio code uses, declared in playback.h; and the tests' reset of the recording flags and the
// song's recording wave state (song/audio_records.h). The recording code deletes this file; a name defined
// both here and there is a link error.
#include "audio/audio_stand_ins.h"

#include <cstdlib>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "platform/stand_in_log.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {
bool g_playbackIndexPresent = false;
std::vector<uint32_t> g_reportedSwaps;
}  // namespace

bool TLPlaybackNoteIndexExists() { return g_playbackIndexPresent; }
void TLReportNoteSwapToPlayback(uint32_t note) { g_reportedSwaps.push_back(note); }

// The MIDI input and port control cannot be opened.

int32_t TLStopMidiRecording() {
  TLStandInLogCall("TLStopMidiRecording");
  g_TLRecordingMidi = 0;
  return 0;
}
int32_t TLCreateMidiInput() { return 1; }
int32_t TLCreateMidiPortControl() { return 1; }

void TLSetPlaybackNoteIndexForTests(bool present) { g_playbackIndexPresent = present; }

std::vector<uint32_t> TLReportedNoteSwapsForTests() { return g_reportedSwaps; }

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetAudioStandInsForTests);
}  // namespace

void TLResetAudioStandInsForTests() {
  g_TLRecording = g_TLOpeningWave = g_TLRecordingMidi = 0;
  std::free(g_TLSongWaveState.format);
  g_TLSongWaveState = TLSongWaveState{};
  g_playbackIndexPresent = false;
  g_reportedSwaps.clear();
}
