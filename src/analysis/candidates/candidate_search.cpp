// Harmonic candidate search of one frame, the candidate-history ring, and the block entry that runs
// the frame spectral pass and then the search of every frame.
#include "analysis/candidates/candidate_search.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_scoring.h"
#include "analysis/candidates/candidate_selection.h"
#include "analysis/candidates/candidate_series.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "analysis/partials/partial_tracks.h"
#include "song/frame_rounding.h"

namespace {

// Finds a frame's notes greedily: pairs of spectral peaks suggest fundamentals, the seeds grow
// into harmonic series that are scored, and each pass commits or merges one series and takes it
// out of the peaks before the next pass looks again. Passes influence each other through the
// peaks' amplitudes, per-harmonic remaining amplitudes and use counts. Peaks are addressed by
// index but walked by frequency through the workspace's peak order, which must be current before
// seeding and subtraction. A block runs the spectral pass first, then its frames in ascending
// order, since a frame's stored notes serve as history for the frames after it.
constexpr int kN = kTLSeriesHarmonics;
constexpr float kPairMinimumHz = 15.0f;
constexpr float kHighPeakHz = 3000.0f;
constexpr double kSideLobeGain = 0.031622776601683791;  // -30 dB
constexpr double kSideLobeSpacings = 12.0;

// Adds to the workspace's seed pairs the trials of the pair (F, P) of peaks that the peaks'
// frequencies, pans and the fundamental range allow (up to two).
void CollectSeedPair(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t fi, int32_t pi,
                     std::vector<TLSeedPair>* out) {
  const TLSpectralPeak& f = peaks[fi];
  const TLSpectralPeak& p = peaks[pi];
  const bool same = fi == pi;
  // Two peaks closer than this would give a difference too small to serve as a fundamental. A peak
  // paired with itself is exempt: it stands for its own first harmonic.
  if (!same && std::fabs(f.frequency - p.frequency) < kPairMinimumHz) return;
  if (!TLPeaksCompatible(f, p)) return;
  // Neighbouring harmonics lie one fundamental apart, so the difference of the two peaks is the
  // first guess: 400 and 600 Hz give 200 Hz, harmonics 2 and 3.
  float k = same ? f.frequency : std::fabs(f.frequency - p.frequency);
  const bool pLower = p.frequency <= f.frequency;
  const int32_t li = pLower ? pi : fi;
  const int32_t ui = pLower ? fi : pi;
  const TLSpectralPeak& l = peaks[li];
  const TLSpectralPeak& u = peaks[ui];
  // Rounds the ratio of the guess to the lower peak. A ratio of 2 means the peaks are harmonics 1
  // and 3: 200 and 600 Hz differ by 400, which is halved to 200.
  const int m = std::max(static_cast<int>(k / l.frequency + 0.5001f), 0);
  if (m > 2) return;
  if (m == 2) k /= 2.0f;
  // The second trial halves the difference and is kept only for harmonics 2 and 4, a note whose
  // odd harmonics may be absent: 200 and 400 Hz give 200 Hz first, then 100 Hz.
  const int trials = same || m == 2 ? 1 : 2;
  for (int t = 0; t < trials; ++t) {
    const float kt = t == 0 ? k : k / 2.0f;
    if (kt < ctx->settings.lowestFundamental || kt > ctx->settings.highestFundamental) continue;
    const int q = std::max(static_cast<int>(l.frequency / kt + 0.5001f), 0);
    if ((t == 1 && q != 2) || q < 1 || q > kTLSeedHarmonics) continue;
    // Above 3 kHz the lower peak may only be harmonic 1, or harmonic 2 in the halved trial, so
    // high peaks do not propose long runs of low fundamentals.
    if (l.frequency > kHighPeakHz && q > (t == 0 ? 1 : 2)) continue;
    if (m == 2 && q % 2 == 0) continue;
    // Only the lower peak is tested against its harmonic. The upper one lies a whole number of
    // trial fundamentals above it, so it deviates by the same amount.
    const float deviation = l.frequency - static_cast<float>(q) * kt;
    if (std::fabs(deviation) > TLSemitoneWidth(deviation >= 0.0f ? 1 : -1, kt)) continue;
    const int s = std::max(static_cast<int>(u.frequency / kt + 0.5001f), 0);
    if ((t == 1 && s != q + 2) || s < 1 || s > kTLSeedHarmonics) continue;
    if (s > (t == 0 ? 3 : 4) && l.frequency > kHighPeakHz) continue;
    // Harmonic numbers are stored from 0 here, ready to index the use counts and harmonic arrays.
    out->push_back(TLSeedPair{static_cast<uint16_t>(fi), static_cast<uint16_t>(pi), static_cast<uint16_t>(li),
                              static_cast<uint16_t>(ui), static_cast<uint8_t>(q - 1),
                              static_cast<uint8_t>(s - 1)});
  }
}

// The seed pairs of the frame's peaks in the order the search proposes them (first peak, then
// second peak at or after it, then trial), made anew whenever the frequency order is: what decides
// them (frequencies, pans, the settings) stays as it is while the order does.
const std::vector<TLSeedPair>& SeedPairs(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t count) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  // Peak amplitudes and use counts change from pass to pass but are not part of the cached pairs;
  // ProposeSeed tests them each time. Anything new that decides a pair must also invalidate this
  // cache.
  if (ws.seedPairsVersion == ws.peakOrderVersion && ws.seedPairsPeakCount == count) return ws.seedPairs;
  ws.seedPairs.clear();
  for (int32_t i = 0; i < count; ++i) {
    // Starting j at i includes each peak paired with itself, so a lone peak can still propose a
    // note.
    for (int32_t j = i; j < count; ++j) CollectSeedPair(ctx, peaks, i, j, &ws.seedPairs);
  }
  ws.seedPairsVersion = ws.peakOrderVersion;
  ws.seedPairsPeakCount = count;
  return ws.seedPairs;
}

// Extends the seed of a pair unless its peaks are spent (below unit amplitude, or used by more
// than one accepted or rejected series at its harmonics) or a working candidate already holds it.
void ProposeSeed(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount,
                 const TLSeedPair& pair, int32_t frame) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLTrialCache& matched = ctx->trialCache;
  if (peaks[pair.first].amplitude < 1.0 || peaks[pair.second].amplitude < 1.0) return;
  const int32_t li = pair.lower;
  const int32_t ui = pair.upper;
  const int q = pair.lowerHarmonic;
  const int s = pair.upperHarmonic;
  // The count is kept per harmonic number, so a peak spent as harmonic 2 can still seed a series
  // as harmonic 3. Virtual peaks carry 255 in every slot and therefore never seed.
  if (peaks[li].useCount[q] > 1 || peaks[ui].useCount[s] > 1) return;
  const bool byPeak = ctx->settings.maxNotes >= 3 && ctx->settings.partialPolyphony;
  const bool mirrored = matched.Mirrors(ctx);
  // The trial cache answers the duplicate question only while it mirrors the working candidates;
  // otherwise the loop below scans them. Both paths must apply the same test, including the match
  // by peak for three or more notes with partial polyphony.
  bool duplicate = mirrored && matched.HasSeedPair(q, li, s, ui, byPeak);
  for (int c = 0; !mirrored && c < ws.candidateCount && !duplicate; ++c) {
    const TLCandidateHarmonic* h = ws.candidates[c].harmonics;
    duplicate =
        (h[q].seedPeak == li && h[s].seedPeak == ui) || (byPeak && h[q].peak == li && h[s].peak == ui);
  }
  if (duplicate) return;
  int32_t seed[kTLSeedHarmonics];
  std::fill(seed, seed + kTLSeedHarmonics, -1);
  // For a peak paired with itself both harmonic indices are 0, and the two assignments write the
  // same slot.
  seed[q] = li;
  seed[s] = ui;
  // A pass starts with no working candidates, and its peaks stay as they are until it ends.
  if (ws.candidateCount == 0 || matched.owner != ctx) matched.Begin(ctx, peaks);
  TLExtendCandidateSeed(ctx, peaks, peakCount, q, s, seed, frame, &matched);
}

// Appends a peak for each harmonic of the selection that has a spread amplitude but no peak.
void AddVirtualPeaks(TLAnalysisContext* ctx, TLSpectralPeak* peaks, uint16_t* peakCount,
                     TLHarmonicCandidate& x) {
  const int32_t before = *peakCount;
  for (int h = 1; h <= kN && *peakCount <= kTLMaxPeaksPerFrame - 1; ++h) {
    TLCandidateHarmonic& xh = x.harmonics[h - 1];
    // A harmonic without a spread amplitude has nothing to represent, and one with a peak already
    // has its record. The loop condition stops adding once the frame's peak list is full.
    if (xh.spread == 0.0 || xh.peak >= 0) continue;
    TLSpectralPeak& p = peaks[*peakCount];
    p = TLSpectralPeak{};
    p.frequency = static_cast<float>(HarmonicPartialFrequency(1, h, x.inharmonicity, x.fundamental));
    p.pitch = xh.pitch;
    p.amplitude = xh.spread;
    p.measure = 0.0f;
    p.pan = x.pan;
    p.summaries[0] = TLPeakSummary{xh.phase, p.frequency, p.pitch, static_cast<float>(p.amplitude)};
    std::fill(p.remainingAmplitude, p.remainingAmplitude + kN, p.amplitude);
    // 255 marks the peak as spent at every harmonic: ProposeSeed refuses it, and Subtract leaves
    // the marker as it is.
    std::fill(p.useCount, p.useCount + kN, uint8_t{255});
    // Subtract uses this index after the sort below, so sorting must reorder only the peak order
    // and leave the peak records in place.
    xh.peak = *peakCount;
    ++*peakCount;
  }
  if (*peakCount != before) TLSortPeaksByFrequency(ctx, peaks, *peakCount, before);
}

// Widens the pitch and frequency ranges of a harmonic by the nearest peaks of the neighbouring
// frames of the block (presets that follow a note through time).
void WidenByNeighbours(const TLAnalysisContext* ctx, int32_t frame, float pitch, float range[2],
                       float freq[2]) {
  // Neighbours outside the block are not consulted, so the first and last frame of a block have at
  // most one neighbour to widen by.
  const int32_t first = std::max(ctx->firstFrame, frame - 1);
  const int32_t last = std::min(ctx->endFrame - 1, frame + 1);
  for (int32_t f = first; f <= last; ++f) {
    if (f == frame) continue;
    int32_t count = 0;
    const TLSpectralPeak* list = TLPeakList(ctx, f, &count);
    const TLSpectralPeak* nearest = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      if (nearest == nullptr || std::fabs(list[i].pitch - pitch) < std::fabs(nearest->pitch - pitch)) {
        nearest = &list[i];
      }
    }
    // The nearest peak counts as the same partial only within 0.75 of the pitch. The negated test
    // also turns away a pitch that is not a number.
    if (nearest == nullptr || !(std::fabs(nearest->pitch - pitch) < 0.75f)) continue;
    range[0] = std::min(range[0], nearest->pitch);
    range[1] = std::max(range[1], nearest->pitch);
    freq[0] = std::min(freq[0], nearest->frequency);
    freq[1] = std::max(freq[1], nearest->frequency);
  }
}

// Takes a harmonic's share out of the window side lobes of its peak P: the peaks within 12 bin
// spacings of the analysis window at P whose amplitude is at most -30 dB of P's (a Hann window's
// first side lobe lies at -31.5 dB) lose the same fraction of their amplitude as P gives up.
void SubtractSideLobes(TLAnalysisContext* ctx, TLSpectralPeak* peaks, int32_t peakIndex, int32_t position,
                       int h, double amount) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  const TLSpectralPeak& p = peaks[peakIndex];
  if (!(p.amplitude > 0.0) || !(amount > 0.0)) return;
  // The share is relative to the peak's amplitude before subtraction. If 50 is taken from a peak
  // of 200 the fraction is 0.25, the ceiling is about 6.3, and a neighbour of amplitude 4 loses 1.
  const double fraction = std::min(amount / p.amplitude, 1.0);
  const double ceiling = p.amplitude * kSideLobeGain;
  const int window = TLAnalysisWindowLength(false, p.frequency);
  if (window <= 0) return;
  // Twelve bin spacings in Hz: at 48000 Hz with a window of 4096 samples the reach is 140.625 Hz.
  const double reach = kSideLobeSpacings * g_TLAnalysis.sampleRate / window;
  auto lower = [&](int32_t pos) {
    TLSpectralPeak& q = peaks[ws.peakOrder[pos]];
    if (std::fabs(q.frequency - p.frequency) > reach) return false;
    // A louder neighbour is taken for a partial of its own and left alone, but the walk goes on
    // past it. Only distance ends the walk, which relies on the order being ascending in
    // frequency.
    if (q.amplitude <= ceiling) {
      double& left = q.remainingAmplitude[h - 1];
      left = std::max(left - q.amplitude * fraction, 0.0);
      q.amplitude = std::min(q.amplitude, left);
    }
    return true;
  };
  for (int32_t pos = position - 1; pos >= 0 && lower(pos); --pos) {
  }
  for (int32_t pos = position + 1; pos < ws.orderedPeakCount && lower(pos); ++pos) {
  }
}

// Takes the selection's harmonics out of the peaks around them.
void Subtract(TLAnalysisContext* ctx, TLSpectralPeak* peaks, int32_t peakCount, const TLHarmonicCandidate& x,
              int32_t frame) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  const bool followNeighbours = ctx->settings.presetMidRange || ctx->settings.presetTwoNotes;
  const float tolerance = ctx->settings.presetMidRange ? 2.0f : 0.95f;
  int32_t previous = 0;
  for (int h = 1; h <= kN; ++h) {
    const TLCandidateHarmonic& xh = x.harmonics[h - 1];
    if (xh.peak < 0 || xh.peak >= peakCount) continue;
    const TLSpectralPeak& p = peaks[xh.peak];
    const auto e = static_cast<float>(HarmonicPartialFrequency(1, h, x.inharmonicity, x.fundamental));
    float r = 0.0f;
    if (!ctx->settings.reducedPolyphony) {
      // The weight of the harmonic's own peak later scales those of its neighbours. Leaving at
      // zero skips a peak that does not match and also keeps the division in `take` valid.
      r = TLPitchMatchWeight(p.pitch, xh.pitch, p.frequency, e);
      if (r == 0.0f) continue;
    }
    // Harmonics are expected to hold peaks of ascending frequency: the search never goes back
    // before the previous harmonic's position, and a peak that is not found ends the subtraction
    // for all higher harmonics too.
    int32_t position = std::max(TLFirstPeakAtOrAbove(ctx, p.frequency), previous);
    while (position < ws.orderedPeakCount && ws.peakOrder[position] != xh.peak) ++position;
    if (position >= ws.orderedPeakCount) return;
    previous = position;
    float pitchRange[2] = {xh.pitch, xh.pitch};
    float freqRange[2] = {e, e};
    if (followNeighbours) WidenByNeighbours(ctx, frame, xh.pitch, pitchRange, freqRange);
    // After a merge the amplitude holds only what the accepted notes absorbed, so a rejected
    // series takes no more than that. The presets that follow neighbours take the full spread
    // amplitude instead.
    const double amount = followNeighbours ? xh.spread : xh.amplitude;
    // Must come before `take` lowers the peak itself, since the side lobe fraction and ceiling are
    // measured from its amplitude.
    SubtractSideLobes(ctx, peaks, xh.peak, position, h, amount);
    auto take = [&](int32_t pos) {
      TLSpectralPeak& q = peaks[ws.peakOrder[pos]];
      float w = 1.0f;
      // The harmonic's own peak keeps full weight. Others lose weight with their distance outside
      // the pitch range, and the first with none ends the walk in that direction.
      if (ws.peakOrder[pos] != xh.peak) {
        if (q.pitch < pitchRange[0]) {
          w = TLPitchSpreadWeight(q.pitch, pitchRange[0], q.frequency, freqRange[0], tolerance);
        } else if (q.pitch > pitchRange[1]) {
          w = TLPitchSpreadWeight(q.pitch, pitchRange[1], q.frequency, freqRange[1], tolerance);
        }
        if (!ctx->settings.reducedPolyphony) w = std::min(w / r, 1.0f);
      }
      if (w <= 0.0f) return false;
      // Each harmonic number has its own remainder, and the amplitude follows the smallest. From a
      // peak of 100, harmonic 2 taking 30 leaves 70; another note's harmonic 3 taking 20 leaves 80
      // in its slot, and the amplitude stays 70.
      double& left = q.remainingAmplitude[h - 1];
      left = std::max(left - w * amount, 0.0);
      q.amplitude = std::min(q.amplitude, left);
      // Counts even when the amount taken is zero, so a rejected series that changed no amplitude
      // still uses up its peaks and the same seeds cannot return forever.
      if (q.useCount[h - 1] != 255) ++q.useCount[h - 1];
      // With this preset a peak taken as an overtone can no longer seed a series as its
      // fundamental in this frame.
      if (ctx->settings.presetMidRange && h != 1) q.useCount[0] = 255;
      return true;
    };
    for (int32_t pos = position - 1; pos >= 0 && take(pos); --pos) {
    }
    for (int32_t pos = position; pos < ws.orderedPeakCount && take(pos); ++pos) {
    }
  }
}

void StoreHistory(TLCandidateHistory& table, const TLFrameCandidate* accepted, int32_t count) {
  table.count = 0;
  for (int i = 0; i < count; ++i) {
    const TLFrameCandidate& c = accepted[i];
    // Only notes accepted in their own right enter the history, so rejected series never lend
    // continuity to later frames.
    if (c.active != 1 || c.acceptance < 2) continue;
    TLHistoryCandidate& h = table.candidates[table.count++];
    h.fundamental = c.fundamental;
    h.score = c.score;
    h.inharmonicity = c.inharmonicity;
    h.pan = c.pan;
    h.active = 1;
    for (int k = 0; k < kN; ++k) {
      const TLSpectralPeak& r = c.harmonics[k];
      TLHistoryHarmonic& out = h.harmonics[k];
      out.amplitude = static_cast<float>(r.amplitude);
      out.pitch = r.pitch;
      if (r.summaryCount >= 1) {
        out.first = r.summaries[0];
      } else {
        TLClearPeakSummary(&out.first);
      }
      // A second summary exists only where another series was merged into the harmonic; an absent
      // one is stored cleared, so no values of an older table remain.
      if (r.summaryCount >= 2) {
        out.second = r.summaries[1];
      } else {
        TLClearPeakSummary(&out.second);
      }
    }
  }
}

}  // namespace

bool TLInitCandidateWorkspace(TLCandidateWorkspace* ws) {
  // The arrays get their largest size once, so the search can index them without growing them. In
  // the peak usage table -1 stands for an empty slot.
  TLAssignZeroed(ws->candidates, kTLMaxWorkingCandidates);
  ws->order.assign(kTLMaxWorkingCandidates, 0);
  ws->peakUsage.assign(static_cast<size_t>(kTLMaxPeaksPerFrame) * kN * kTLPeakUsageSlots, -1);
  ws->competitors.assign(static_cast<size_t>(kN) * kTLMaxWorkingCandidates, 0);
  ws->stackLow.assign(kTLMaxWorkingCandidates + 1, 0);
  ws->stackHigh.assign(kTLMaxWorkingCandidates + 1, 0);
  ws->peakOrder.assign(kTLMaxPeaksPerFrame, 0);
  ws->frameCandidates.assign(kTLMaxFrameCandidates, TLFrameCandidate{});
  ws->candidateCount = ws->orderCount = ws->candidatesMade = 0;
  ws->history = nullptr;
  ws->historyCount = 0;
  return true;
}

bool TLPeaksCompatible(const TLSpectralPeak& a, const TLSpectralPeak& b) {
  // One analysed signal carries no pan worth comparing: every peak's pan is that signal's.
  return g_TLAnalysisChannels <= 1 || TLPanCompatible(a.pan, b.pan);
}

// With a frame period of 0.016 s the quotient is 12.5, which rounds up to 13 frames.
int32_t TLCandidateHistoryFrames() { return FramesNearestWithMargin(0.2, g_TLAnalysis.framePeriod); }

void TLSearchHarmonicCandidates(TLAnalysisContext* ctx, TLSpectralPeak* peaks, uint16_t* peakCount,
                                TLFrameCandidate* accepted, uint16_t* acceptedCount, int32_t frame,
                                const TLCandidateHistory* ring, int32_t ringCount) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  *acceptedCount = 0;
  *peakCount = std::min<uint16_t>(*peakCount, kTLMaxPeaksPerFrame);
  // Every harmonic slot starts from the peak's full amplitude with no uses; marks left by an
  // earlier search of the same peaks would otherwise block seeds.
  for (int32_t i = 0; i < *peakCount; ++i) {
    std::fill(peaks[i].remainingAmplitude, peaks[i].remainingAmplitude + kN, peaks[i].amplitude);
    std::fill(peaks[i].useCount, peaks[i].useCount + kN, uint8_t{0});
  }
  ws.rejected.count = 0;
  ws.history = ring;
  ws.historyCount = ring != nullptr ? std::max(ringCount, 0) : 0;
  TLSortPeaksByFrequency(ctx, peaks, *peakCount, 0);
  ws.passCounter = 0;
  if (ctx->settings.maxNotes <= 0) return;
  do {
    ws.candidateCount = 0;
    ws.orderCount = 0;
    // The count stays fixed for the whole pass, as virtual peaks are appended only after the
    // selection.
    const int32_t count = *peakCount;
    for (const TLSeedPair& pair : SeedPairs(ctx, peaks, count)) ProposeSeed(ctx, peaks, count, pair, frame);
    TLScoreCandidates(ctx, accepted, *acceptedCount, peaks, count, frame);
    const TLSelection selection = TLSelectCandidate(ctx, accepted, *acceptedCount, peaks);
    if (selection.candidate == nullptr) return;
    TLHarmonicCandidate& x = *selection.candidate;
    // Noted before the commit, which merges a rejected series into the accepted notes and thereby
    // changes its amplitudes.
    if (selection.acceptance == 0) TLPushRejected(ctx, x.harmonics[0].pitch, x.fundamental);
    // False means the list of accepted notes is full. No further pass will read the peaks, so the
    // subtraction is left out.
    if (!TLCommitFrameCandidate(ctx, peaks, accepted, acceptedCount, selection.acceptance, &x, true)) return;
    // Follows the commit, so the accepted note records -1 for harmonics without a real peak, and
    // precedes the subtraction, which needs a peak index for each harmonic it takes out.
    AddVirtualPeaks(ctx, peaks, peakCount, x);
    Subtract(ctx, peaks, *peakCount, x, frame);
    ++ws.passCounter;
  } while (ws.passCounter < 2 * (ctx->settings.maxNotes - *acceptedCount));
}

void TLSearchFrameCandidates(TLAnalysisContext* ctx, TLSpectralPeak* peaks, uint16_t* peakCount,
                             TLFrameCandidate* accepted, uint16_t* acceptedCount, int32_t frame,
                             TLCandidateHistory* ring, int32_t ringCount) {
  TLSearchHarmonicCandidates(ctx, peaks, peakCount, accepted, acceptedCount, frame, ring, ringCount);
  // The ring belongs to the caller and is about to be shifted, so the workspace must not keep
  // pointing at it.
  ctx->candidateSearch.history = nullptr;
  ctx->candidateSearch.historyCount = 0;
  // The shift runs from the oldest table down, so each is copied before it is overwritten, and
  // table 0 is then free for this frame. A frame without accepted notes still stores an empty
  // table, which keeps table positions equal to frame distances.
  if (ring == nullptr || ringCount <= 0) return;
  // Only the records in use move with their table.
  for (int32_t i = ringCount - 1; i >= 1; --i) TLCopyHistoryInUse(ring[i - 1], ring[i]);
  StoreHistory(ring[0], accepted, *acceptedCount);
}

bool TLFindBlockCandidates(TLAnalysisContext* ctx, TLCandidateHistory* ring, int32_t ringCount,
                           const TLFrameCandidatesVisitor& visit) {
  // Has to run first, because the loop below reads the peak lists of the block's frames.
  const bool created = TLFramePass(ctx);
  TLFrameCandidate* candidates = ctx->candidateSearch.frameCandidates.data();
  for (int32_t t = ctx->firstFrame; t < ctx->endFrame; ++t) {
    uint16_t* peakCount = nullptr;
    TLSpectralPeak* peaks = TLPeakList(ctx, t, &peakCount);
    uint16_t count = 0;
    // A frame without a peak list does not shift the ring, yet it is still visited with a count of
    // zero.
    if (peaks != nullptr)
      TLSearchFrameCandidates(ctx, peaks, peakCount, candidates, &count, t, ring, ringCount);
    // Exchange sort by descending score; equal scores keep their order.
    for (int i = 1; i < count; ++i) {
      for (int j = i; j > 0 && candidates[j].score > candidates[j - 1].score; --j) {
        std::swap(candidates[j], candidates[j - 1]);
      }
    }
    // The candidate buffer is reused for the next frame, so a visitor that needs the records later
    // must copy them.
    if (visit) visit(t, candidates, count);
  }
  return created;
}
