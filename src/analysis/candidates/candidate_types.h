// Records of the harmonic candidate search: the working series of a search pass, the accepted
// candidates of a frame, the candidate-history ring, and the per-worker workspace that holds every
// table of the search (sized once by TLInitCandidateWorkspace; nothing is allocated per frame).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/frame/sinusoid_measure.h"

inline constexpr int kTLSeriesHarmonics = 48;         // harmonics per series
inline constexpr int kTLSeedHarmonics = 8;            // harmonics a seed can fix
inline constexpr int kTLMaxWorkingCandidates = 2560;  // working series per pass
inline constexpr int kTLMaxFrameCandidates = 96;      // accepted candidates per frame
inline constexpr int kTLRejectedCapacity = 128;
inline constexpr int kTLFrequencyBuckets = 320;  // buckets of 50 Hz
inline constexpr int kTLPeakUsageSlots = 10;
inline constexpr int kTLHistoryFrequencyFrames = 8;
inline constexpr int kTLMeasureCacheSize = 128;
inline constexpr float kTLSeriesLimitHz = 16100.0f;  // no harmonic of a series at or above this

// One harmonic of a working series.
struct TLCandidateHarmonic {
  int32_t peak = -1;        // index into the frame's peaks, -1 none
  int32_t seedPeak = -1;    // the peak the seed fixed (harmonics 1 to 8), -1 none
  double amplitude = 0.0;   // the harmonic's share of its peak (16-bit scale)
  double envelope[3] = {};  // limit of the sharing, note-weighted spread, cap
  float pitch = 0.0f;       // pitch of the expected frequency; 255 at or above the upper frequency
  double spread = 0.0;      // peak amplitude times the pitch proximity of the match
  float phase = 0.0f;       // radians, for a measured missing harmonic
};

// One working series of a search pass.
struct TLHarmonicCandidate {
  float fundamental = 0.0f;  // Hz
  float inharmonicity = 0.0f;
  float score = 0.0f;
  TLCandidateHarmonic harmonics[kTLSeriesHarmonics];
  double share[kTLSeriesHarmonics] = {};
  float historyFrequencies[kTLHistoryFrequencyFrames][kTLSeriesHarmonics] = {};
  double envelope[kTLSeriesHarmonics] = {};
  uint8_t continuity = 255;  // 255: not measured yet
  uint8_t tightContinuity = 0;
  uint8_t octaveContinuity = 0;
  double octaveEnvelope[kTLSeriesHarmonics] = {};
  int16_t pan = 0;
  uint8_t harmonicCount = 0;
};

// One accepted candidate of a frame. Each harmonic record uses, of TLSpectralPeak: frequency (the
// expected frequency), pitch, amplitude, pan, summaries, contributors and summaryCount.
struct TLFrameCandidate {
  float fundamental = 0.0f;
  float inharmonicity = 0.0f;
  float score = 0.0f;
  uint8_t active = 0;
  int16_t pan = 0;
  uint8_t continuity = 0;
  uint8_t acceptance = 0;  // 2: a note of its own
  double envelope[kTLSeriesHarmonics] = {};
  TLSpectralPeak harmonics[kTLSeriesHarmonics];
};

// The stored form of an accepted note. An empty summary has phase -1 and amplitude 0.
struct TLHistoryHarmonic {
  float amplitude = 0.0f;
  float pitch = 0.0f;
  TLPeakSummary first;
  TLPeakSummary second;
};

struct TLHistoryCandidate {
  float fundamental = 0.0f;
  float score = 0.0f;
  float inharmonicity = 0.0f;
  int16_t pan = 0;
  uint8_t active = 0;
  TLHistoryHarmonic harmonics[kTLSeriesHarmonics];
};

// One frame of the candidate-history ring (the ring holds one per frame, newest first).
struct TLCandidateHistory {
  TLHistoryCandidate candidates[kTLMaxFrameCandidates];
  uint16_t count = 0;
};

// Copies the records of a history table that are in use: no reader goes past a table's count, and
// a table is about 190 KB, mostly unused.
inline void TLCopyHistoryInUse(const TLCandidateHistory& from, TLCandidateHistory& to) {
  const int count = std::min<int>(from.count, kTLMaxFrameCandidates);
  std::copy(from.candidates, from.candidates + count, to.candidates);
  to.count = static_cast<uint16_t>(count);
}

struct TLRejectedList {
  float pitch[kTLRejectedCapacity] = {};
  float fundamental[kTLRejectedCapacity] = {};
  int32_t count = 0;
};

struct TLMergeItem {
  uint16_t position = 0;  // accepted candidate
  double misfit = 0.0;
  uint8_t sameNote = 0;
};

// A missing harmonic measured in the current scoring pass.
struct TLMeasureCacheEntry {
  float frequency = 0.0f;
  int group = 0;
  int32_t candidate = 0;  // index into the working candidates
  int32_t harmonic = 0;   // 0-based
};

// Every table of the search, owned by one worker's analysis context.
struct TLClaimedHalves {
  double upper;
  double lower;
};

struct TLCandidateWorkspace {
  std::vector<TLHarmonicCandidate> candidates;  // kTLMaxWorkingCandidates
  uint16_t candidateCount = 0;
  std::vector<uint16_t> order;  // positions of candidates; the first orderCount are in use
  uint16_t orderCount = 0;
  std::vector<int16_t> peakUsage;     // [peak][harmonic][slot]: order positions, -1 empty
  std::vector<uint16_t> competitors;  // [harmonic][kTLMaxWorkingCandidates]
  uint16_t competitorCounts[kTLSeriesHarmonics] = {};
  std::vector<int32_t> stackLow;
  std::vector<int32_t> stackHigh;
  std::vector<uint16_t> peakOrder;  // peak indexes by ascending frequency
  int32_t orderedPeakCount = 0;
  // Set anew, unique across all workspaces, each time the frequency order is built: the peaks'
  // frequencies, pitches and pans, and their order, stay as they are while it does not change.
  uint64_t peakOrderVersion = 0;
  uint16_t buckets[kTLFrequencyBuckets] = {};
  TLRejectedList rejected;
  const TLCandidateHistory* history = nullptr;
  int32_t historyCount = 0;
  int32_t passCounter = 0;
  TLMergeItem merge[kTLMaxFrameCandidates];
  int32_t mergeCount = 0;
  TLMeasureCacheEntry measureCache[kTLMeasureCacheSize];
  int32_t measureCacheCount = 0;
  std::vector<TLFrameCandidate> frameCandidates;  // one frame's accepted candidates (block entry)
  // The parts of their peaks above and below the series frequency that the candidates' harmonics
  // claim, [candidate][harmonic], and how many harmonics of each candidate are known (kept for one
  // resolution of shared peaks).
  std::vector<TLClaimedHalves> claimedHalves;
  std::vector<uint8_t> claimedHalvesKnown;
};

// Sizes every table; false on an allocation failure.
bool TLInitCandidateWorkspace(TLCandidateWorkspace* ws);
