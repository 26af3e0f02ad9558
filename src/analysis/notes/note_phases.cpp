// Oscillator start phases of note analyses and the expansion of time-stretched notes.
#include "analysis/notes/note_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/frame/spectra.h"
#include "analysis/notes/note_measures.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

// Rewrites the left and right phase pairs of a note's analysis so that each component runs on
// continuously from a start at its first frame, and stretches analyses to more frames when a note
// is drawn out. Both paths meet in `TLAlignNotePhases`: expansion resamples frequencies and levels
// first, then derives new phases from the resampled frequencies. The re-align flag on an analysis
// is the shared state: `TLAlignFlaggedNotePhases` looks for it and the alignment clears it. The
// detected fundamental is kept beside the working one, with setters that respect its single value
// for percussive analyses.
constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kOnsetWindowSeconds = 0.15;
constexpr double kOnsetLeadSeconds = 0.05;
// Together with the rounding in `TLExpandStretchedNotes` this limit guarantees a factor of at
// least 2, which `ResampleSeries` needs to work in place.
constexpr float kExpandAbove = 1.5f;

// A negative index means the current track, which may itself be unset, so the range is checked
// again after the substitution. Null means there is no such track.
const TLTrack* TrackOf(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track];
}

// One candidate for the start: the phases read at a later frame, already carried back to the first
// frame, with the component's level at the frame they were read from as its weight.
struct MeasuredPhase {
  float left;
  float right;
  float level;
};

// Distance from a to b on the circle as the alignment weighs it: across the wrap only when a
// lies more than half a turn above b.
double PhaseDistance(double a, double b) {
  return a > b + M_PI ? std::fabs(a - (b + kTwoPi)) : std::fabs(b - a);
}

// The candidate that agrees best with the others, each distance weighed by both levels; the
// first one on a tie.
float BestPhase(const std::vector<MeasuredPhase>& measured, float MeasuredPhase::*phase) {
  // The cost is the summed distance to all other candidates, so the work grows with the square of
  // their number. A lone candidate has cost 0 and is chosen as it is.
  double best = 0.0;
  float chosen = 0.0f;
  for (size_t a = 0; a < measured.size(); ++a) {
    double cost = 0.0;
    for (size_t b = 0; b < measured.size(); ++b) {
      if (b == a) continue;
      cost += PhaseDistance(measured[a].*phase, measured[b].*phase) * (measured[a].level + measured[b].level);
    }
    if (a == 0 || cost < best) {
      best = cost;
      chosen = measured[a].*phase;
    }
  }
  return chosen;
}

// The start phases (at the first frame) of one component measured over the onset window.
void MeasureStartPhases(const TLNoteAnalysis* a, int32_t h, int32_t c, double period, double framePeriod,
                        std::vector<MeasuredPhase>* measured, double* left, double* right) {
  const int32_t first = a->firstFrame;
  const int32_t frames = a->endFrame - first;
  const int32_t window = FramesNearestAtLeastOne(kOnsetWindowSeconds, period);
  const int32_t lead = FramesNearestAtLeastOne(kOnsetLeadSeconds, period);
  // The lead skips the attack; a short note starts two frames before its end instead. At 0.01 s
  // per frame the lead is 5 and the window 15, so a 100-frame note gives candidates from frames 5
  // to 19 and a 4-frame note from frames 2 and 3.
  const int32_t k0 = first + std::min(frames - 2, lead);
  const int32_t stop = std::min(k0 + window, a->endFrame);
  measured->clear();
  for (int32_t k = k0; k < stop; ++k) {
    float l = 0.0f;
    float r = 0.0f;
    TLUnpackPhasePair(TLGetHarmonicPhases(a, h, k, c), &l, &r);
    double carriedLeft = l;
    double carriedRight = r;
    // Undoes the forward step of `TLAlignNotePhases` frame by frame: the turn from frame i to i +
    // 1 uses the frequency of frame i, so the walk starts at k - 1 and includes the first frame.
    for (int32_t i = k - 1; i >= first; --i) {
      const double turn = kTwoPi * TLGetHarmonicFrequency(a, h, i, c) * framePeriod;
      carriedLeft = WrapPhase(carriedLeft - turn);
      carriedRight = WrapPhase(carriedRight - turn);
    }
    measured->push_back(
        {static_cast<float>(carriedLeft), static_cast<float>(carriedRight), TLGetHarmonicLevel(a, h, k, c)});
  }
  *left = measured->empty() ? 0.0 : BestPhase(*measured, &MeasuredPhase::left);
  *right = measured->empty() ? 0.0 : BestPhase(*measured, &MeasuredPhase::right);
}

// Resamples one series of n values to n x b: value(m b + t) = v(m) + t (v(m + 1) - v(m)) / b
// when m + 1 exists, t >= 1 and v(m + 1) != 0, else v(m). From the top down, so that the old
// values are read before they are overwritten; `read` and `write` take the series index.
template <typename Read, typename Write>
void ResampleSeries(int32_t n, int32_t b, Read read, Write write) {
  for (int32_t m = n - 1; m >= 0; --m) {
    const double v = read(m);
    // Both values are read before the inner loop, which may overwrite them. Values 10, 20 with b =
    // 2 become 10, 15, 20, 20: the last value is held, having no successor to lean towards.
    const double next = m + 1 < n ? read(m + 1) : 0.0;
    for (int32_t t = b - 1; t >= 0; --t) {
      const bool interpolate = m + 1 < n && t >= 1 && next != 0.0;
      write(m * b + t, interpolate ? v + t * (next - v) / b : v);
    }
  }
}

// Expands one note's analysis b times (b >= 2); false when the resize fails.
bool ExpandNote(TLNote* note, int32_t track, int32_t b) {
  TLNoteAnalysis* a = note->parts[0].analysis;
  const int32_t first = a->firstFrame;
  const int32_t n = a->endFrame - first;
  if (n <= 0 || !TLResizeNoteAnalysis(a, b * n, 0xFF, nullptr, 0.0)) return false;
  // The end must move before the values are written, as `TLSetDetectedFundamental` ignores frames
  // at or past it.
  a->endFrame = first + b * n;
  note->detectedEnd = note->detectedStart + (note->detectedEnd - note->detectedStart) * static_cast<float>(b);
  // The old values sit at the first n frames of the resized layout.
  ResampleSeries(
      n, b, [&](int32_t i) { return a->fundamental[i]; },
      [&](int32_t i, double v) { TLSetNoteFrequency(a, first + i, static_cast<float>(v), 0); });
  if (a->detectedFundamental != nullptr) {
    ResampleSeries(
        n, b, [&](int32_t i) { return a->detectedFundamental[i]; },
        [&](int32_t i, double v) { TLSetDetectedFundamental(a, first + i, static_cast<float>(v)); });
  }
  // Component rows are now spaced by the new frame count, so the old values of component c are
  // read from c * frames on, not c * n.
  const int32_t frames = b * n;
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    TLHarmonic* record = a->harmonics[h];
    for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
      ResampleSeries(
          n, b, [&](int32_t i) { return record->amplitudes[c * frames + i]; },
          [&](int32_t i, double v) { TLSetHarmonicLevel(a, h, first + i, c, static_cast<float>(v)); });
      if (record->frequencies != nullptr) {
        ResampleSeries(
            n, b, [&](int32_t i) { return record->frequencies[c * frames + i]; },
            [&](int32_t i, double v) { TLSetHarmonicFrequency(a, h, first + i, c, static_cast<float>(v)); });
      }
    }
  }
  // Phases are not resampled, since interpolating wrapped angles would give false values; they are
  // derived anew from 0 with the new frequencies.
  TLAlignNotePhases(a, track, 0, NoteFramePeriod(note, track).period);
  return true;
}

}  // namespace

void TLAlignNotePhases(TLNoteAnalysis* a, int32_t track, uint8_t measure, double framePeriod) {
  const TLTrack* record = TrackOf(track);
  if (a == nullptr || record == nullptr || IsPercussive(a)) return;
  const double period = record->framePeriod;
  std::vector<MeasuredPhase> measured;
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
      // Seeds the frequency carried over gaps. If the first frame has none, the phase stands still
      // until a frame with a frequency comes.
      double d = TLGetHarmonicFrequency(a, h, a->firstFrame, c);
      double left = 0.0;
      double right = 0.0;
      // The onset window is counted in track frames, so without a positive track period the start
      // phases stay 0.
      if (measure != 0 && period > 0.0)
        MeasureStartPhases(a, h, c, period, framePeriod, &measured, &left, &right);
      for (int32_t f = a->firstFrame; f < a->endFrame; ++f) {
        const double o = TLGetHarmonicFrequency(a, h, f, c);
        uint32_t packed = 0;
        // Stored before the advance, so a frame holds the phase at its start. At 100 Hz and 0.0025
        // s per frame the pairs run 0, a quarter turn, half a turn.
        TLPackPhasePair(&packed, left, right);
        TLSetHarmonicPhases(a, h, f, packed, c);
        if (o != 0.0) d = o;
        left = WrapPhase(left + kTwoPi * d * framePeriod);
        right = WrapPhase(right + kTwoPi * d * framePeriod);
      }
    }
  }
  a->flags &= static_cast<uint16_t>(~kTLAnalysisRealignPhases);
}

void TLAlignNotePartPhases(TLNote* note, int32_t track, uint8_t measure) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  TLAlignNotePhases(note->parts[0].analysis, track, measure, NoteFramePeriod(note, track).period);
}

void TLAlignFlaggedNotePhases(int32_t track) {
  // Resolved here as well because the index is used directly below, while `TrackOf` changes only
  // its own copy.
  if (track < 0) track = g_TLCurrentTrack;
  if (TrackOf(track) == nullptr) return;
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t k = 0; k < list.count; ++k) {
    TLNote& note = list.notes[k];
    const TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (a != nullptr && (a->flags & kTLAnalysisRealignPhases) != 0) TLAlignNotePartPhases(&note, track, 0);
  }
}

void TLExpandStretchedNotes() {
  const NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr) return;
  const int32_t track = GetNoteSelectionTrack(selection);
  if (TrackOf(track) == nullptr) return;
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t i = 0; i < selection->count; ++i) {
    const uint32_t index = selection->noteIndices[i];
    if (index >= list.count) continue;
    TLNote& note = list.notes[index];
    TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (a == nullptr || IsPercussive(a)) continue;
    const float stretch = GetNoteTimeStretch(&note, track);
    // Rounds to the nearest whole factor: 1.6 gives 2 and 2.6 gives 3. The result is ignored, so
    // one failed resize does not stop the remaining notes.
    if (stretch > kExpandAbove) ExpandNote(&note, track, static_cast<int32_t>(stretch + 0.5001f));
  }
}

float TLSetDetectedFundamental(TLNoteAnalysis* a, int32_t frame, float value) {
  // The value comes back even when nothing was stored, so the return tells nothing of success.
  if (a == nullptr || a->detectedFundamental == nullptr || frame < a->firstFrame || frame >= a->endFrame) {
    return value;
  }
  a->detectedFundamental[IsPercussive(a) ? 0 : frame - a->firstFrame] = value;
  return value;
}

void TLCopyFundamentalToDetected(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (TrackOf(track) == nullptr) return;
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t k = 0; k < list.count; ++k) {
    TLNote& note = list.notes[k];
    TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (a == nullptr || a->fundamental == nullptr || a->detectedFundamental == nullptr) continue;
    const int32_t frames = std::max(a->endFrame - a->firstFrame, 0);
    // A percussive analysis has one value whatever its frame count, so at most one is copied, and
    // none when it has no frames.
    std::copy(a->fundamental, a->fundamental + (IsPercussive(a) ? std::min(frames, 1) : frames),
              a->detectedFundamental);
  }
}
