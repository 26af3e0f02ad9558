// Note timing, level and pitch helpers over the notes of the track store: the level filter,
// percussive notes, a note's frame period, time to analysis frame, decibel gains and a note's
// frequency at a frame. Pure functions of their arguments and of the song; none changes
// anything. A track argument of -1 means the current track.
#pragma once

#include <cstdint>

#include "song/track_types.h"

struct TLNoteAnalysis;

// True when the note has a part whose analysis is percussive (flags bit 15).
bool NoteIsPercussive(const TLNote* note);
// Whether the level filter of track t shows and transcribes the note. `threshold` -1.0 reads
// the song's level threshold. A missing track or note fails.
bool NotePassesLevelFilter(const TLNote* note, int32_t track, float threshold);
// The level slider's position of the song's threshold (`g_TLNoteLevelThreshold`, 0..200): 100 -
// (threshold / 200 x 100 + 0.5, truncated and limited to 0..100); 100 at a threshold of 0.
int32_t LevelFilterPercentOfThreshold();
// The note's analysis frame count (0 when unknown) and seconds per frame: the note's span over
// its analysis frames, else the track's frame period (0 for a missing track).
struct NoteFrames {
  int32_t count;
  float period;
};
NoteFrames NoteFramePeriod(const TLNote* note, int32_t track);
// The analysis frame of a time: trunc((time + 0.0005) / frame period), 0 when the period is 0
// or the track is missing. `fraction`, when given, receives the unrounded frame position.
int32_t TimeToFrame(int32_t track, double timeSeconds, double* fraction = nullptr);
// 10^(dB / 20), exactly 0 for -200 dB (silence).
double DecibelsToGain(double decibels);
// The fundamental (Hz) of the analysis at frame i, the frame clamped to the analysis; the first
// frame's for a percussive analysis; 0 without an analysis.
float NoteFrequencyAt(const TLNoteAnalysis* analysis, int32_t frame);
// The fundamental (Hz) of the analysis at frame i without clamping: 0 outside [firstFrame,
// endFrame), without an analysis or without a fundamental series; the one value of a percussive
// analysis at every frame inside.
float NoteFrequencyInside(const TLNoteAnalysis* analysis, int32_t frame);
// The level of the analysis at frame i (clamped into the analysis): the sum of every component of
// every harmonic, on the 16-bit amplitude scale; 0 without an analysis.
float NoteLevelAt(const TLNoteAnalysis* analysis, int32_t frame);
// The loudest `NoteLevelAt` over `frames` frames from frame `from`, those past the analysis' end
// left out; 0 without an analysis or without a frame.
float NoteLoudestLevel(const TLNoteAnalysis* analysis, int32_t from, int32_t frames);
// How many semitones the fundamental of `note` lies above that of `reference` (below when
// negative); infinite when either has no part or no fundamental, so that it matches no interval.
double NoteSemitonesAbove(const TLNote& note, const TLNote& reference);
