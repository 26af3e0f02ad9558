// Splitting notes at pitch steps and re-attacks, rating masked notes, and the clean-up passes over
// a track that run them (`TLPurifyTrackNotes`, `TLPurifyAudio`).
#include "analysis/notes/note_purification.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_onset_alignment.h"
#include "analysis/notes/note_release.h"
#include "analysis/notes/note_restrike.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_cleanup.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

std::atomic<bool> g_TLPurifyExtraPass{true};
namespace {

constexpr double kStableStep = 277.07446;  // consecutive frames within 1/16 semitone
constexpr double kRiseStep = 1.2589254;    // 2 dB
constexpr double kRising = 1.1220185;      // 1 dB
constexpr uint8_t kTrackOptionNoRating = 0x10;
constexpr uint8_t kNoteRated = 0x01;
// Units of the progress text.
constexpr int kProgressTextUnits = 256;

double Period() { return g_TLTracks[g_TLCurrentTrack].framePeriod; }

int32_t FramesOf(double seconds) { return FramesNearestAtLeastOne(seconds, Period()); }

float LevelFrom(const TLNoteAnalysis* a, int32_t frame, int32_t firstHarmonic) {
  return TLSumHarmonicLevels(a, frame, 0, firstHarmonic, 0, nullptr);
}

double Pitch(double hz) { return FrequencyToPitchLog2(hz, 440.0); }

// A note's fundamental and level by frame, read once: the pitch-step search reads every frame many
// times over, and the level of a frame sums all of its harmonics.
struct FrameCurves {
  int32_t first = 0;
  std::vector<float> fundamental;
  std::vector<float> level;

  explicit FrameCurves(const TLNoteAnalysis* a) : first(a->firstFrame) {
    const int32_t count = std::max(0, a->endFrame - a->firstFrame);
    fundamental.resize(static_cast<size_t>(count));
    level.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      fundamental[static_cast<size_t>(i)] = NoteFrequencyInside(a, first + i);
      level[static_cast<size_t>(i)] = NoteLevelAt(a, first + i);
    }
  }
  float FundamentalAt(int32_t frame) const { return fundamental[static_cast<size_t>(frame - first)]; }
  float LevelAt(int32_t frame) const { return level[static_cast<size_t>(frame - first)]; }
};

// The pitch of a window of steady frames (inside the note): false when its longest steady run is
// under `minRun` frames or it has no level.
bool WindowPitch(const FrameCurves& curves, int32_t from, int32_t size, int32_t minRun, double* pitch) {
  int32_t run = 1;
  int32_t longest = 1;
  double weighted = 0.0;
  double levels = 0.0;
  for (int32_t frame = from; frame < from + size; ++frame) {
    const double f = curves.FundamentalAt(frame);
    if (frame > from) {
      const double previous = curves.FundamentalAt(frame - 1);
      run = std::fabs(f - previous) < previous / kStableStep ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    const double level = curves.LevelAt(frame);
    weighted += level * f;
    levels += level;
  }
  if (longest < minRun || levels == 0.0 || weighted <= 0.0) return false;
  *pitch = Pitch(weighted / levels);
  return true;
}

TLNote& NoteAt(int32_t index) { return g_TLTracks[g_TLCurrentTrack].lists[0].notes[index]; }

bool SplitAt(int32_t index, int32_t frame) {
  const double seconds = NoteAt(index).start + frame * Period();
  return TLSplitNote(2, index, 0, g_TLCurrentTrack, seconds);
}

// Splits the note at the first pitch step found; true when split.
bool SplitAtPitchStep(int32_t index, const TLAnalysisSettings& settings) {
  const TLNoteAnalysis* a = NoteAt(index).parts[0].analysis;
  const int32_t first = a->firstFrame;
  const int32_t end = a->endFrame;
  const int32_t minRun = FramesOf(0.035);
  const FrameCurves curves(a);
  for (int32_t y = first; y < end; ++y) {
    const float fy = curves.FundamentalAt(y);
    const int32_t g0 = TLMinDurationFrames(settings, 1, fy);
    const int32_t h = std::max(g0, std::min(FramesOf(0.25), static_cast<int32_t>((end - y) / 3.0 + 0.5001)));
    const int32_t sizes[2] = {g0, h > g0 ? h : 0};
    for (int32_t g : sizes) {
      if (g <= 0 || end - y < 2 * g) break;
      double p1 = 0.0;
      if (!WindowPitch(curves, y, g, minRun, &p1)) continue;
      const double w = std::clamp((fy - 65.0) / 50.0, 0.0, 1.0);
      const double threshold = 0.95 * (1.0 - w) + 0.8 * w;
      const int32_t k = std::min(static_cast<int32_t>(std::min(y - first + g, end - y) / 3.0 + 0.5001),
                                 std::min(FramesOf(0.2 * (1.0 - w) + 0.15 * w), end - y - 2 * g));
      float bestStep = 0.0f;
      double bestDifference = 0.0;
      int32_t splitFrame = -1;
      for (int32_t n = y + g; n < y + g + k; ++n) {
        double p2 = 0.0;
        if (!WindowPitch(curves, n, g, minRun, &p2) || std::fabs(p2 - p1) <= threshold) continue;
        const float step = curves.LevelAt(n) - curves.LevelAt(n - 1);
        if (step > bestStep) {
          bestStep = step;
          splitFrame = n;
          bestDifference = std::fabs(p2 - p1);
        }
      }
      // The split goes where the pitch has stepped. A window starting a little before the step
      // already leans to the new pitch, its level weighting the new note's attack, so the largest
      // level step among those windows may lie in the old note's release, before the next note
      // starts: the split then moves on to the first frame that no longer sounds the old pitch.
      if (bestDifference > threshold) {
        const int32_t last = std::min(end - 1, splitFrame + g);
        for (int32_t frame = splitFrame; frame <= last; ++frame) {
          if (std::fabs(Pitch(curves.FundamentalAt(frame)) - p1) > threshold) {
            splitFrame = frame;
            break;
          }
        }
        if (SplitAt(index, splitFrame)) return true;
      }
    }
  }
  return false;
}

struct Regions {
  double r[4] = {0, 0, 0, 0};
  double first[4] = {0, 0, 0, 0};  // harmonic 1, all components
  double loudestHarmonic = 0.0;
  double all = 0.0;
};

// The strength (dB) of a re-attack at x over windows of f frames, or a negative
// value when the frame does not pass the tests.
double AttackStrength(const TLNoteAnalysis* a, int32_t x, int32_t f, int32_t pass) {
  const int32_t half = f / 2;
  const int32_t h0 = pass == 0 ? 0 : 3;
  Regions g;
  std::vector<double> perHarmonic(kTLMaxHarmonics, 0.0);
  for (int32_t frame = x - f; frame < x + f; ++frame) {
    const int32_t region = (frame - (x - f)) / half;
    g.r[region] += LevelFrom(a, frame, h0);
    if (pass == 0) {
      g.first[region] += TLGetHarmonicLevel(a, 0, frame, -1);
      for (int32_t h = 0; h < a->harmonicCount; ++h) perHarmonic[h] += TLGetHarmonicLevel(a, h, frame, 0);
    } else {
      g.all += NoteLevelAt(a, frame);
    }
  }
  for (int32_t i = 0; i < 4; ++i) {
    g.r[i] /= half;
    g.first[i] /= half;
  }
  for (double sum : perHarmonic) g.loudestHarmonic = std::max(g.loudestHarmonic, sum / (2.0 * f));
  g.all /= f;
  if (pass == 0) {
    const double firstTotal = g.first[0] + g.first[1] + g.first[2] + g.first[3];
    if (!(g.loudestHarmonic * DbToGain(-10) > firstTotal) &&
        g.first[0] + g.first[1] + 64 > g.first[2] + g.first[3]) {
      return -1.0;
    }
  }
  const double* r = g.r;
  if (r[0] + r[1] + 64 > r[2] + r[3]) return -1.0;
  if (r[1] > r[0] + 64 && r[1] > r[0] * kRising) return -1.0;
  if (r[3] > r[2] + 64 && r[3] > r[2] * kRising) return -1.0;
  const double before = TLAmplitudeToDb(static_cast<float>(r[0] + r[1]));
  const double after = TLAmplitudeToDb(static_cast<float>(r[2] + r[3]));
  if (pass == 1) {
    const double all = TLAmplitudeToDb(static_cast<float>(g.all)) - 50.0;
    if (all > before && all > after) return -1.0;
  }
  return after - before;
}

// Splits the note at each re-attack stronger than the threshold of its window
// size.
void SplitAtReattacks(int32_t index, const TLAnalysisSettings& settings) {
  int32_t sizes[5];
  const double seconds[5] = {0.6, 0.3, 0.15, 0.075, 0.05};
  for (int32_t i = 0; i < 5; ++i) sizes[i] = FramesOf(seconds[i]) + (FramesOf(seconds[i]) & 1);
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t count = pass == 0 ? 5 : 3;
    const double threshold = pass == 0 ? 7.0 : 14.0;
    const int32_t h0 = pass == 0 ? 0 : 3;
    for (int32_t s = 0; s < count; ++s) {
      const int32_t f = sizes[s];
      const TLNoteAnalysis* a = NoteAt(index).parts[0].analysis;
      if (a == nullptr) return;
      const int32_t first = a->firstFrame;
      const int32_t end = a->endFrame;
      if (end - first < 2 * f || f < TLMinDurationFrames(settings, 1, NoteFrequencyInside(a, first)))
        continue;
      double strongest = 0.0;
      int32_t at = -1;
      float previous = LevelFrom(a, first + f - 1, h0);
      for (int32_t x = first + f; x < end - f; ++x) {
        const float level = LevelFrom(a, x, h0);
        if (level > previous + 64 && level > previous * kRiseStep) {
          const double strength = AttackStrength(a, x, f, pass);
          if (strength > strongest) {
            strongest = strength;
            at = x;
          }
        }
        previous = level;
      }
      if (at >= 0 && strongest > threshold && SplitAt(index, at)) --s;  // the same size again
    }
  }
}

// Sum of component 0 of harmonics 1..16 of the note at track frames [from, to).
double NoteLevelOver(const TLNote& note, int32_t noteFirst, int32_t from, int32_t to) {
  const TLNoteAnalysis* a = note.parts[0].analysis;
  double sum = 0.0;
  for (int32_t frame = from; frame < to; ++frame) {
    sum += TLSumHarmonicLevels(a, frame - noteFirst + a->firstFrame, 0, 0, 16, nullptr);
  }
  return sum;
}

bool HasAnalysis(const TLNote& note) { return note.partCount > 0 && note.parts[0].analysis != nullptr; }

// Resolves the track (-1: current); true when it and its note `index` exist and the note has an
// analysis.
bool ResolveAnalysedNote(int32_t* track, int32_t index) {
  if (*track < 0) *track = g_TLCurrentTrack;
  if (*track < 0 || static_cast<uint32_t>(*track) >= g_TLTrackCount) return false;
  const TLNoteList& list = g_TLTracks[*track].lists[0];
  return index >= 0 && static_cast<uint32_t>(index) < list.count && HasAnalysis(list.notes[index]);
}

// Whether `upper` is the strong octave or twelfth of `low`, a note with a weak fundamental, found
// as a note of its own (below).
bool IsWeakRootsPartialOver(int32_t track, const TLNote& upper, const TLNote& low);

}  // namespace

void TLSplitNotesAtChanges() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount || Period() <= 0.0)
    return;
  const TLAnalysisSettings settings = TLReadAnalysisSettings();
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  for (int32_t index = 0; static_cast<uint32_t>(index) < g_TLTracks[g_TLCurrentTrack].lists[0].count;
       ++index) {
    const TLNote& note = NoteAt(index);
    if (!HasAnalysis(note) || IsPercussive(note.parts[0].analysis)) continue;
    SplitAtPitchStep(index, settings);
    SplitAtReattacks(index, settings);
  }
  TLSortTrackNotes(0, g_TLCurrentTrack, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
}

float TLNoteMaskingDepth(int32_t track, int32_t index) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0.0f;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  if (index < 0 || static_cast<uint32_t>(index) >= list.count || !HasAnalysis(list.notes[index])) return 0.0f;
  const TLNote& note = list.notes[index];
  int32_t s = 0;
  int32_t e = 0;
  TLGetNotePartFrames(&note, 0, &s, &e, 0, track);
  const int32_t n = e - s;
  const double own = NoteLevelOver(note, s, s, e);
  const double period = g_TLTracks[track].framePeriod;
  const int32_t span = period > 0.0 ? FramesNearestAtLeastOne(0.2, period) : 1;
  const int32_t extra = std::max(0, span - n);
  const int32_t windowFirst = std::max(0, s - extra / 2);
  const int32_t windowEnd = e + extra / 2;
  double loudest = 0.0;
  auto visit = [&](const TLNote& other) {
    if (!HasAnalysis(other)) return;
    int32_t os = 0;
    int32_t oe = 0;
    TLGetNotePartFrames(&other, 0, &os, &oe, 0, track);
    const int32_t from = std::max(os, windowFirst);
    const int32_t to = std::min(oe, windowEnd);
    if (from >= to) return;
    const double level = NoteLevelOver(other, os, from, to);
    // The strong octave or twelfth of a note with a weak fundamental, found as a note, is that
    // note's partial and masks no more than its other partials do.
    if (level > loudest && !IsWeakRootsPartialOver(track, other, note)) loudest = level;
  };
  for (int32_t k = index - 1; k >= 0 && list.notes[k].start >= note.start - 30.0f; --k) visit(list.notes[k]);
  for (uint32_t k = static_cast<uint32_t>(index) + 1; k < list.count && list.notes[k].start <= note.end;
       ++k) {
    visit(list.notes[k]);
  }
  if (own >= loudest) return 0.0f;
  const double depth =
      (TLAmplitudeToDb(static_cast<float>(loudest)) - TLAmplitudeToDb(static_cast<float>(own))) / 30.0;
  return static_cast<float>(std::clamp(depth, 0.0, 1.0));
}

bool TLNoteIsDrumHit(int32_t track, int32_t index) {
  if (!ResolveAnalysedNote(&track, index)) return false;
  const TLNoteAnalysis* a = g_TLTracks[track].lists[0].notes[index].parts[0].analysis;
  const double period = g_TLTracks[track].framePeriod;
  const int32_t count = a->endFrame - a->firstFrame;
  if (!(period > 0.0) || count <= 0) return false;
  auto levelDb = [&](int32_t i) { return TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame + i)); };
  int32_t peakAt = 0;
  float peak = levelDb(0);
  for (int32_t i = 1; i < std::min(count, FramesNearestAtLeastOne(0.035, period)); ++i) {
    if (levelDb(i) > peak) {
      peak = levelDb(i);
      peakAt = i;
    }
  }
  const int32_t early = peakAt + FramesNearestAtLeastOne(0.035, period);
  const int32_t last = std::min(peakAt + FramesNearestAtLeastOne(0.1, period), count - 1);
  if (last - peakAt < FramesNearestAtLeastOne(0.06, period) || early > last) return false;
  for (int32_t i = early; i <= last; ++i) {
    if (levelDb(i) > peak - 3.0f) return false;
  }
  return levelDb(last) <= peak - 120.0f * static_cast<float>((last - peakAt) * period);
}

namespace {

// How much earlier than the note it lies under a ghost root may start: its onset is found from the
// same attack, a frame or two apart.
constexpr float kGhostRootLead = 0.03f;

bool CanHoldPartials(const TLNote& held) {
  return HasAnalysis(held) && !NoteIsPercussive(&held) && held.parts[0].frequency > 0.0f;
}

// A note under another at 2/5 of its level or less (8 dB): quiet enough to be read from the other's
// harmonics, were it an octave or a twelfth under it.
bool IsGhostRootLevel(int32_t level, int32_t playedLevel) {
  return 5 * static_cast<int64_t>(level) <= 2 * static_cast<int64_t>(playedLevel);
}

// Whether a note struck with `held` at its harmonic 2 or 3 is quiet enough for its partial: a
// reed's twelfth may sound three times as loud as the rest of its note, but an octave over a
// note that quiet is played, the note under it being its ghost root (odd partials outsound their
// note; even ones seldom do).
bool QuietEnoughForAPartial(double harmonic, int32_t level, int32_t heldLevel) {
  if (harmonic == 2.0) return !IsGhostRootLevel(heldLevel, level);
  return level <= 3 * static_cast<int64_t>(heldLevel);
}

// The mean level (16-bit scale) at the note's frequency over frames [first, end) of the track,
// summed over the partials of every note of the track that sound there (harmonics 1 to 16, within
// 0.3 semitone) and started by 0.05 s after the note.
double PartialLevelOver(int32_t track, const TLNote& note, int32_t first, int32_t end) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  if (first >= end) return 0.0;
  double sum = 0.0;
  for (uint32_t k = 0; k < list.count && list.notes[k].start <= note.start + 0.05f; ++k) {
    const TLNote& other = list.notes[k];
    if (!CanHoldPartials(other)) continue;
    const double harmonic = TLHarmonicNumberOf(note, other);
    if (harmonic < 1.0 || harmonic > 16.0) continue;
    int32_t s = 0;
    int32_t e = 0;
    TLGetNotePartFrames(&other, 0, &s, &e, 0, track);
    const TLNoteAnalysis* a = other.parts[0].analysis;
    for (int32_t frame = std::max(first, s); frame < std::min(end, e); ++frame)
      sum += TLGetHarmonicLevel(a, static_cast<int32_t>(harmonic) - 1, frame - s + a->firstFrame, -1);
  }
  return sum / (end - first);
}

// A note found an octave or a twelfth under another from that note's harmonics alone (a ghost root)
// holds no more than leakage at its own harmonics that are not the other's (for an octave its odd
// ones 1, 3, 5, 7; for a twelfth 1, 2, 4, 5, 7): the other note's partials lie on its even or
// every third harmonic only. A low note played with a weak fundamental (a church organ's or a
// bassoon's, whose second partial outsounds the first) carries its third and fifth partials between
// the upper note's: over the frames they share, their mean level reaches a sixteenth (24 dB) of the
// upper note's level or more, while a ghost root's lies 26 dB or more under it.
constexpr int64_t kOwnPartialsShare = 16;
constexpr int32_t kOwnPartialsOfOctave[] = {1, 3, 5, 7};
constexpr int32_t kOwnPartialsOfTwelfth[] = {1, 2, 4, 5, 7};

// Whether `low`, `harmonic` (2 or 3) times under `upper`, carries partials of its own (see above).
bool CarriesItsOwnPartials(int32_t track, const TLNote& low, const TLNote& upper, double harmonic) {
  int32_t lowStart = 0;
  int32_t lowEnd = 0;
  int32_t upperStart = 0;
  int32_t upperEnd = 0;
  TLGetNotePartFrames(&low, 0, &lowStart, &lowEnd, 0, track);
  TLGetNotePartFrames(&upper, 0, &upperStart, &upperEnd, 0, track);
  const int32_t first = std::max(lowStart, upperStart);
  const int32_t end = std::min(lowEnd, upperEnd);
  if (first >= end) return false;
  const TLNoteAnalysis* a = low.parts[0].analysis;
  const std::span<const int32_t> own =
      harmonic == 2.0 ? std::span<const int32_t>(kOwnPartialsOfOctave) : kOwnPartialsOfTwelfth;
  double sum = 0.0;
  for (int32_t frame = first; frame < end; ++frame) {
    for (int32_t h : own) sum += TLGetHarmonicLevel(a, h - 1, frame - lowStart + a->firstFrame, -1);
  }
  return kOwnPartialsShare * sum >= static_cast<double>(upper.parts[0].level) * (end - first);
}

// How far (dB) the level at the note's frequency (`PartialLevelOver`) rises from the 0.05 s before
// its onset to the 0.05 s from it (with `windowsAfter` 2, to the louder of that and the next 0.05 s):
// a played note brings its own attack, while a partial of a held note that the analysis takes for a
// note of its own (when the held note's partials shift between the notes sharing them) brings none.
double RiseAtOnsetDb(int32_t track, const TLNote& note, int32_t windowsAfter) {
  int32_t onset = 0;
  int32_t noteEnd = 0;
  TLGetNotePartFrames(&note, 0, &onset, &noteEnd, 0, track);
  const int32_t span = FramesNearestAtLeastOne(0.05, g_TLTracks[track].framePeriod);
  const int32_t first = std::max(0, onset - span);
  if (first >= onset || onset >= std::min(onset + span, noteEnd)) return 0.0;
  const double before = PartialLevelOver(track, note, first, onset);
  double from = 0.0;
  for (int32_t w = 0; w < windowsAfter && onset + w * span < noteEnd; ++w)
    from = std::max(
        from, PartialLevelOver(track, note, onset + w * span, std::min(onset + (w + 1) * span, noteEnd)));
  // One step of the 16-bit level scale keeps a silent window finite.
  return TLAmplitudeToDb(static_cast<float>(from + 1.0)) - TLAmplitudeToDb(static_cast<float>(before + 1.0));
}

// A note found on a held note's partial rises less than this at its onset: a note played there
// half as loud as the partial raises the level by 3.5 dB, one as loud by 6 dB.
constexpr double kPartialOnsetRiseDb = 3.0;
// A held organ's or choir's partial swells as its ranks or voices beat against each other, by up
// to 8 dB within the 0.05 s the rise is measured over, and the analysis then takes it for a note of
// its own; a note played there half again as loud as the partial raises the level by 8 dB.
constexpr double kSwellingPartialRiseDb = 8.0;

// A struck string's partial decays from its attack on, while an organ's holds or swells as its ranks
// beat. Its level is read over four windows of 0.05 s that end 0.1 s before the onset found of the
// note over it: that note's attack reaches the held note's analysis up to 0.1 s sooner.
constexpr double kDecayWindowSeconds = 0.05;
constexpr int32_t kDecayWindows = 4;
constexpr int32_t kDecayLeadWindows = 2;
// Falling at least this much across those windows (20 dB a second, a struck low string's upper
// partials or a partial let go with a note of its pitch), and rising no more than the beating of a
// piano's unison strings from one window to the next.
constexpr double kDecayFallDb = 3.0;
constexpr double kDecayStepToleranceDb = 1.0;

// Whether the level at `upper`'s frequency (`PartialLevelOver`) decays over the frames before it,
// `held` sounding through all of them: a note found there that rises over the partial brings an
// attack of its own, while a swelling partial has been holding or rising before it.
bool PartialDecaysBefore(int32_t track, const TLNote& upper, const TLNote& held) {
  int32_t onset = 0;
  int32_t end = 0;
  TLGetNotePartFrames(&upper, 0, &onset, &end, 0, track);
  int32_t heldStart = 0;
  int32_t heldEnd = 0;
  TLGetNotePartFrames(&held, 0, &heldStart, &heldEnd, 0, track);
  const int32_t span = FramesNearestAtLeastOne(kDecayWindowSeconds, g_TLTracks[track].framePeriod);
  const int32_t first = onset - (kDecayLeadWindows + kDecayWindows) * span;
  if (first < heldStart || first < 0) return false;
  double firstDb = 0.0;
  double previousDb = 0.0;
  for (int32_t w = 0; w < kDecayWindows; ++w) {
    const int32_t from = first + w * span;
    const double db =
        TLAmplitudeToDb(static_cast<float>(PartialLevelOver(track, upper, from, from + span) + 1.0));
    if (w == 0) firstDb = db;
    if (w > 0 && db > previousDb + kDecayStepToleranceDb) return false;
    previousDb = db;
  }
  return previousDb <= firstDb - kDecayFallDb;
}

// How much earlier than a struck note its high partial's onset may be found: a partial two
// octaves up or higher resolves in fewer frames than the fundamental, so the analysis finds it up
// to a few frames sooner (a marimba's or a guitar's, 0.01 to 0.05 s).
constexpr float kStruckPartialLead = 0.05f;
// How far from a struck note's end its high partial may end: it dies with the note, but the
// analysis loses the quieter track a frame or ten apart from the note's (up to 0.12 s).
constexpr float kStruckPartialEndSlack = 0.12f;

// How long after its attack a struck note's high partial may die away while the note rings on: a
// bar's or a string's upper partials decay much sooner than its fundamental (a vibraphone's double
// octave within 0.1 to 0.3 s), while a note played two octaves up is seldom that short and quiet.
constexpr float kStruckPartialDecay = 0.3f;

// Whether `upper`, harmonic 4 to 8 of `held`, is a partial of its attack: found with it (from
// `kStruckPartialLead` before it to 0.1 s after), at most half as loud (6 dB), and either let go
// with it or dying away within `kStruckPartialDecay` before the note ends: a struck bar's or
// string's high partial, 6 to 14 dB under its note. A note two octaves or more over another that
// is struck with it is seldom that much quieter: a piano's melody note struck on its chord's double
// octave, found short as its level falls under the chord's, is 3 to 5 dB under the chord's note.
bool IsStruckHighPartial(double harmonic, float after, const TLNote& upper, const TLNote& held) {
  if (harmonic < 4.0 || after < -kStruckPartialLead || after >= 0.1f ||
      2 * static_cast<int64_t>(upper.parts[0].level) > held.parts[0].level) {
    return false;
  }
  return std::fabs(upper.end - held.end) <= kStruckPartialEndSlack ||
         (upper.end - upper.start < kStruckPartialDecay && upper.end <= held.end + kStruckPartialEndSlack);
}

// How much earlier than a note its twelfth, sounding as its partial from its attack, may be found:
// a frame or two (0.01 to 0.025 s), when the partial outsounds the note (a reed's) and so resolves
// sooner. An octave as loud found sooner is rather played over it (a melody doubling the bass), and a
// quieter twelfth found sooner is a voice of a chord struck a moment apart.
constexpr float kLowPartialLead = 0.025f;
// How much later than its octave a low note with a weak fundamental may be found: its pitch
// resolves from its upper partials, up to 0.1 s after its louder second partial is found as a note.
constexpr float kWeakRootLag = 0.1f;
// How far from the note's end its octave or twelfth, sounding with it from its attack, may end:
// the analysis loses the partial's track up to eight frames apart from the note's (0.1 s).
constexpr float kLowPartialEndSlack = 0.1f;

// Whether `upper`, the octave of `held`, is its partial dying away before it: found with its
// attack (from `kStruckPartialLead` before it to 0.1 s after), at most half as loud (6 dB), and
// gone by the note's end (within 0.1 s after it). A low string's or a low piano note's second
// partial fades well before its note, and the analysis finds it a frame or five sooner; an octave
// played with a note is seldom that much quieter.
bool IsFadingOctavePartial(double harmonic, float after, const TLNote& upper, const TLNote& held) {
  return harmonic == 2.0 && after >= -kStruckPartialLead && after < 0.1f &&
         2 * static_cast<int64_t>(upper.parts[0].level) <= held.parts[0].level &&
         upper.end <= held.end + kLowPartialEndSlack;
}

// The window at each end of a note whose levels tell whether it dies away: the loudest frame of
// its first 0.1 s against the mean of its last 0.1 s.
constexpr double kFallWindowSeconds = 0.1;

// How far (dB) the note's level falls from the loudest frame of its first `kFallWindowSeconds` to
// the mean of its last; 0 for a note too short to tell.
double LevelFallDb(int32_t track, const TLNote& note) {
  const TLNoteAnalysis* a = note.parts[0].analysis;
  const int32_t span = FramesNearestAtLeastOne(kFallWindowSeconds, g_TLTracks[track].framePeriod);
  if (a->endFrame - a->firstFrame < 2 * span) return 0.0;
  const double loudest = NoteLoudestLevel(a, a->firstFrame, span);
  double last = 0.0;
  for (int32_t frame = a->endFrame - span; frame < a->endFrame; ++frame) last += NoteLevelAt(a, frame);
  // One step of the 16-bit level scale keeps a silent window finite.
  return TLAmplitudeToDb(static_cast<float>(loudest + 1.0)) -
         TLAmplitudeToDb(static_cast<float>(last / span + 1.0));
}

// A struck string's partials at its octave or twelfth mostly carry well under its level (a piano's
// second and third partials are weaker than its first over most of its range), while a chord's
// voice doubling another at the octave or the twelfth, struck with it, is about as loud and dies
// away as struck: its level falls by `kStruckFallDb` or more from its attack to its end. A reed's
// twelfth or an organ pipe's octave may sound as loud as its note but holds its level to the end,
// and a low string's octave partial as loud as its note (its first partial being weak) dies away
// slower than a note of that pitch struck on its own string. It lasts `kStruckPairSeconds` for its
// fall to be read (a partial found as a note for a moment is shorter).
constexpr float kStruckPairSeconds = 0.25f;
constexpr double kStruckFallDb = 4.5;
constexpr double kStruckVoiceUnderDb = 3.0;

// Whether `upper`, the octave or the twelfth of `held` and struck with it, is a voice of its own:
// lasting, within `kStruckVoiceUnderDb` of its level and dying away as struck.
bool IsStruckVoiceOver(int32_t track, const TLNote& upper, const TLNote& held) {
  if (upper.end - upper.start < kStruckPairSeconds ||
      TLAmplitudeToDb(static_cast<float>(upper.parts[0].level)) <
          TLAmplitudeToDb(static_cast<float>(held.parts[0].level)) - kStruckVoiceUnderDb)
    return false;
  return LevelFallDb(track, upper) >= kStruckFallDb;
}

// Whether `upper`, the octave or the twelfth of `held` and at ghost-root level over it (8 dB or more
// louder), is the partial of a low note with a weak fundamental: `held` carries partials of its own
// (`CarriesItsOwnPartials`), and `upper` is found with it (its octave up to `kWeakRootLag` sooner, its
// twelfth up to `kLowPartialLead` sooner) and let go with it (within 0.05 s), holding its level as
// an organ pipe's or a reed's partial does; a struck voice of its own dies away
// (`IsStruckVoiceOver`).
bool IsWeakRootsPartial(int32_t track, double harmonic, float after, const TLNote& upper,
                        const TLNote& held) {
  const float lead = harmonic == 2.0 ? kWeakRootLag : kLowPartialLead;
  return IsGhostRootLevel(held.parts[0].level, upper.parts[0].level) && after >= -lead &&
         std::fabs(upper.end - held.end) <= 0.05f && CarriesItsOwnPartials(track, held, upper, harmonic) &&
         !IsStruckVoiceOver(track, upper, held);
}

bool IsWeakRootsPartialOver(int32_t track, const TLNote& upper, const TLNote& low) {
  if (!CanHoldPartials(low) || !HasAnalysis(upper)) return false;
  const double harmonic = TLHarmonicNumberOf(upper, low);
  const float after = upper.start - low.start;
  return (harmonic == 2.0 || harmonic == 3.0) && after < 0.1f &&
         IsWeakRootsPartial(track, harmonic, after, upper, low);
}

// Whether `upper`, the octave or the twelfth of `held`, sounds with it from its attack as its
// partial (`after`: s from the attack to `upper`, under 0.1): found with it and let go with it
// (within 0.05 s), quiet enough for a partial; or, not over twice as loud (6 dB), found a moment
// sooner or let go a moment apart. A note played over it much louder than it need not end with it,
// and a struck voice of its own as loud as it is no partial (`IsStruckVoiceOver`).
bool IsLowPartialOfAttack(int32_t track, double harmonic, float after, const TLNote& upper,
                          const TLNote& held) {
  const int32_t level = upper.parts[0].level;
  const int32_t heldLevel = held.parts[0].level;
  const float endGap = std::fabs(upper.end - held.end);
  if (harmonic > 3.0 || endGap > kLowPartialEndSlack) return false;
  if (IsWeakRootsPartial(track, harmonic, after, upper, held)) return true;
  // A quiet note under it is rather a sub-octave heard under a played note.
  if (!QuietEnoughForAPartial(harmonic, level, heldLevel)) return false;
  if (after >= 0.0f && IsStruckVoiceOver(track, upper, held)) return false;
  if (after >= 0.0f && endGap <= 0.05f) return true;
  if (level > 2 * static_cast<int64_t>(heldLevel)) return false;
  return after >= 0.0f || (harmonic == 3.0 && after >= -kLowPartialLead && level >= heldLevel);
}

// How soon after a note's end a note of its pitch starts where the note is struck again: the
// split at a second attack and the trim of its quiet end leave the pieces up to 0.08 s apart.
constexpr float kStruckAgainGap = 0.08f;

// Whether a note of the same pitch (within half a semitone) starts within `kStruckAgainGap` of
// the note's end.
bool StruckAgainAtItsEnd(int32_t track, const TLNote& note) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t k = 0; k < list.count && list.notes[k].start <= note.end + kStruckAgainGap; ++k) {
    const TLNote& next = list.notes[k];
    if (next.start >= note.end - kStruckAgainGap && std::fabs(NoteSemitonesAbove(next, note)) <= 0.5)
      return true;
  }
  return false;
}

// Whether a note of the same pitch (within half a semitone) that started before the note ends
// within `kStruckAgainGap` before its start: the level before its onset is that note's own, so a
// small rise there tells nothing of a partial.
bool StruckAgainAtItsStart(int32_t track, const TLNote& note) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t k = 0; k < list.count && list.notes[k].start < note.start; ++k) {
    const TLNote& before = list.notes[k];
    if (before.end >= note.start - kStruckAgainGap && before.end <= note.start + kStruckAgainGap &&
        std::fabs(NoteSemitonesAbove(before, note)) <= 0.5)
      return true;
  }
  return false;
}

// How long after a note's end its partial found in its tail may ring on: a struck or plucked
// note's upper partials, found as notes of their own once the fundamental has faded under them,
// are let go up to half a second after it.
constexpr float kTailPartialOutlast = 0.5f;

// Whether `upper`, a harmonic of `held` found 0.1 s or more into it, is so quiet beside it (at a
// sixth of its level or less, 15.6 dB) that it is only its partial, let go within
// `kTailPartialOutlast` after it: a note played over a held one is seldom that much quieter.
bool IsPartialInTail(const TLNote& upper, const TLNote& held) {
  return upper.start < held.end && 6 * static_cast<int64_t>(upper.parts[0].level) <= held.parts[0].level &&
         upper.end <= held.end + kTailPartialOutlast;
}

// `upper`, a harmonic (2 to 8) of `held`, sounds only as a partial of it: heard for a moment
// inside it, struck and let go with it, or found on it later without an attack of its own (or
// with no more than a beating partial's swell) while at most half again as loud (a higher note
// played over a held one brings its attack, and a melody on a held chord's partial is mostly
// louder still).
bool IsPartialOf(int32_t track, const TLNote& upper, const TLNote& held) {
  const double harmonic = TLHarmonicNumberOf(upper, held);
  if (harmonic < 2.0 || harmonic > 8.0) return false;
  const float after = upper.start - held.start;
  if (IsStruckHighPartial(harmonic, after, upper, held) ||
      IsFadingOctavePartial(harmonic, after, upper, held))
    return true;
  const bool endsWithIt = std::fabs(upper.end - held.end) <= 0.05f;
  const int32_t level = upper.parts[0].level;
  const int32_t heldLevel = held.parts[0].level;
  if (after >= 0.1f) {
    if (IsPartialInTail(upper, held)) return true;
    if (upper.end > held.end + 0.05f) return false;
    // Heard for a moment, or swelling until the held note ends well under it. A note split where
    // it is struck again ends there, not with the held note (a melody note repeated on a chord's
    // partial, the chord struck again with the repeat).
    if (upper.end - upper.start < 0.1f
            ? heldLevel > level
            : endsWithIt && 2 * level <= heldLevel && !StruckAgainAtItsEnd(track, upper))
      return true;
    if (2 * static_cast<int64_t>(level) > 3 * static_cast<int64_t>(heldLevel)) return false;
    // A partial decaying before it, as a struck string's does, does not swell: a note found rising
    // over it is struck there. The analysis, following the partial's pitch, may find that note up to
    // 0.05 s before its attack.
    if (PartialDecaysBefore(track, upper, held)) return RiseAtOnsetDb(track, upper, 2) < kPartialOnsetRiseDb;
    const double rise = RiseAtOnsetDb(track, upper, 1);
    return rise < kPartialOnsetRiseDb ||
           (rise < kSwellingPartialRiseDb && !StruckAgainAtItsStart(track, upper));
  }
  return IsLowPartialOfAttack(track, harmonic, after, upper, held);
}

// A note an octave or a twelfth under a note 2.5 times as loud or more (8 dB), found while that
// note sounds: a ghost root, a fundamental read under the played note from its own harmonics (its
// second or third harmonic is the played note), no note of its own. A bass played an octave under a
// melody note is seldom that much quieter, and stays (a choir's bass a few dB under its tenor too);
// so does a reed's fundamental under its louder twelfth, the twelfth being its partial, and an organ
// pipe's or a bassoon's low note with a weak fundamental, carrying partials of its own between the
// louder note's (`CarriesItsOwnPartials`). A note found where a note of its pitch ends is no such
// note: it is that held note read on under the next chord (a choir's bass split where the voices
// over it move), whose odd harmonics the chord's partials fill; shown, its piece started between
// the beats.
bool IsGhostRootOf(int32_t track, const TLNote& note, const TLNote& played) {
  const double harmonic = TLHarmonicNumberOf(played, note);
  if (harmonic != 2.0 && harmonic != 3.0) return false;
  if (note.start < played.start - kGhostRootLead || note.start >= played.end) return false;
  if (!IsGhostRootLevel(note.parts[0].level, played.parts[0].level)) return false;
  if (CarriesItsOwnPartials(track, note, played, harmonic) && !StruckAgainAtItsStart(track, note))
    return false;
  return !IsPartialOf(track, played, note);
}

// Calls `visit` with each note hidden as the strong octave or twelfth of note `k` of the track, a
// shown note with a weak fundamental (`IsWeakRootsPartialOver`): found as a note of its own up to
// `kWeakRootLag` before it or up to 0.1 s after it.
template <typename Visit>
void ForEachWeakRootsPartial(int32_t track, uint32_t k, Visit visit) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const TLNote& note = list.notes[k];
  if (!CanHoldPartials(note) || !NotePassesLevelFilter(&note, track, -1.0f)) return;
  auto consider = [&](const TLNote& partial) {
    if (!NotePassesLevelFilter(&partial, track, -1.0f) && IsWeakRootsPartialOver(track, partial, note))
      visit(partial);
  };
  for (int32_t j = static_cast<int32_t>(k) - 1; j >= 0 && list.notes[j].start >= note.start - kWeakRootLag;
       --j)
    consider(list.notes[j]);
  for (uint32_t j = k + 1; j < list.count && list.notes[j].start < note.start + 0.1f; ++j)
    consider(list.notes[j]);
}

// Moves the start of each shown note of the track with a weak fundamental back to where its
// strong octave or twelfth, hidden as its partial, was found sooner: the note's pitch resolves from
// its upper partials, after its attack. Sorts the notes again when one moved.
void StartWeakRootsAtTheirPartials(int32_t track) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  std::vector<float> starts(list.count, -1.0f);
  for (uint32_t k = 0; k < list.count; ++k) {
    ForEachWeakRootsPartial(track, k, [&](const TLNote& partial) {
      if (partial.start < list.notes[k].start && (starts[k] < 0.0f || partial.start < starts[k]))
        starts[k] = partial.start;
    });
  }
  bool moved = false;
  for (uint32_t k = 0; k < list.count; ++k) {
    if (starts[k] < 0.0f) continue;
    TLMoveNoteStart(static_cast<int32_t>(k), starts[k]);
    moved = true;
  }
  if (moved) TLSortTrackNotes(0, track, 0, 0, 0, 0);
}

// Gives each shown note of the track with a weak fundamental the level of its strong octave or
// twelfth, hidden as its partial: the analysis splits the tone between the two notes, and the note
// sounds as loud as its loudest partial. Read on (a note's weight in the pulse of the music, its
// loudness in the score), the note would count as a quiet one 8 to 20 dB under the tone it is.
void GiveWeakRootsTheirPartialsLevel(int32_t track) {
  const TLNoteList& list = g_TLTracks[track].lists[0];
  std::vector<int32_t> levels(list.count, 0);
  for (uint32_t k = 0; k < list.count; ++k) {
    ForEachWeakRootsPartial(
        track, k, [&](const TLNote& partial) { levels[k] = std::max(levels[k], partial.parts[0].level); });
  }
  for (uint32_t k = 0; k < list.count; ++k) {
    if (levels[k] > list.notes[k].parts[0].level) TLSetNotePartLevel(track, k, levels[k]);
  }
}

}  // namespace

bool TLNoteIsInnerHarmonic(int32_t track, int32_t index) {
  if (!ResolveAnalysedNote(&track, index)) return false;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const TLNote& note = list.notes[index];
  auto soundsThrough = [&](const TLNote& held) {
    if (!CanHoldPartials(held)) return false;
    if (note.parts[0].frequency < held.parts[0].frequency) return IsGhostRootOf(track, note, held);
    return IsPartialOf(track, note, held);
  };
  for (int32_t k = index - 1; k >= 0 && list.notes[k].start >= note.start - 30.0f; --k) {
    if (soundsThrough(list.notes[k])) return true;
  }
  // Notes of the same start (or, for a ghost root, a struck note whose high partial is found sooner
  // or a low note found after its louder octave or twelfth, a moment later) may follow it in the
  // sorted list.
  for (uint32_t k = static_cast<uint32_t>(index) + 1;
       k < list.count && list.notes[k].start <= note.start + std::max(kWeakRootLag, kStruckPartialLead);
       ++k) {
    if (soundsThrough(list.notes[k])) return true;
  }
  return false;
}

float TLRateMaskedNotes(int32_t track, float limitSeconds) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return limitSeconds;
  if ((g_TLTracks[track].flags & kTrackOptionNoRating) != 0) return limitSeconds;
  TLNoteList& list = g_TLTracks[track].lists[0];
  float from = limitSeconds;
  for (uint32_t k = 0; k < list.count; ++k) {
    if ((list.notes[k].flags & kNoteRated) == 0) {
      from = list.notes[k].start;
      break;
    }
  }
  from -= 1.0f;
  for (uint32_t k = 0; k < list.count; ++k) {
    const TLNote& note = list.notes[k];
    if (note.end < from || (limitSeconds > 0.0f && note.end >= limitSeconds)) continue;
    // A drum hit is no note of the music's lines: rated as fully masked, the filter hides it.
    const float depth = TLNoteIsDrumHit(track, static_cast<int32_t>(k)) ||
                                TLNoteIsInnerHarmonic(track, static_cast<int32_t>(k)) ||
                                TLNoteIsRingingOn(track, static_cast<int32_t>(k)) ||
                                TLNoteIsRestrikeGhost(track, static_cast<int32_t>(k))
                            ? 1.0f
                            : TLNoteMaskingDepth(track, static_cast<int32_t>(k));
    TLRateNote(track, k,
               static_cast<uint8_t>(std::clamp(static_cast<int32_t>(depth * 255.0f + 0.5001f), 0, 255)),
               kNoteRated);
    if (k % 16 == 0) g_Hooks.progressSet(static_cast<int32_t>(k * 100 / list.count));
  }
  // Notes 15 dB or more under a louder neighbour are hidden: at 19.5 dB (a threshold of 130) the
  // partials and sub-octaves that the analysis finds beside loud notes reached the score, while
  // the played notes of melody and accompaniment lie well within 15 dB of each other.
  SetNoteLevelThreshold(kTLMaskedNoteThreshold);
  return g_TLNoteLevelThreshold;
}

bool TLPurifyTrackNotes() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return true;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLSplitNotesAtChanges();
  // A repeated note struck again before the first has died away is two notes, whether its level
  // dips between them or only jumps back up: the re-attack windows above miss both when the
  // second attack is quick on a decaying note or slow after a gap.
  TLSplitNotesAtRestrikes();
  TLTrimSilentHarmonics(g_TLCurrentTrack);
  TLCopyFundamentalToDetected(g_TLCurrentTrack);
  // A note ends where it is let go: the release that rings on after it is no part of the note
  // (read as held, every note would run into the next one).
  TLCutNoteReleases();
  TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t k = 0; k < list.count; ++k) TLUpdateNotePartSummary(&list.notes[k], 0, nullptr, nullptr);
  TLRateMaskedNotes(g_TLCurrentTrack, 0.0f);
  // A string that rings on under the next note of its line was let go there; cut after the
  // rating, so that the notes its ringing tail masks stay hidden.
  TLCutNotesAtTakeovers();
  StartWeakRootsAtTheirPartials(g_TLCurrentTrack);
  // A low note of a chord is found after its higher notes (its pitch takes longer to resolve): it
  // starts with them.
  TLAlignLateChordNotes();
  // A slowly speaking track's notes are found while they swell: they move to where their sound
  // began.
  TLMoveSlowTrackNotesToTheirSound();
  for (uint32_t k = 0; k < list.count; ++k) TLUpdateNotePartSummary(&list.notes[k], 0, nullptr, nullptr);
  GiveWeakRootsTheirPartialsLevel(g_TLCurrentTrack);
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}

void TLSetPurifyExtraPass(bool on) { g_TLPurifyExtraPass = on; }

bool TLPurifyAudio() {
  g_Hooks.busyBegin();
  TCHAR text[kProgressTextUnits] = {};
  Msg_Lookup(g_MsgDefaultFile, "MGS_TLPurifyingAudio", text, kProgressTextUnits);
  g_Hooks.progressBegin(text);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLFitCurrentFrameCount();
  if (g_TLPurifyExtraPass.load()) TLSplitNotesAtChanges();
  TLTrimSilentHarmonics(-1);
  TLCopyFundamentalToDetected(-1);
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
    for (uint32_t note = 0; note < list.count; ++note) {
      TLUpdateNotePartSummary(&list.notes[note], 0, nullptr, nullptr);
      TLClearNoteFlagBits(g_TLCurrentTrack, note, 0x01u);
    }
  }
  TLTrimNoteEnds();
  TLRateMaskedNotes(-1, 0.0f);
  g_Hooks.progressEnd();
  g_Hooks.busyEnd();
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}
