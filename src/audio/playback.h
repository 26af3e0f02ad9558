// Playback and recording: whether notes or the wave play, the playback note index and the live
// mode of the open task. The recording flags, the song's recording wave state and the playback
// output rate, which the song and the analysis read too, are in song/audio_records.h (included).
//
// Not built yet: src/audio/audio_stand_ins.cpp defines these until the playback and recording
// code lands.
#pragma once

#include <cstdint>

#include "song/audio_records.h"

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
