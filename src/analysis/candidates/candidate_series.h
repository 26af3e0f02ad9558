// Seed extension and series building of the candidate search: a seed fixes the peaks of one or two
// of the harmonics 1 to 8 of a trial fundamental; it is grown one harmonic below and above at a
// time through predicted windows, and every finished seed is fitted, matched onto all peaks,
// shared and merged into the pass's working candidates. Also the frame's rejected pitches, which
// the series building checks its trials against and the search fills.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_types.h"

struct TLAnalysisContext;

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
  uint32_t generation = 0;  // of the cache when filled; 0 never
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

struct TLTrialCache {
  const TLAnalysisContext* owner = nullptr;
  uint64_t orderVersion = 0;  // the peak order version of owner that the matches hold for
  uint32_t generation = 0;
  uint32_t pass = 0;
  std::vector<TLTrialMatch> entries;  // direct-mapped by fundamental and inharmonicity
  // Direct-mapped by seed: a seed whose peaks keep their amplitudes from one pass to the next fits
  // to the same trials.
  std::vector<TLSeedFit> fits;
  // The peaks of the working candidates [0, seriesCount) as the series building wrote them; they
  // stand for the candidates only while seriesCount equals the pass's candidate count.
  std::vector<TLSeriesPeaks> series;
  int32_t seriesCount = 0;
  TLOrderedPeaks ordered;  // the pass's peaks
  // The seed floor of each peak (-20 dB of its neighbour level), set where floorGenerations holds
  // the current generation.
  std::vector<double> floors;
  std::vector<uint32_t> floorGenerations;
  // Starts a pass of ctx on its peaks (sorted by frequency): forgets every candidate, and every
  // trial too unless the frequency order is the one the trials were matched on (sizes the tables on
  // first use).
  void Begin(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks);
  // True when the packed peaks stand for all working candidates of ctx.
  bool Mirrors(const TLAnalysisContext* ctx) const;
  // True when a packed candidate has seed peaks (or, byPeak, matched peaks) lower and upper at the
  // 0-based harmonics q and s.
  bool HasSeedPair(int q, int32_t lower, int s, int32_t upper, bool byPeak) const;
};

// seed: 8 peak indexes (harmonics 1 to 8, -1 empty); lowest and highest filled: 0-based bounds of
// the known part. Adds or replaces working candidates. A cache (optional) takes the pass's trials.
void TLExtendCandidateSeed(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount, int lowest,
                           int highest, const int32_t seed[kTLSeedHarmonics], int32_t frame,
                           TLTrialCache* cache = nullptr);
// Builds the seed into at most one working candidate per trial (fixed and free fundamental).
void TLBuildCandidateSeries(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount,
                            const int32_t seed[kTLSeedHarmonics], int16_t pan, int32_t frame,
                            TLTrialCache* cache = nullptr);
// A cleared working candidate appended to the pass (none when 2560 are in use): no peaks, the
// pitch of harmonic 1 = the fundamental's, other pitches 0, continuity 255.
TLHarmonicCandidate* TLNewCandidate(TLAnalysisContext* ctx, int16_t pan, float fundamentalHz,
                                    float inharmonicity);
// The frame's rejected pitches: a push beyond 128 is ignored; a pitch is rejected when it is the
// same pitch (0.5 semitone, 6 Hz) as an entry.
void TLPushRejected(TLAnalysisContext* ctx, float pitch, float fundamentalHz);
bool TLIsRejected(const TLAnalysisContext* ctx, float pitch, float fundamentalHz);
