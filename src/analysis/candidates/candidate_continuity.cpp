// Candidate continuity from the history ring, and missing even harmonics.
#include "analysis/candidates/candidate_continuity.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;
// Walks cover harmonics 1 to 16. A downward walk starts with 17 as its last good harmonic, which
// leaves harmonic 16 within reach.
constexpr int kMissingRange = 16;
constexpr float kMissingLimitHz = 16000.0f;

// The ring's accepted note nearest in fundamental to `freqHz` among active, pan-compatible ones.
const TLHistoryCandidate* NearestNote(const TLCandidateHistory& table, int16_t pan, float freqHz) {
  // Stays null when no entry qualifies, so callers must test it. The strict comparison below keeps
  // the earlier entry on equal distances.
  const TLHistoryCandidate* best = nullptr;
  for (int i = 0; i < std::min<int>(table.count, kTLMaxFrameCandidates); ++i) {
    const TLHistoryCandidate& c = table.candidates[i];
    if (c.active != 1 || !TLPanCompatible(c.pan, pan)) continue;
    if (best == nullptr || std::fabs(c.fundamental - freqHz) < std::fabs(best->fundamental - freqHz))
      best = &c;
  }
  return best;
}

// Whether harmonic h (1-based) of the candidate is to be measured at this point of a walk.
bool WantsMeasurement(const TLHarmonicCandidate& c, int h, int lastGood, int32_t minContinuity,
                      double freqHz) {
  const TLCandidateHarmonic& x = c.harmonics[h - 1];
  // A nonzero spread marks a harmonic that already has a value, which stops the second walk from
  // measuring it again. Continuity 255 means not yet measured and must be excluded explicitly,
  // since it would pass the minimum. A zero envelope means no followed note in the window had this
  // harmonic.
  return x.peak < 0 && h % 2 == 0 && x.spread == 0.0 && std::abs(h - lastGood) <= 2 && c.continuity != 255 &&
         c.continuity >= minContinuity && c.envelope[h - 1] != 0.0 && freqHz <= kMissingLimitHz;
}

// Amplitude of harmonic h measured at freqHz along the candidate's history frequencies.
TLSinusoidProbe MeasureHarmonic(const TLAnalysisContext* ctx, const TLHarmonicCandidate& c, int h,
                                int32_t frame, float freqHz) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const TLSegmentFrames seg = TLMeasureSegmentFrames(ctx, frame, TLPanGroup(c.pan), false, freqHz);
  const int32_t first = seg.frames.first;
  // Indexed by frame from the segment's first one; 0.0 stands for an unknown frequency. Frames
  // outside the array are dropped by the helper below.
  double track[kTLChirpFrames] = {};
  auto put = [&](int32_t f, double value) {
    if (f - first >= 0 && f - first < kTLChirpFrames) track[f - first] = value;
  };
  put(frame, freqHz);
  const int32_t historyFrames = std::min(ctx->candidateSearch.historyCount, kTLHistoryFrequencyFrames);
  for (int k = 0; k < historyFrames; ++k) {
    // Row k belongs to the frame k + 1 before the current one, because the ring starts at the
    // preceding frame. Rows the trace did not fill are zero.
    const float f = c.historyFrequencies[k][h - 1];
    if (f != 0.0f && frame - 1 - k >= first) put(frame - 1 - k, f);
  }
  TLSinusoidProbe probe;
  probe.band = TLChooseDecimationBand(true, freqHz);
  probe.segmentStart = seg.segment.start;
  probe.segmentEnd = seg.segment.end;
  // Per-frame chirp between consecutive known frequencies (spread evenly over unknown frames).
  const double scale = 2.0 * M_PI / a.sampleRate / a.hop;
  int previous = -1;
  for (int i = 0; i < kTLChirpFrames; ++i) {
    if (track[i] == 0.0) continue;
    if (previous < 0) {
      // The probe starts from the earliest known frequency, and the chirps lead on from there.
      probe.frequency = static_cast<float>(track[i]);
    } else {
      // With 440 Hz at index 3 and 443 Hz at index 6, the slope is 1 Hz per frame and fills chirp
      // entries 3, 4 and 5.
      const double chirp = (track[i] - track[previous]) / (i - previous) * scale;
      for (int j = previous; j < i; ++j) probe.chirp[j] = chirp;
    }
    previous = i;
  }
  // Reached only when even the current frame fell outside the track.
  if (previous < 0) probe.frequency = freqHz;
  TLMeasureSinusoid(ctx->bank, frame, probe, true, false, false);
  return probe;
}

}  // namespace

int TLTraceCandidateHistory(const TLAnalysisContext* ctx, int16_t pan, float pitch, float fundamentalHz,
                            float tolerance, int32_t frames, double* envelope,
                            float (*historyFrequencies)[48]) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  if (fundamentalHz == 0.0f || ws.history == nullptr) return 0;
  const bool gliding = tolerance == 0.0f;
  const float tol = gliding ? 0.75f : tolerance;
  const bool windowed = frames == 0;
  const int32_t count = std::min(ws.historyCount, windowed ? TLFramesRounded(0.1) : frames);
  int result = 0;
  // Index of the one miss being forgiven, or -1 when another may be carried.
  int carriedMiss = -1;
  for (int i = 0; i < count; ++i) {
    const TLHistoryCandidate* note = NearestNote(ws.history[i], pan, fundamentalHz);
    if (note != nullptr &&
        TLIsSamePitch(pitch, note->harmonics[0].pitch, fundamentalHz, note->fundamental, tol, 6.0f)) {
      // Moving the reference to the note just matched lets a slow glide drift past the tolerance
      // in total. With a fixed tolerance, every frame is compared with the starting pitch.
      if (gliding) {
        pitch = note->harmonics[0].pitch;
        fundamentalHz = note->fundamental;
      }
      pan = note->pan;
      // Carried misses count once a later match follows: matches at 0 and 1, a miss at 2 and a
      // match at 3 give 4, while a trailing miss adds nothing. The cap keeps 255 free as the
      // unmeasured mark.
      result = std::min(i + 1, 254);
      if (envelope != nullptr && windowed) {
        // The newest table has gain 1, and the one three frames older is lowered by 6 dB. Values
        // are only ever raised, so the caller must initialise the array.
        const double gain = DbToGain(-2 * i);
        for (int h = 0; h < kN; ++h) envelope[h] = std::max(envelope[h], note->harmonics[h].amplitude * gain);
      }
      if (historyFrequencies != nullptr && i < kTLHistoryFrequencyFrames) {
        for (int h = 0; h < kN; ++h) {
          historyFrequencies[i][h] =
              static_cast<float>(HarmonicPartialFrequency(1, h + 1, note->inharmonicity, note->fundamental));
        }
      }
      // After a miss at 5, a match at 9 or later restores the allowance; a second miss before that
      // ends the trace.
      if (carriedMiss >= 0 && i - carriedMiss >= 4) carriedMiss = -1;
      continue;
    }
    // The newest table must match, so a note absent from the preceding frame has no continuity
    // even if older tables hold it.
    if (i == 0 || !gliding || carriedMiss >= 0) break;
    carriedMiss = i;
  }
  return result;
}

void TLMeasureCandidateContinuity(const TLAnalysisContext* ctx, TLHarmonicCandidate* c) {
  if (c->continuity != 255) return;
  const int32_t ring = ctx->candidateSearch.historyCount;
  const float pitch = c->harmonics[0].pitch;
  const float f0 = c->fundamental;
  // The trace returns at most 254, so the narrowing is lossless and the guard above works on later
  // calls.
  c->continuity =
      static_cast<uint8_t>(TLTraceCandidateHistory(ctx, c->pan, pitch, f0, 0.0f, ring, nullptr, nullptr));
  // The history frequencies and both envelopes are made here from zero, whatever the record held.
  std::fill(&c->historyFrequencies[0][0], &c->historyFrequencies[0][0] + kTLHistoryFrequencyFrames * kN,
            0.0f);
  std::fill(c->envelope, c->envelope + kN, 0.0);
  std::fill(c->octaveEnvelope, c->octaveEnvelope + kN, 0.0);
  // This trace allows no miss, so the rows it fills are consecutive from the newest frame.
  c->tightContinuity = static_cast<uint8_t>(
      TLTraceCandidateHistory(ctx, c->pan, pitch, f0, 0.45f, ring, nullptr, c->historyFrequencies));
  // Zero frames selects the short window, the only mode that writes an envelope.
  TLTraceCandidateHistory(ctx, c->pan, pitch, f0, 0.0f, 0, c->envelope, nullptr);
  const auto octaveHz = static_cast<float>(HarmonicPartialFrequency(1, 2, c->inharmonicity, f0));
  // The same trace is run as if the note sat an octave higher, starting from the second partial's
  // frequency with inharmonicity included.
  c->octaveContinuity = static_cast<uint8_t>(
      TLTraceCandidateHistory(ctx, c->pan, pitch + 12.0f, octaveHz, 0.0f, ring, nullptr, nullptr));
  TLTraceCandidateHistory(ctx, c->pan, pitch + 12.0f, octaveHz, 0.0f, 0, c->octaveEnvelope, nullptr);
}

void TLMeasureMissingHarmonics(TLAnalysisContext* ctx, int32_t frame) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  // Entries refer to this frame's candidates and frequencies, so none may survive from an earlier
  // call.
  ws.measureCacheCount = 0;
  const int32_t minContinuity = TLFramesRounded(0.1);
  for (int p = 0; p < ws.orderCount; ++p) {
    const int32_t index = ws.order[p];
    TLHarmonicCandidate& c = ws.candidates[index];
    // Going up and then down lets a gap be filled from either side. If harmonic 9 is the only good
    // one, the upward walk can reach 10 and the downward walk 8.
    for (int walk = 0; walk < 2; ++walk) {
      int lastGood = walk == 0 ? 0 : kMissingRange + 1;
      for (int step = 0; step < kMissingRange; ++step) {
        const int h = walk == 0 ? step + 1 : kMissingRange - step;
        TLCandidateHarmonic& x = c.harmonics[h - 1];
        if (x.spread >= 1.0) {
          lastGood = h;
          continue;
        }
        const double freqHz = HarmonicPartialFrequency(1, h, c.inharmonicity, c.fundamental);
        if (!WantsMeasurement(c, h, lastGood, minContinuity, freqHz)) continue;
        const int group = TLPanGroup(c.pan);
        const auto f = static_cast<float>(freqHz);
        const TLMeasureCacheEntry* hit = nullptr;
        for (int i = 0; i < ws.measureCacheCount && hit == nullptr; ++i) {
          const TLMeasureCacheEntry& e = ws.measureCache[i];
          // Requires the identical float frequency and pan group; a merely close frequency is
          // measured separately.
          if (e.group == group && e.frequency == f) hit = &e;
        }
        if (hit != nullptr) {
          // The cache holds indexes rather than values, so the result is read back from the
          // candidate that was measured first.
          const TLHarmonicCandidate& source = ws.candidates[hit->candidate];
          const TLCandidateHarmonic& y = source.harmonics[hit->harmonic];
          x.amplitude = y.amplitude;
          x.spread = y.spread;
          x.phase = y.phase;
          c.share[h - 1] = source.share[hit->harmonic];
        } else {
          const TLSinusoidProbe probe = MeasureHarmonic(ctx, c, h, frame, f);
          x.amplitude = x.spread = c.share[h - 1] = probe.amplitude;
          x.phase = probe.phase;
          // Once the cache is full, further harmonics are still measured but not remembered.
          if (ws.measureCacheCount < kTLMeasureCacheSize) {
            ws.measureCache[ws.measureCacheCount++] = TLMeasureCacheEntry{f, group, index, h - 1};
          }
        }
        c.harmonicCount = static_cast<uint8_t>(std::max<int>(c.harmonicCount, h));
        // A strong enough measurement extends the chain: a good harmonic 2 brings 4 within the
        // allowed distance of two.
        if (x.amplitude >= 1.0) lastGood = h;
      }
    }
  }
}
