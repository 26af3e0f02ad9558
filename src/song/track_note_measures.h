// What the track store measures and adjusts on a note's analysis with nothing but the track
// table: the representative (mean) frequency with its vibrato smoothing and glide flattening, the
// trimming of silent harmonics and frames, a frame's pan value, the minimum note length, and the
// resets of a track's instrument levels and note counts. The pitch analysis engine uses them too
// (analysis/notes/note_measures.h includes this header).
//
// Main thread, under the track lock where a track's notes are read or written.
#pragma once

#include <cstdint>

struct TLNoteAnalysis;
struct TLNote;

// The representative frequency (Hz) of the analysis over frames [firstFrame, endFrame) (-1: the
// analysis' own bounds), visiting every `step`-th frame: measured on a copy whose vibrato cycles
// are set to their centres and whose glides into a stable pitch are flattened (glide frames are
// left out), margins of a quarter of the range (at most 0.1 s) dropped at both ends, the level-
// weighted logarithmic mean, refined over the frames within a semitone of it. `detected`: read the
// detected fundamental instead. 440 Hz when no frame is voiced; 0 for a null analysis.
float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t step, int32_t firstFrame, int32_t endFrame,
                             int32_t detected);
// Frames of the current track in `seconds` (negative: 0), to the nearest frame; 0 without a track.
int32_t TLFramesForSeconds(double seconds);
// Frame marks (one byte per frame of the analysis, frame - first): bit 0 in a flattened glide,
// bit 1 that glide is longer than 0.2 s, bit 2 in a smoothed vibrato cycle.
// Runs of three or more vibrato half cycles (at most 0.2 s each, swinging by at least ~3 %) get
// each half cycle set to its centre, the harmonics moved along.
void TLSmoothVibrato(TLNoteAnalysis* analysis, uint8_t* marks, int32_t step);
// Glides (scanning from the end) into a stable region longer than 0.1 s that span 2 semitones
// or more are set to the region's pitch.
void TLFlattenGlides(TLNoteAnalysis* analysis, uint8_t* marks, int32_t step);
// For every note of the track (-1: current) with a part-0 analysis: drops the top harmonics and
// the trailing frames that never rise above level 1 (0.5 percussive) in component 0, moving the
// note's three end times in proportion, and the components from the first silent one on.
void TLTrimSilentHarmonics(int32_t track);
// The same for one analysis; `note` (optional) has its end times moved.
void TLTrimAnalysisSilence(TLNote* note, TLNoteAnalysis* analysis);
// Stores the pan value of an analysis frame when the frame lies in the note.
void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value);
// The shortest length in frames that a note of this frequency keeps (at least 1).
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz);
// Sets the playback level of each instrument entry of the track to 0; nothing for a missing track.
void TLResetTrackInstrumentLevels(int32_t track);
// After the track's (-1: current) notes changed as a whole: marks the project modified; the
// instrument entries' playback levels are kept. Nothing for a missing
// track.
void TLResetInstrumentNoteCounts(int32_t track);
