// TEMPORARY stand-ins for playback and recording, which are not built yet: the playback queries
// and reports and the live mode of the open task, under the names the audio code uses, declared
// in playback.h; and the tests' reset of the recording flags and the song's recording wave state
// (song/audio_records.h). The playback and recording code deletes this file; a name defined both
// here and there is a link error.
#include "audio/audio_stand_ins.h"

#include <cstdlib>

#include "audio/playback.h"
#include "platform/stand_in_log.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {
bool g_playbackIndexPresent = false;
std::vector<uint32_t> g_reportedSwaps;
}  // namespace

void TLStopPlayback() {}
void TLStopMidiPlayback() {}
bool TLIsWavePlaying(int32_t, int32_t*, int32_t*) { return false; }
int32_t TLNotifyWaveChanged() { return 0; }
bool TLPlaybackNoteIndexExists() { return g_playbackIndexPresent; }
void TLReportNoteSwapToPlayback(uint32_t note) { g_reportedSwaps.push_back(note); }

bool TLReadRecordedWaveData() {
  TLStandInLogCall("TLReadRecordedWaveData");
  return false;
}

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
