// Playback and recording: whether notes or the wave play, the playback note index, the
// recording flags, the song's recording wave state, and emptying a track's audio.
//
// Not built yet: src/audio/audio_stand_ins.cpp defines these until the playback and recording
// code lands.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// Non-zero while a wave recording, a wave file opening or a MIDI recording runs.
extern uint8_t g_TLRecording;
extern uint8_t g_TLOpeningWave;
extern uint8_t g_TLRecordingMidi;

// The song's recording wave state, stored in the project trailer as it is.
struct TLSongWaveState {
  TLWaveFormat* format;  // malloc'd 20-byte record, null when none
  int32_t counters[6];
  int32_t words[3];  // cleared by the project open
  float value;
  int32_t values[4];
};
extern TLSongWaveState g_TLSongWaveState;

// Stops the playback of notes and audio.
void TLStopPlayback();
void TLStopMidiPlayback();
// True while the wave playback runs or keeps a pause position.
bool TLIsWavePlaying(int32_t modeRequest, int32_t* mode, int32_t* selection);
int32_t TLNotifyWaveChanged();
// True while notes are played and the playback note index holds them.
bool TLPlaybackNoteIndexExists();
// `UpdatePlaybackForNoteSwap` on the playback note index: note `note` and the next swapped.
void TLReportNoteSwapToPlayback(uint32_t note);
// Live mode of the open task (recording); false: nothing to read.
bool TLReadRecordedWaveData();
// Clears the track's frame count and partial window and deletes its working files unless kept;
// with `resetFormat` sets the default wave format (PCM 48000 Hz mono 16-bit).
void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles);
// Sample rate (Hz) of the playback output format.
uint32_t TLGetPlaybackSampleRate();
