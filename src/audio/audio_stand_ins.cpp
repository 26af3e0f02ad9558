// TEMPORARY stand-ins for playback and recording, which are not built yet: the playback queries
// and reports, the live mode of the open task and emptying a track's audio, under the names the
// audio code uses, declared in playback.h. The playback and recording code deletes this file; a
// name defined both here and there is a link error. The recording flags and the song's recording
// wave state that they read are the audio subsystem's records (audio_globals.cpp).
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

void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLSetTrackFrameCount(track, 0);
  TLSetTrackPartialWindow(track, 0, 0);
  if (keepFiles == 0) {
    TLDeleteTrackFiles(static_cast<uint32_t>(track));
  }
  if (resetFormat != 0) {
    TLSetTrackWaveFormat(track, TLWaveFormat{1, 1, 48000, 96000, 2, 16, 0, {0, 0}});
  }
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

uint32_t TLGetPlaybackSampleRate() { return 44100; }
