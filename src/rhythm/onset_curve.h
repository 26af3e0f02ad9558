// The onset-strength curve of the current track: one value per analysis frame, the weighted rise
// of the notes' harmonic amplitudes over the 25 ms after each frame, so that note onsets stand out
// as peaks. The rhythm detection scores candidate bar lines against it. One curve can be cached
// for the recalculations of a waveview drag (rhythm_globals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A new onset curve of the current track (track frame count values); empty when the track has no
// frames. Notes without an analysis add nothing; falling amplitudes lower the curve.
std::vector<float> BuildOnsetCurve();
// Replaces the cached curve with a new one of the current track's notes as they are now.
void BuildOnsetCurveCache();
// Frees the cached curve.
void ClearOnsetCurveCache();
// The curve value at frame i; 0 outside the curve.
inline float OnsetAt(const std::vector<float>& curve, int64_t i) {
  return i >= 0 && i < static_cast<int64_t>(curve.size()) ? curve[static_cast<size_t>(i)] : 0.0f;
}
