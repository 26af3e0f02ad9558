// Records of the harmonic candidate search: the working series of a search pass, the accepted
// candidates of a frame, the candidate-history ring, the per-worker workspace that holds every
// table of the search (sized once by TLInitCandidateWorkspace; nothing is allocated per frame), a
// series matched onto the peaks, the peaks packed in frequency order and the cache of matched
// trials, seed fits and seed extensions (the operations of the last three are in candidate_peaks.h
// and candidate_series.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/frame/sinusoid_records.h"
#include "analysis/zeroed_storage.h"

struct TLAnalysisContext;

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

// A seed the search proposes from a pair of the frame's peaks: the pair as the search meets it
// (first at or before second) and the lower and upper peak with their 0-based harmonics.
struct TLSeedPair {
  uint16_t first;
  uint16_t second;
  uint16_t lower;
  uint16_t upper;
  uint8_t lowerHarmonic;
  uint8_t upperHarmonic;
};

// Every table of the search, owned by one worker's analysis context.
struct TLClaimedHalves {
  double upper;
  double lower;
};

struct TLCandidateWorkspace {
  // kTLMaxWorkingCandidates, each made (std::construct_at) the first time TLNewCandidate or the
  // series building takes it and written over from then on: the pool's untouched pages cost no
  // memory, and a pass rarely reaches more than a few hundred.
  TLZeroedVector<TLHarmonicCandidate> candidates;
  uint16_t candidateCount = 0;
  uint16_t candidatesMade = 0;  // the pool's records [0, candidatesMade) have been made once
  std::vector<uint16_t> order;  // positions of candidates; the first orderCount are in use
  uint16_t orderCount = 0;
  std::vector<int16_t> peakUsage;     // [peak][harmonic][slot]: order positions, -1 empty
  std::vector<uint16_t> competitors;  // [harmonic][kTLMaxWorkingCandidates]
  // The competitor lists of a resolution's candidates, kept from its first pass for its second:
  // the lists one after another, each candidate's harmonic's start and count ([position][harmonic]),
  // and by order position the mark of the last list holding it (marks grow across resolutions).
  std::vector<uint16_t> competitorItems;
  std::vector<uint32_t> competitorStart;
  std::vector<uint16_t> competitorCount;
  std::vector<uint32_t> competitorSeen;
  uint32_t competitorMark = 0;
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
  // The seed pairs of the frame's peaks for the frequency order peakOrderVersion of
  // seedPairsPeakCount peaks (kept across the search passes of a frame).
  std::vector<TLSeedPair> seedPairs;
  uint64_t seedPairsVersion = 0;
  int32_t seedPairsPeakCount = 0;
};

// Harmonics of a series matched onto the frame's peaks.
struct TLSeriesMatch {
  int32_t peak[kTLSeriesHarmonics];
  float weight[kTLSeriesHarmonics];
  float pitch[kTLSeriesHarmonics];
  int count = 0;  // highest harmonic matched
};

// The frame's peaks in frequency order (position i holds peak peakOrder[i]), packed for series
// matching.
struct TLOrderedPeaks {
  std::vector<float> frequency;
  std::vector<float> pitch;
  std::vector<int16_t> pan;
  // Copies the workspace's order of peaks (sizes the tables on first use).
  void Fill(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks);
};

// The trials the search passes of a frame have matched: seeds that differ often fit to the same
// fundamental and inharmonicity, within a pass and from one pass to the next, and such a trial takes
// its match and shares from here instead of matching anew. A match holds while the frequency order
// of the peaks stays as it is; its spread amplitudes are checked once a pass against the peaks'
// amplitudes (which the passes lower), and its shares are kept while they are the same.
struct TLTrialMatch {
  uint32_t generation = 0;  // of the cache when filled; 0 never
  uint32_t pass = 0;        // of the cache when the spread amplitudes were last set
  float fundamental = 0.0f;
  float inharmonicity = 0.0f;
  int16_t pan = 0;
  float pitch1 = 0.0f;
  uint64_t pitchKnown = 0;  // bit k - 1: match.pitch of harmonic k is set
  TLSeriesMatch match;
  double spread[kTLSeriesHarmonics];
  double strength = 0.0;
  bool scored = false;  // shared and score hold the amplitudes shared out and their sum
  double score = 0.0;
  double shared[kTLSeriesHarmonics];
};

// The trials a seed fits to (none, or up to two fundamentals and inharmonicities), with the seed
// peaks' amplitudes they were fitted on.
struct TLSeedFit {
  uint32_t epoch = 0;  // the cache's frame epoch when filled; 0 never
  int16_t seed[kTLSeedHarmonics];
  double amplitude[kTLSeedHarmonics];
  int32_t count = 0;
  float fundamental[2];
  float inharmonicity[2];
};

// The peaks of one working candidate, packed for the scans over all candidates of the pass.
struct TLSeriesPeaks {
  int16_t peak[kTLSeriesHarmonics];
  int16_t seedPeak[kTLSeedHarmonics];
  uint8_t harmonicCount;
};

// The extension of one seed from the search (its finished seeds in the order the extension builds
// them), kept while the peaks that its windows looked at keep their usability.
struct TLSeedTree {
  uint32_t generation = 0;  // of the cache when recorded; 0 never
  int8_t lowest = 0;
  int8_t highest = 0;
  int16_t seed[kTLSeedHarmonics] = {};
  int32_t firstLeaf = 0;  // into TLTrialCache::leaves
  int32_t leafCount = 0;
  int32_t firstCheck = 0;  // into TLTrialCache::checks
  int32_t checkCount = 0;
};

// A peak a window of an extension looked at, as harmonic `number`, and whether it was usable.
struct TLSeedCheck {
  int16_t peak;
  uint8_t number;
  uint8_t usable;
};

struct TLSeedLeaf {
  int16_t seed[kTLSeedHarmonics];
};

struct TLTrialCache {
  const TLAnalysisContext* owner = nullptr;
  uint64_t orderVersion = 0;  // the peak order version of owner that the matches hold for
  uint32_t generation = 0;
  uint32_t pass = 0;
  std::vector<TLTrialMatch> entries;  // two ways per fundamental and inharmonicity
  // Direct-mapped by seed: a seed whose peaks keep their amplitudes from one pass to the next fits
  // to the same trials.
  std::vector<TLSeedFit> fits;
  // The peaks of the working candidates [0, seriesCount) as the series building wrote them; they
  // stand for the candidates only while seriesCount equals the pass's candidate count.
  std::vector<TLSeriesPeaks> series;
  int32_t seriesCount = 0;
  TLOrderedPeaks ordered;  // the pass's peaks
  // The seed fits and floors hold for one frame of one context, whatever peaks the passes add: a
  // peak keeps its index, frequency and spectrum within a frame. The epoch is set anew at the first
  // pass of each frame (passCounter 0) and whenever the series building is given another frame.
  uint32_t frameEpoch = 0;
  int32_t epochFrame = -1;
  // The seed floor of each peak (-20 dB of its neighbour level), set where floorEpochs holds the
  // current frame epoch.
  std::vector<double> floors;
  std::vector<uint32_t> floorEpochs;
  // The extensions of the seeds of the current frequency order (direct-mapped by seed), and the
  // finished seeds and looked-at peaks they hold, filled from the start on each new order.
  std::vector<TLSeedTree> trees;
  std::vector<TLSeedLeaf> leaves;
  int32_t leafCount = 0;
  std::vector<TLSeedCheck> checks;
  int32_t checkCount = 0;
  // Starts a pass of ctx on its peaks (sorted by frequency): forgets every candidate, and every
  // trial too unless the frequency order is the one the trials were matched on, and the seed fits
  // at the first pass of a frame (sizes the tables on first use).
  void Begin(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks);
  // True when the packed peaks stand for all working candidates of ctx.
  bool Mirrors(const TLAnalysisContext* ctx) const;
  // True when a packed candidate has seed peaks (or, byPeak, matched peaks) lower and upper at the
  // 0-based harmonics q and s.
  bool HasSeedPair(int q, int32_t lower, int s, int32_t upper, bool byPeak) const;
  // Begins a new frame epoch (forgets every seed fit and floor).
  void NewFrameEpoch(int32_t frame);
};

// Sizes every table; false on an allocation failure.
bool TLInitCandidateWorkspace(TLCandidateWorkspace* ws);
