// Sinusoids from spectral peaks: tracking a bin peak or a measured peak through neighbouring
// frames to get a frequency track, then refining the sinusoid over that track in the time domain.
#include "analysis/frame/spectral_sinusoids.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "song/unit_conversion.h"

namespace {

// Follows a spectral peak from frame to frame, writes its frequencies into a track of one entry
// per frame and refines the sinusoid along that track, searching from 7 Hz either side of the
// peak. TLNextPeakSinusoid takes one bin peak per call and uses it up; TLRemeasurePeak repeats the
// measurement along the measured peaks of neighbouring frames, so those lists must be filled
// first. Both index the track from the segment's first frame, with 0 where no frequency is known,
// and both accept a result only when the refinement finds its optimum inside the searched range.
constexpr double kSqrtHalf = 0.7071067812;
constexpr double kResolutionDivisor = 17732.766;

float LowFrequencyOf(float freqHz, int searchClass) {
  // The margin grows with the class: 1000 Hz in class 3 gives 979 Hz, but the result never drops
  // below the analysis minimum.
  return std::max(freqHz - 7.0f * searchClass, g_TLAnalysis.minAnalysisFrequency);
}

// The frequency step of the refinement's search for a peak at `freqHz`.
float SearchResolution(float freqHz, int searchClass) {
  // The step follows the frequency: a low end of 979 Hz gives about 0.055 Hz.
  return std::max(LowFrequencyOf(freqHz, searchClass) / static_cast<float>(kResolutionDivisor), 0.0f);
}

// A probe of the segment along the frequency track (kTLChirpFrames frames), in the decimated
// band chosen for `freqHz`.
TLSinusoidProbe TrackProbe(float freqHz, const double* track, const TLSegmentFrames& seg) {
  TLSinusoidProbe probe;
  probe.band = TLChooseDecimationBand(true, freqHz);
  std::copy(track, track + kTLChirpFrames, probe.chirp);
  probe.segmentStart = seg.segment.start;
  probe.segmentEnd = seg.segment.end;
  return probe;
}

// True when, in frames [fromFrame, toFrame], no bin peak other than the track's current one (and,
// for the starting frame, no measured peak) lies nearer to `candidate` than `current` does.
bool IsExclusive(const TLAnalysisContext* ctx, int32_t fromFrame, int32_t toFrame, int32_t startFrame,
                 float candidate, int16_t candidatePan, float current) {
  const int32_t k = g_TLAnalysis.binsUsed;
  // A rival must be strictly nearer than the track itself: moving from 440 to 446 Hz fails if
  // another peak lies at 449, 3 Hz away against 6, while an equal distance passes.
  const float reach = std::fabs(current - candidate);
  const int32_t centre = TLFrequencyToBin(candidate);
  for (int32_t f = fromFrame; f <= toFrame; ++f) {
    const TLBinPeak* row = TLBinPeakRow(ctx, f);
    if (row != nullptr) {
      for (int32_t i = std::max(0, centre - 3); i <= std::min(k - 1, centre + 3); ++i) {
        const TLBinPeak& b = row[i];
        // Matching by exact frequency takes the track's own peak out of the comparison.
        if (b.frequency == 0.0f || b.frequency == current) continue;
        if (!TLPanClose(b.pan, candidatePan)) continue;
        if (std::fabs(b.frequency - candidate) < reach) return false;
      }
    }
    if (f <= startFrame) {
      int32_t count = 0;
      const TLSpectralPeak* list = TLPeakList(ctx, f, &count);
      for (int32_t i = 0; i < count; ++i) {
        if (!TLPanClose(list[i].pan, candidatePan)) continue;
        if (std::fabs(list[i].frequency - candidate) < reach) return false;
      }
    }
  }
  return true;
}

}  // namespace

int TLSearchClass(float freqHz) {
  if (freqHz < 75.0f) return 1;
  if (freqHz < 290.0f) return 2;
  return 3;
}

bool TLNextPeakSinusoid(TLAnalysisContext* ctx, int32_t frame, TLSinusoidProbe& out, int32_t& position) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  out = TLSinusoidProbe{};
  TLBinPeak* row = TLBinPeakRow(ctx, frame);
  if (row == nullptr) return false;
  int32_t bin = -1;
  // The increment comes first, so position must start at -1 for the first entry of binOrder to be
  // tried; it then carries the scan from call to call.
  while (++position < k) {
    const TLBinPeak& b = row[ctx->binOrder[position]];
    if (b.frequency != 0.0f && b.level != 0.0f) {
      bin = ctx->binOrder[position];
      break;
    }
  }
  if (bin < 0) return false;
  TLBinPeak& peak = row[bin];
  // Too weak a peak returns false, just as an exhausted row does; with a spectrum size of 1024 the
  // limit is a level of about 1448.
  if (peak.level / (2.0 * a.spectrumSize) / kSqrtHalf < 1.0) return false;

  const float f = peak.frequency;
  const int searchClass = TLSearchClass(f);
  const float fLow = LowFrequencyOf(f, searchClass);
  const float resolution = 2.0f * SearchResolution(f, searchClass);
  const TLSegmentFrames seg = TLMeasureSegmentFrames(ctx, frame, TLPanGroup(peak.pan), false, fLow);
  const int32_t fs = seg.frames.first;
  double track[kTLChirpFrames] = {};
  if (frame - fs >= 0 && frame - fs < kTLChirpFrames) track[frame - fs] = f;

  // Forward tracking through the following frames' bin peaks.
  const int32_t stop = std::min(ctx->endFrame + a.tailFrames, seg.frames.end + 2);
  float current = f;
  int16_t pan = peak.pan;
  int32_t lastFrame = frame;
  int misses = 0;
  for (int32_t v = frame; v + 1 < stop && v + 1 - fs <= kTLChirpFrames - 1; ++v) {
    const TLBinPeak* next = TLBinPeakRow(ctx, v + 1);
    if (next == nullptr) break;
    // The smaller limit counts: with 4 Hz bins the first is 6 Hz, and at 220 Hz the second gives 5
    // Hz.
    const float tolerance = std::min(1.5f * a.binWidth, current / 44.0f);
    const int32_t d0 = TLFrequencyToBin(current);
    int32_t lo = d0;
    // Widens the range by up to 4 bins across empty bins and near peaks, stopping at a peak out of
    // tolerance so that the track does not jump over it.
    for (int32_t i = d0; i >= std::max(d0 - 4, 0); --i) {
      if (i < k && next[i].frequency != 0.0f && std::fabs(next[i].frequency - current) >= tolerance) break;
      lo = i;
    }
    int32_t hi = d0;
    for (int32_t i = d0; i <= std::min(k - 1, d0 + 4); ++i) {
      if (i >= 0 && next[i].frequency != 0.0f && std::fabs(next[i].frequency - current) >= tolerance) break;
      hi = i;
    }
    int32_t winner = -1;
    float winnerDistance = 0.0f;
    for (int32_t i = std::max(lo, 0); i <= std::min(hi, k - 1); ++i) {
      const TLBinPeak& c = next[i];
      if (c.frequency == 0.0f || c.level == 0.0f || !TLPanClose(c.pan, pan)) continue;
      const float distance = std::fabs(c.frequency - current);
      if (distance >= tolerance) continue;
      if (!IsExclusive(ctx, lastFrame, v, frame, c.frequency, c.pan, current)) continue;
      if (winner < 0 || distance < winnerDistance) {
        winner = i;
        winnerDistance = distance;
      }
    }
    if (winner < 0) {
      // One frame without a match is passed over with the frequency unchanged; a second in a row
      // ends the track.
      if (++misses >= 2) break;
      continue;
    }
    misses = 0;
    const float target = next[winner].frequency;
    // Fills a bridged gap linearly: 440 Hz at frame 10 and 444 at frame 12 put 442 at frame 11.
    for (int32_t g = lastFrame + 1; g <= v + 1; ++g) {
      const double w = static_cast<double>(g - lastFrame) / (v + 1 - lastFrame);
      if (g - fs >= 0 && g - fs < kTLChirpFrames) track[g - fs] = current + (target - current) * w;
    }
    current = target;
    pan = next[winner].pan;
    lastFrame = v + 1;
  }

  TLSinusoidProbe probe = TrackProbe(f, track, seg);
  const int result =
      TLRefineFrequency(ctx->bank, frame, probe, searchClass, std::max(f - 7.0f, a.minAnalysisFrequency),
                        std::min(f + 7.0f, a.maxAnalysisFrequency), resolution, 0.0);
  const float binFrequency = peak.frequency;
  // Zeroing the level keeps later scans and tracks off this bin. Its frequency stays, so
  // IsExclusive still counts it as a rival.
  peak.level = 0.0f;
  if (result == 0 && probe.explainedEnergy > 0.0 && probe.frequency != 0.0f && probe.amplitude >= 1.0) {
    out = probe;
    // On success this field carries the bin peak's frequency, not an energy, and the caller must
    // read it that way.
    out.explainedEnergy = binFrequency;
    out.pan = 0;
  }
  // True only says that a peak was taken: when no sinusoid was accepted, out is still all zeros.
  return true;
}

bool TLRemeasurePeak(TLAnalysisContext* ctx, int32_t frame, TLSpectralPeak& peak) {
  const TLAnalysisParams& a = g_TLAnalysis;
  // Cleared first, so a return of false leaves the peak marked as not re-measured and otherwise
  // unchanged.
  peak.flags &= static_cast<uint8_t>(~1u);
  const float f = peak.frequency;
  int searchClass = TLSearchClass(f);
  float resolution = SearchResolution(f, searchClass);
  const TLSegmentFrames seg =
      TLMeasureSegmentFrames(ctx, frame, TLPanGroup(peak.pan), false, LowFrequencyOf(f, searchClass));
  const int32_t fs = seg.frames.first;
  double track[kTLChirpFrames] = {};
  auto put = [&](int32_t g, double value) {
    if (g - fs >= 0 && g - fs < kTLChirpFrames) track[g - fs] = value;
  };
  put(frame, f);

  // Follow the peak through the block's measured peaks, forward and then backward.
  for (int direction : {+1, -1}) {
    float current = f;
    int16_t pan = peak.pan;
    const TLSpectralPeak* currentList = nullptr;
    int32_t currentCount = 0;
    currentList = TLPeakList(ctx, frame, &currentCount);
    const int32_t forwardStop = std::min(ctx->endFrame + a.tailFrames, seg.frames.end + 2);
    const int32_t backwardStop = std::max(ctx->firstFrame, fs);
    for (int32_t g = frame + direction;; g += direction) {
      if (direction > 0 && (g >= forwardStop || g > fs + kTLChirpFrames - 1)) break;
      if (direction < 0 && g < backwardStop) break;
      int32_t count = 0;
      const TLSpectralPeak* list = TLPeakList(ctx, g, &count);
      // Unlike the bin-peak tracking, no gap is bridged here: the first frame without a match ends
      // this direction.
      if (list == nullptr || count == 0) break;
      const float tolerance = std::min(1.5f * a.binWidth, current / 44.0f);
      int32_t match = -1;
      float matchDistance = 0.0f;
      for (int32_t i = 0; i < count; ++i) {
        const float distance = std::fabs(list[i].frequency - current);
        if (distance >= tolerance || !TLPanCompatible(list[i].pan, pan)) continue;
        bool exclusive = true;
        const float candidate = list[i].frequency;
        for (int32_t j = 0; j < currentCount && exclusive; ++j) {
          const TLSpectralPeak& other = currentList[j];
          // The candidate must not lie nearer to another peak of the frame just left: from 440 Hz,
          // a candidate at 445 is refused if that frame also has a compatible peak at 447.
          if (std::fabs(other.frequency - candidate) < distance && other.frequency != current &&
              TLPanCompatible(other.pan, list[i].pan)) {
            exclusive = false;
          }
        }
        if (!exclusive) continue;
        if (match < 0 || distance < matchDistance) {
          match = i;
          matchDistance = distance;
        }
      }
      if (match < 0) break;
      current = list[match].frequency;
      pan = list[match].pan;
      put(g, current);
      currentList = list;
      currentCount = count;
    }
  }

  bool differs = false;
  double deviation = 0.0;
  for (int i = 0; i < kTLChirpFrames; ++i) {
    if (track[i] != 0.0) deviation = std::max(deviation, std::fabs(track[i] - f));
    if (i + 1 < kTLChirpFrames && track[i] != 0.0 && track[i + 1] != 0.0 && track[i] != track[i + 1]) {
      differs = true;
    }
  }
  // Only adjacent known frames were compared; with no change between them there is no glide to
  // follow, and the peak is left as it is.
  if (!differs) return false;
  if (searchClass > 1) {
    // The class now follows how far the track strays: at 500 Hz a deviation of 5 Hz gives class 1,
    // 10 gives 2 and 20 gives 3, while at 200 Hz a deviation of 20 gives 2.
    if (f < 75.0f || deviation < 7.0) {
      searchClass = 1;
    } else if (deviation < 14.0 || f < 290.0f) {
      searchClass = 2;
    } else {
      searchClass = 3;
    }
    resolution = SearchResolution(f, searchClass);
  }
  const float low = std::max(f - 7.0f, a.minAnalysisFrequency);
  const float high = std::min(f + 7.0f, a.maxAnalysisFrequency);
  // Clipping to the analysis limits can leave no interval to search.
  if (!(high > low)) return false;
  TLSinusoidProbe probe = TrackProbe(f, track, seg);
  // Decision: a re-measurement is kept only when its best frequency lies strictly inside the
  // searched interval, the same rule that creation applies. An optimum at an edge means the energy
  // grows beyond the interval, toward a stronger sinusoid nearby: a weak side-lobe peak a few
  // hertz below a strong tone would otherwise climb onto the tone's flank and report a large share
  // of its amplitude (about a third, 10 Hz off) as a second sinusoid in every frame.
  const int result = TLRefineFrequency(ctx->bank, frame, probe, searchClass, low, high, resolution, 0.0);
  if (result != 0) return false;

  if (!(probe.explainedEnergy > peak.measure && probe.amplitude > peak.amplitude)) return false;
  // A gain below 1 in amplitude with the frequency within one search step counts as no change and
  // is not written.
  if (probe.amplitude - peak.amplitude < 1.0 && std::fabs(probe.frequency - f) <= resolution) {
    return false;
  }
  peak.frequency = probe.frequency;
  peak.pitch = FrequencyToPitch(probe.frequency, 440.0f);
  peak.measure = static_cast<float>(probe.explainedEnergy);
  peak.amplitude = probe.amplitude;
  peak.pan = 0;
  // The phase is stored only here, as the peak itself has no phase field; the other values repeat
  // the peak's own.
  peak.summaries[0].phase = probe.phase;
  peak.summaries[0].frequency = peak.frequency;
  peak.summaries[0].pitch = peak.pitch;
  peak.summaries[0].amplitude = static_cast<float>(probe.amplitude);
  peak.flags |= 1u;
  return true;
}
