// Detecting bar lines from the onset curve: a four-bar look-ahead search that scores candidate
// bar lengths by onsets and tempo steadiness.
#include "rhythm/rhythm_detection.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/rounding.h"
#include "platform/system/line_fit.h"
#include "platform/tasks/tasks.h"
#include "rhythm/bar_grid_fill.h"
#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/onset_curve.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/score_builder.h"
#include "rhythm/tolerant_float.h"
#include "rhythm/track_bars.h"
#include "rhythm/track_pulse.h"
#include "song/audio_records.h"
#include "song/frame_rounding.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

constexpr uint32_t kCheckedNotes = 32;
constexpr int32_t kCandidatesPerDepth = 8;
constexpr int32_t kQuickBars = 4;
constexpr int32_t kQuickMaxBars = 16;
constexpr int32_t kQuickMilliseconds = 100;
constexpr float kFirstOnsetLead = 0.15f;
// Bars after the first keep within 15 % of the bar at the track's pulse.
constexpr double kLaterBarsFromPulse = 0.15;
// A bar length loses this share of its score for each whole bar it lies from the pulse's bar.
// Within the pulse's range several lengths can fit the onsets equally well (the beats of a bar of
// repeated notes fit a bar of one beat more or less); the one nearest the pulse is the bar played.
// Where the downbeats are held notes, quiet repeated notes or rests, a stronger attack a tenth of a
// bar away must not draw the bars off the pulse one after another.
constexpr double kPulseDeviationCost = 4.0;
// A bar line loses this share of its score for each whole bar it lies from where the pulse puts it,
// a whole number of pulse bars after the line laid kAnchorBars bars before. Weighed by its length
// alone, each bar may run a few per cent long where its line falls on a held note or a rest and a
// stronger attack follows: bar after bar the grid drifted off the notes. Counted from a few bars
// back, the lines keep to the pulse while its phase still follows a slowly moving tempo.
constexpr double kPulseLineCost = 8.0;
constexpr uint32_t kAnchorBars = 4;

float OnsetOf(const RhythmDetectionContext& context, int64_t frame) {
  return context.curve == nullptr ? 0.0f : OnsetAt(*context.curve, frame);
}

float FrameTime(const RhythmDetectionContext& context, int64_t frame) {
  return static_cast<float>(SecondsOfFrames(frame, context.framePeriod));
}

int64_t FrameOf(float seconds) { return TimeToFrame(-1, seconds); }

// Frames of a duration, at least one; 0 for no duration or no frame period.
int32_t FramesOf(const RhythmDetectionContext& context, double seconds) {
  if (seconds == 0.0 || !(context.framePeriod > 0.0)) return 0;
  return FramesNearestAtLeastOne(seconds, context.framePeriod);
}

// A bar length's score with the pulse's prior: lower the further the length lies from the bar at
// the track's pulse, and the further its closing line (bar line `index` at frame `line`) lies from
// the pulse's line counted from the context's anchor line; unchanged where no pulse was found.
float PulseWeighted(const RhythmDetectionContext& context, int32_t length, int64_t line, uint32_t index,
                    float score) {
  if (context.pulseBar <= 0) return score;
  const double bar = context.pulseBar;
  double weight = std::max(0.0, 1.0 - kPulseDeviationCost * std::fabs(length - bar) / bar);
  if (context.anchorFrame >= 0 && index > context.anchorLine) {
    const double expected =
        static_cast<double>(context.anchorFrame) + static_cast<double>(index - context.anchorLine) * bar;
    weight *= std::max(0.0, 1.0 - kPulseLineCost * std::fabs(static_cast<double>(line) - expected) / bar);
  }
  return static_cast<float>(score * weight);
}

void ScorePath(RhythmDetectionContext& context, const BarPath& path,
               const std::vector<BarPathEntry>& recent) {
  float sum = 0.0f;
  for (const BarPathEntry& entry : path) sum += entry.score;
  const float mean = sum / 4.0f;
  std::vector<float> x, y, w;
  for (size_t i = 0; i < recent.size(); ++i) {
    x.push_back(static_cast<float>(i));
    y.push_back(recent[i].length);
    w.push_back(recent[i].score);
  }
  const size_t r = recent.size();
  for (size_t e = 0; e < path.size(); ++e) {
    x.push_back(static_cast<float>(r + e));
    y.push_back(path[e].length);
    w.push_back(path[e].score);
  }
  float slope = 0.0f;
  float intercept = 0.0f;
  if (std::count_if(w.begin(), w.end(), [](float weight) { return weight > 0.0f; }) >= 2) {
    TLWeightedLineFit(x.data(), y.data(), w.data(), static_cast<int>(x.size()), &slope, &intercept);
  } else {
    // Fewer than two scored bars (the only onsets in a short piece, the rest past its end) show
    // no tempo change: the bars are measured against the scored bar's length (their mean when
    // none is scored). A line through one point would predict 0 and count every bar fully
    // deviant, wiping out the one path that fits.
    float weights = 0.0f;
    for (size_t i = 0; i < y.size(); ++i) {
      weights += w[i];
      intercept += w[i] * y[i];
    }
    if (weights > 0.0f) {
      intercept /= weights;
    } else {
      for (float length : y) intercept += length / static_cast<float>(y.size());
    }
  }
  float m = sum;
  for (size_t e = 0; e < path.size(); ++e) {
    const float predicted = slope * static_cast<float>(r + e) + intercept;
    const float deviation = predicted == 0.0f ? 1.0f : std::fabs(path[e].length - predicted) / predicted;
    m = std::max(0.0f, m - 15.0f * std::max(path[e].score, mean) * std::min(deviation, 1.0f));
  }
  const float score =
      static_cast<float>(static_cast<double>(m) * std::max(0.0, 1.0 - 2.0 * std::fabs(slope)));
  if (score >= context.bestScore) {
    context.bestScore = score;
    context.bestFirstTime = path[0].time;
    context.bestPath = path;
  }
}

// Whether the track's grid still ends before one of its last 32 notes. A note that starts in the
// last bar and only holds its release a little past the closing line needs no further bar.
bool RhythmDetectionShouldContinue(float origin) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->barCount == 0) return true;
  const uint32_t lines = std::min(track->barCount, kTLMaxBars);
  const float last = track->barTimes[lines - 1];
  const float length = last - (lines >= 2 ? track->barTimes[lines - 2] : origin);
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = count > kCheckedNotes ? count - kCheckedNotes : 0; n < count; ++n) {
    const TLNote& note = *RhythmNote(n);
    if (CTolerantFloat(note.end).IsGreater(last) && !NoteEndsInLastBar(note.start, note.end, last, length))
      return true;
  }
  return false;
}

// The frames of a bar of the context's metre at the pulse of the whole track; 0 when the onsets
// show none.
int32_t PulseBarFrames(const RhythmDetectionContext& context, std::vector<PulseOnset> onsets) {
  const double beat = TrackBeatSeconds(std::move(onsets), context.metre);
  return beat > 0.0 ? FramesOf(context, beat * context.metre.BeatsPerBar()) : 0;
}

// The first bar's length is held within 10 % of the bar at the pulse of the whole track. Left to
// the onsets of one bar, a strong attack (or an extra note found at it) three or eight beats after
// the first note would fix a bar of that many beats, which every later bar then follows. Later
// bars keep within 15 % of it: as each may differ by 10 % from the one before, bars of four beats
// over music in three crept bar by bar to a quarter longer than played.
void BoundBarsByPulse(RhythmDetectionContext& context, std::vector<PulseOnset> onsets) {
  const int32_t bar = PulseBarFrames(context, std::move(onsets));
  if (bar <= 0) return;
  context.pulseBar = bar;
  context.firstBarLow = std::max(1, static_cast<int32_t>(0.9 * bar));
  context.firstBarHigh = std::max(context.firstBarLow, static_cast<int32_t>(1.1 * bar + 0.5));
}

// Bars detected on from kept bar lines keep to the pulse of the whole track as the first detection's
// do, where the last kept bar, of `kept` frames, lies within kLaterBarsFromPulse of the pulse's
// bar. Without it every bar follows the one before within 10 %, and bars over a held note or a
// quiet downbeat drifted a few per cent off the played tempo, the grid off the notes. A grid kept
// at another tempo (bars laid by hand at half the pulse's) keeps its own.
void KeepToPulse(RhythmDetectionContext& context, std::vector<PulseOnset> onsets, int32_t kept) {
  if (kept <= 0) return;
  const int32_t bar = PulseBarFrames(context, std::move(onsets));
  if (bar > 0 && std::abs(kept - bar) <= kLaterBarsFromPulse * bar) context.pulseBar = bar;
}

// The attacks of the current track's notes that pass the level filter and are not percussive.
std::vector<PulseOnset> TrackPulseOnsets() {
  std::vector<PulseOnset> onsets;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    const TLNote& note = *RhythmNote(n);
    if (!NotePassesLevelFilter(&note, -1, -1.0f) || NoteIsPercussive(&note)) continue;
    // A note without a level (an imported one) counts fully.
    const float level = note.partCount > 0 && note.parts[0].level > 0 ? note.parts[0].level / 32767.0f : 1.0f;
    onsets.push_back({note.start, level, note.end - note.start});
  }
  return onsets;
}

// The start of the first note that passes the level filter and is not percussive.
float FirstCountedStart() {
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    const TLNote& note = *RhythmNote(n);
    if (NotePassesLevelFilter(&note, -1, -1.0f) && !NoteIsPercussive(&note)) return note.start;
  }
  return 0.0f;
}

void ReportProgress(float time) {
  float latest = 0.0f;
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = count > kCheckedNotes ? count - kCheckedNotes : 0; n < count; ++n) {
    latest = std::max(latest, RhythmNote(n)->end);
  }
  SetOpenStageProgress(static_cast<uint8_t>(latest <= 0.0f || time >= latest ? 100 : time / latest * 100.0f));
}

void RefineScoreStart(RhythmDetectionContext& context, const TLTrack& track) {
  const int32_t d = FramesOf(context, track.barTimes[1] - track.barTimes[0]);
  const int32_t lo = std::max(BarFramesAtTempo(context, 400), static_cast<int32_t>(0.9 * d));
  const int32_t hi = std::min(static_cast<int32_t>(1.1 * d + 0.5), BarFramesAtTempo(context, 30));
  const int64_t line = FrameOf(track.barTimes[0]);
  float best = -1.0f;
  int32_t bestLength = -1;
  for (int32_t m = lo; m <= hi; ++m) {
    const float score = BarPeriodScore(context, m, line, true);
    if (score > best) {
      best = score;
      bestLength = m;
    }
  }
  if (bestLength > 0) context.scoreStart = FrameTime(context, line - bestLength);
}

}  // namespace

int32_t BarFramesAtTempo(const RhythmDetectionContext& context, double bpm) {
  return FramesOf(context, BarDurationAtTempo(context.metre, bpm).second);
}

float BarPeriodScore(const RhythmDetectionContext& context, int32_t length, int64_t end, bool withStart) {
  float score = 0.0f;
  float start = 0.0f;
  if (withStart && end - length >= 0) {
    const float e0 = OnsetOf(context, end - length);
    score = 4.0f * e0;
    start = std::max(e0, 0.0f);
  }
  const float e1 = OnsetOf(context, end);
  score += e1;
  const int32_t half = context.metre.HalfBarGroups();
  const int32_t groups = half != 0 ? half : context.metre.BeatGroups();
  float weights = 1.0f;
  if (groups > 0) {
    const float cap = 0.5f * std::max(e1, start);
    const double step = static_cast<double>(length) / groups;
    const int32_t beats = context.metre.BeatGroups();
    auto capped = [&](double x, float limit, bool& inside) {
      const auto index = static_cast<int64_t>(RoundHalfAway(x));
      inside = index >= 0;
      if (!inside) return 0.0f;
      const float v = OnsetOf(context, index);
      return v < 0.0f ? v : std::min(v, 0.5f * v + limit);
    };
    for (int32_t g = 0; g < groups; ++g) {
      const double x = static_cast<double>(end) - g * step;
      float groupCap = std::max(e1, start);
      if (g > 0) {
        bool inside = false;
        const float value = capped(x, cap, inside);
        if (inside) groupCap = value;
        score += value / static_cast<float>(groups);
        weights += 1.0f / static_cast<float>(groups);
      }
      if (half != 0 && beats > 0) {
        const double subStep = static_cast<double>(length) / (groups * beats);
        const float share = 1.0f / static_cast<float>(groups * beats);
        for (int32_t s = 1; s < beats; ++s) {
          bool inside = false;
          score += capped(x - s * subStep, 0.5f * groupCap, inside) * share;
          weights += share;
        }
      }
    }
  }
  if (weights != 0.0f) score /= weights;
  return score > 0.0f ? score : 0.0f;
}

void SearchBarPath(RhythmDetectionContext& context, int64_t from, int32_t expected, int32_t lowest,
                   uint32_t bars, int32_t depth, BarPath& path, const std::vector<BarPathEntry>& recent) {
  const int32_t fastest = BarFramesAtTempo(context, 400);
  const int32_t slowest = BarFramesAtTempo(context, 30);
  const int32_t clamped = std::max(fastest, std::min(expected, slowest));
  int32_t lo = expected;
  int32_t hi = expected;
  if (lowest != -1) {
    if (bars != 0) {
      lo = std::max(fastest, static_cast<int32_t>(0.9 * clamped));
      hi = std::max(lo, std::min(static_cast<int32_t>(1.1 * clamped + 0.5), slowest));
      // Bars after the first keep to the pulse's range; the bars looked ahead at from the first
      // one (which stand for its steadiness only) follow it alone.
      if (bars > static_cast<uint32_t>(depth) && context.pulseBar > 0) {
        const double bar = context.pulseBar;
        const auto lowest = std::max(1, static_cast<int32_t>((1.0 - kLaterBarsFromPulse) * bar));
        const auto highest = std::max(lowest, static_cast<int32_t>((1.0 + kLaterBarsFromPulse) * bar + 0.5));
        lo = std::min(std::max(lo, lowest), highest);
        hi = std::max(lo, std::min(hi, highest));
      }
    } else if (context.firstBarHigh > 0) {
      lo = std::max(context.firstBarLow, lowest);
      hi = std::max(lo, context.firstBarHigh);
    } else {
      lo = std::max(BarFramesAtTempo(context, 180), lowest);
      hi = std::max(lo, BarFramesAtTempo(context, 50));
    }
  }
  lo = std::max(lo, 1);
  hi = std::max(hi, lo);
  std::vector<float> scores(static_cast<size_t>(hi - lo + 1));
  float best = -1.0f;
  int32_t bestLength = lo;
  for (int32_t m = lo; m <= hi; ++m) {
    const float score =
        PulseWeighted(context, m, from + m, bars, BarPeriodScore(context, m, from + m, bars == 0));
    scores[static_cast<size_t>(m - lo)] = score;
    if (score > best) {
      best = score;
      bestLength = m;
    }
  }
  auto entryAt = [&](int32_t m, float score) {
    return BarPathEntry{FrameTime(context, from + m),
                        static_cast<float>(SecondsOfFrames(m, context.framePeriod)), score};
  };
  if (depth >= 3) {
    // No onset within the range (past the music's end, or over a held note): the bar keeps the
    // length expected, as the bars looked ahead at before it do; the shortest length would count
    // as a tempo change against a path that fits.
    if (!(best > 0.0f)) bestLength = std::min(std::max(clamped, lo), hi);
    path[3] = entryAt(bestLength, best);
    ScorePath(context, path, recent);
    return;
  }
  std::vector<int32_t> candidates;
  for (int32_t m = lo; m <= hi; ++m) {
    const float score = scores[static_cast<size_t>(m - lo)];
    const float left = m > lo ? scores[static_cast<size_t>(m - lo - 1)] : 0.0f;
    const float right = m < hi ? scores[static_cast<size_t>(m - lo + 1)] : 0.0f;
    if (score > best / 2.0f && ((score >= left && score > right) || (score > left && score >= right))) {
      candidates.push_back(m);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](int32_t a, int32_t b) {
    return scores[static_cast<size_t>(a - lo)] > scores[static_cast<size_t>(b - lo)];
  });
  if (candidates.size() > kCandidatesPerDepth) candidates.resize(kCandidatesPerDepth);
  const int32_t nextLowest = std::max(lowest, 0);
  for (int32_t m : candidates) {
    path[static_cast<size_t>(depth)] = entryAt(m, scores[static_cast<size_t>(m - lo)]);
    SearchBarPath(context, from + m, m, nextLowest, bars + 1, depth + 1, path, recent);
  }
  if (candidates.empty()) {
    path[static_cast<size_t>(depth)] = entryAt(clamped, 0.0f);
    SearchBarPath(context, from + clamped, clamped, nextLowest, bars + 1, depth + 1, path, recent);
  }
}

int32_t DetectRhythmFromNotes(int32_t firstBar, int32_t, uint32_t flags, uint8_t useCache) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 0;
  const bool sort = (flags & kRhythmFlagKeepNoteOrder) == 0;
  if (sort) TLSortTrackNotes(0, -1, 0, 0, 0, 0);
  std::vector<float> ownCurve;
  const std::vector<float>* curve = &ownCurve;
  if (useCache != 0) {
    if (g_RhythmOnsetCurveCache.empty()) BuildOnsetCurveCache();
    curve = &g_RhythmOnsetCurveCache;
  } else {
    ownCurve = BuildOnsetCurve();
  }
  if (curve->empty() || !(track->framePeriod > 0.0)) return 0;

  const uint32_t kept =
      std::min<uint32_t>(static_cast<uint32_t>(std::max(0, firstBar)), std::min(track->barCount, kTLMaxBars));
  track->barCount = kept;
  GetScoreBuilder()->Reset();
  RhythmDetectionContext context;
  context.curve = curve;
  context.metre = TrackTimeSignature(*track);
  context.framePeriod = track->framePeriod;
  context.quick = (flags & kRhythmFlagQuick) != 0;
  context.scoreStart = track->gridOrigin;

  // Where the search starts: the last bar line and the last bar's length, or the first note.
  int64_t from = 0;
  int32_t expected = 0;
  const uint32_t startBars = kept;
  if (kept >= 2) {
    expected = FramesOf(context, track->barTimes[kept - 1] - track->barTimes[kept - 2]);
    from = FrameOf(track->barTimes[kept - 1]);
    KeepToPulse(context, TrackPulseOnsets(), expected);
  } else {
    context.scoreStart = FirstCountedStart() + kFirstOnsetLead;
    if (kept == 0) {
      // A metre nobody chose is the remembered or the default one. Music whose beats divide in
      // three is written in its compound counterpart of as many beats to the bar (2/4 as 6/8,
      // 3/4 as 9/8, 4/4 as 12/8), its steps as eighths: read in the simple metre every beat
      // falls apart in triplets, or a bar of four holds the eighths as sixteenths.
      std::vector<PulseOnset> onsets = TrackPulseOnsets();
      if (g_TLMetreChosen == 0 && !context.metre.IsCompound() && TrackMovesInThrees(onsets))
        context.metre = CompoundCounterpart(context.metre);
      BoundBarsByPulse(context, std::move(onsets));
      from = FrameOf(context.scoreStart);
      expected = BarFramesAtTempo(context, 90);
    } else {
      const int64_t first = FrameOf(track->barTimes[0]);
      int64_t bestStart = FrameOf(context.scoreStart);
      float best = -1.0f;
      const int64_t latest = std::min<int64_t>(first - BarFramesAtTempo(context, 180), bestStart);
      for (int64_t c = latest; c >= first - BarFramesAtTempo(context, 50); --c) {
        BarPath path{};
        context.bestScore = -1.0f;
        SearchBarPath(context, c, static_cast<int32_t>(first - c), -1, 0, 0, path, {});
        if (context.bestScore > best) {
          best = context.bestScore;
          bestStart = c;
        }
      }
      context.scoreStart = FrameTime(context, bestStart);
      expected = FramesOf(context, track->barTimes[0] - context.scoreStart);
      from = first;
      KeepToPulse(context, TrackPulseOnsets(), expected);
    }
  }

  const int32_t deadline = Time_Milliseconds() + kQuickMilliseconds;
  std::vector<BarPathEntry> recent;
  while (RhythmDetectionShouldContinue(context.scoreStart)) {
    const uint32_t bars = track->barCount;
    if (context.quick && bars >= startBars + kQuickBars &&
        (bars >= startBars + kQuickMaxBars || Time_Milliseconds() > deadline)) {
      break;
    }
    BarPath path{};
    BarPathEntry chosen;
    if (bars >= 1) {
      if (context.pulseBar > 0) {
        context.anchorLine = bars > kAnchorBars ? bars - kAnchorBars : 0;
        context.anchorFrame = FrameOf(track->barTimes[context.anchorLine]);
      }
      context.bestScore = -1.0f;
      SearchBarPath(context, from, expected, 0, bars, 0, path, recent);
      chosen = context.bestPath[0];
    } else {
      float best = -1.0f;
      int64_t bestStart = from;
      const int32_t slowest = BarFramesAtTempo(context, 50);
      for (int32_t j = 0; from - j > from - slowest; ++j) {
        context.bestScore = -1.0f;
        SearchBarPath(context, from - j, expected, j, 0, 0, path, {});
        if (context.bestScore > best) {
          best = context.bestScore;
          bestStart = from - j;
          chosen = context.bestPath[0];
        }
      }
      context.scoreStart = FrameTime(context, bestStart);
    }
    if (recent.size() == 4) recent.erase(recent.begin());
    recent.push_back(chosen);
    const float previous = bars == 0 ? context.scoreStart : track->barTimes[bars - 1];
    if (!(chosen.time > previous) || SetBarLineTime(bars, chosen.time) == 0) break;
    expected = FramesOf(context, track->barTimes[bars] - previous);
    from = FrameOf(track->barTimes[bars]);
    ReportProgress(track->barTimes[bars]);
  }

  if (firstBar == 2 && (flags & kRhythmFlagKeepScoreStart) == 0 && track->barCount >= 2) {
    RefineScoreStart(context, *track);
  }
  track->timeSigNumerator = static_cast<uint16_t>(context.metre.GetNumerator());
  track->timeSigDenominator = static_cast<uint16_t>(context.metre.GetDenominator());
  track->gridOrigin = context.scoreStart;
  if (sort) TLSortTrackNotes(0, -1, 1, 0, 0, 0);
  return 1;
}

void FillBar(uint32_t bar, CMetreTree& tree) { GetScoreBuilder()->FillBar(bar, tree.TimeSignature(), tree); }
