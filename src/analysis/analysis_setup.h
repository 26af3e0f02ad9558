// Setting up a transcription's analysis: the track parameters, the maximum-notes option and
// everything derived from them, written into the process-wide records of analysis_globals.h.
#pragma once

#include <cstdint>

// Sets the track parameters and everything derived from them, as a transcription's start does
// (hop = the track's frame length, lowestHz / highestHz = its lowest and highest analysis
// frequency, as the track's time base sets them):
// spectrum size, bin width, bins used, job sample count, analysis range, derived frame counts,
// spectral step, sine table, measurement window and band table. hop and framesPerBlock must be
// powers of two; sampleRate > 0. maxNotes is the maximum-notes option word (1, 12, 0 or a preset).
// Does not touch the decimation filter bank (TLBuildFilterBank) or the frame-spectrum windows.
void TLSetupAnalysis(int32_t sampleRate, int32_t hop, int32_t framesPerBlock, float lowestHz, float highestHz,
                     uint16_t maxNotes);

// Sets the notes a frame may hold (`g_TLMaxNotes`) until the next set-up maps the option again.
void TLSetMaxNotes(int16_t maxNotes);
