// Playback and recording: whether notes or the wave play, the playback note index, the live
// mode of the open task, stopping input, the MIDI input (the recording devices: recording_devices.h). The
// recording flags, the song's recording wave state and the playback output rate, which the song and the
// analysis read too, are in song/audio_records.h (included).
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
// The bar position of the playback's insertion point (-1: the start of the song).
float GetInsertionBarPosition();
// `TLPlaybackState`: the playback position, its start and its end (centiseconds).
struct TLPlaybackState {
  int32_t position;
  int32_t start;
  int32_t end;
};
// True while MIDI or wave playback of the tracks runs (`which` 1: the tracks); the state goes to
// `state` when given.
bool TLIsPlaying(int32_t which, TLPlaybackState* state);
// True while a playback is paused (a paused position is held).
bool TLIsPlaybackPaused();
// True while notes are played and the playback note index holds them.
bool TLPlaybackNoteIndexExists();
// `UpdatePlaybackForNoteSwap` on the playback note index: note `note` and the next swapped.
void TLReportNoteSwapToPlayback(uint32_t note);
// Live mode of the open task (recording); false: nothing to read.
bool TLReadRecordedWaveData();

// ---- Recording and MIDI input

// Stops a wave recording or a file opening; with `stopPlayback` also stops playback and waits up
// to 500 ms for the capture task. True when stopped.
bool TLStopInput(bool stopPlayback);
// Stops a MIDI recording (the recording flag cleared). 0.
int32_t TLStopMidiRecording();
// Creates and opens the MIDI input: 0, or 1 when it cannot be opened.
int32_t TLCreateMidiInput();
// Creates the MIDI output port control: 0 when created, 1 when not.
int32_t TLCreateMidiPortControl();
// Marks for each of the 20 standard wave formats whether recording accepts it.
void TLProbeWaveFormats();
