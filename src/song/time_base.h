// The time base of each track and the process-wide analysis parameters.
//
// A track is analysed in frames: a frame is a hop of a power-of-two number of samples of its
// working wave. Note times are stored in seconds but edited, drawn and analysed on this frame grid.
// `TLInitTrackAnalysis` sets a track's time-base fields of `TLTrack` (frame period, frame length,
// frequency step, band step, lowest/highest analysis frequency, analysis length, and its sample
// rate when it has none) from its sample rate; the functions below convert between frames, samples
// and seconds; `TLBuildLevelTables` builds the three level tables.
//
// Track arguments: -1 means the current track (`g_TLCurrentTrack`); tracks outside the table give
// 0. Reads and writes `g_TLTracks` (callers hold `g_TLTrackLock` where other threads may run).
#pragma once

#include <cstdint>

#include "song/track_types.h"

// ---- Process-wide analysis parameters (hold the values of the track initialised last) ----------
// They and the level tables below are declared in song_globals.h.

// ---- Level tables (built once by TLBuildLevelTables before any task starts; read-only after) ---

inline constexpr int kTLDbGainSteps = 11520;  // 0 .. -90 dB in steps of 1/128 dB

// ---- Services of the neighbouring subsystems that the time base reads --------------------------
// The audio input and the waveform view install these at start-up; a null entry reads as "not
// recording", "playback mode 0" and "the current track's own wave format".
struct TLTimeBaseServices {
  bool (*isRecording)();                       // a wave or MIDI recording is in progress
  uint8_t (*playbackMode)();                   // the waveform view's playback mode byte
  void (*resetPlaybackMode)();                 // switches the playback mode back to 1
  const TLWaveFormat* (*currentWaveFormat)();  // the wave format being recorded or opened
};

// Installs the service that gives the wave format being recorded or opened (null: none).
void TLSetCurrentWaveFormatService(const TLWaveFormat* (*service)());

// Puts every global of the time base (song_globals.h) back to its start-up state (window time 0, no services,
// ranges as for no track, block sizes 0) and empties the level tables. For tests and program start.
void TLResetTimeBaseGlobals();

// ---- Operations --------------------------------------------------------------------------------

// Stores 1/64 s into *windowTime.
void TLDefaultWindowTime(float* windowTime);
// Reads the analysis window time (seconds) into *windowTime.
void TLGetAnalysisWindowTime(float* windowTime);

// Sets the process-wide frequency, note and pitch ranges; the highest analysis frequency follows
// the track's sample rate when the track is valid.
void TLSetAnalysisRange(int32_t track);

// Builds the three level tables.
void TLBuildLevelTables();

// Sets the track's time base and analysis parameters from its sample rate (44100 Hz when it has
// none) and the process-wide block sizes. A track without frames also gets flag 0x02 while a
// recording runs (and loses it otherwise).
void TLInitTrackAnalysis(int32_t track);

// The track's frame count; 0 for a track outside the table.
uint32_t TLGetFrameCount(int32_t track);
// min(frame, frame count) x frame period, seconds; 0 when the track has no frames.
double TLFramesToSeconds(int32_t frame, int32_t track);
// (min(frame, frame count - 1) + 1) x frame period, seconds; 0 when the track has no frames.
double TLFrameEndTime(int32_t frame, int32_t track);
// Frame count x frame period, seconds (-1 current; another negative track reads track 0).
double TLGetTrackDuration(int32_t track);
// The duration of the longest track (the one with the most bar lines).
double TLGetSongDuration();
// On the current track: the nearest frame n = trunc(max(0, time / period + 0.5001)) is returned
// and its time max(0, n x period) stored into *snappedSeconds (when given).
int32_t TLSnapToFrame(double timeSeconds, double* snappedSeconds);
// trunc(sample rate x TLFramesToSeconds(frame) + 0.5001).
int64_t TLFrameToSample(int32_t frame, int32_t track);
// The frame holding the sample: trunc((sample / rate + 0.0005) / period); 0 without a time base.
int32_t TLSampleToFrame(int64_t sample, int32_t track);
// Frame length of the current track x frames per block (samples), and in bytes of the current
// wave format; the same for the overlap (extra frames).
int32_t TLGetBlockSamples();
int32_t TLGetBlockBytes();
int32_t TLGetOverlapSamples();
int32_t TLGetOverlapBytes();

// frameCount x the current track's frame period, in seconds (0 without a current track).
double TLFrameSpanSeconds(int32_t frameCount);
