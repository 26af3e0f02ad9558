// Rhythm detection: finds the bar lines of the current track from its detected notes. An onset
// curve (onset_curve.h) is built from the notes' harmonic amplitudes; then the grid grows bar by
// bar, each next bar line chosen by a look-ahead search over four bars whose candidate lengths
// are scored against the onset curve at the bar line, half bars and beats, and against the
// steadiness of the tempo. Bar lengths inside the search are whole analysis frames.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rhythm/metre_tree.h"
#include "rhythm/time_signature.h"

// Flags of the detection (with kRhythmFlagKeepNoteOrder of bar_grid_fill.h).
inline constexpr uint32_t kRhythmFlagKeepScoreStart = 0x4;
inline constexpr uint32_t kRhythmFlagQuick = 0x200000;

// One proposed bar: its closing bar-line time (s), its length (s) and its score.
struct BarPathEntry {
  float time = 0.0f;
  float length = 0.0f;
  float score = 0.0f;
};
using BarPath = std::array<BarPathEntry, 4>;

// The state of one detection run over the current track.
struct RhythmDetectionContext {
  const std::vector<float>* curve = nullptr;  // onset curve, one value per analysis frame
  CTimeSignature metre{4, 4};
  double framePeriod = 0.0;  // seconds per analysis frame
  float scoreStart = 0.0f;
  float bestScore = -1.0f;
  float bestFirstTime = 0.0f;
  BarPath bestPath{};
  bool quick = false;
  // The first bar's length range (frames) from the track's pulse; 0 when the pulse is not known
  // and the first bar may take any length from 180 down to 50 bpm.
  int32_t firstBarLow = 0;
  int32_t firstBarHigh = 0;
  // The bar at the track's pulse (frames), within 15 % of which every later bar keeps; 0 when the
  // pulse is not known and each bar follows only the one before it.
  int32_t pulseBar = 0;
  // A bar line laid before (frame) and its index (bar line 0 closes the first bar), from which
  // the lines searched are expected a whole number of pulse bars on; -1 when none.
  int64_t anchorFrame = -1;
  uint32_t anchorLine = 0;
};

// The frames of a bar of the context's metre at `bpm` beats per minute: at least 1, 0 when the
// bar has no duration.
int32_t BarFramesAtTempo(const RhythmDetectionContext& context, double bpm);
// The score of a bar of `length` frames whose closing bar line lies at frame `end`, from the
// onsets at the bar line, its half bars and beats (and with `withStart` at its opening line).
float BarPeriodScore(const RhythmDetectionContext& context, int32_t length, int64_t end, bool withStart);
// Searches the next four bars from the bar line at frame `from`, with an expected bar length of
// `expected` frames and a lower bound `lowest` (-1: exactly `expected`), `bars` bar lines already
// laid; keeps the best path (by score and steadiness against the `recent` bars) in the context.
void SearchBarPath(RhythmDetectionContext& context, int64_t from, int32_t expected, int32_t lowest,
                   uint32_t bars, int32_t depth, BarPath& path, const std::vector<BarPathEntry>& recent);

// Keeps bar lines 0..firstBar-1 of the current track and detects the rest; writes the metre (an
// unset one becomes 4/4), the bar lines and the score start time. With `useCache` the cached onset
// curve is used (and built when there is none). Returns 1, or 0 (grid unchanged) when the track
// has no analysis frames. Never lays more bar lines than the track holds.
int32_t DetectRhythmFromNotes(int32_t firstBar, int32_t unused, uint32_t flags, uint8_t useCache);
// Hands bar b to the score builder with the refill's metre tree.
void FillBar(uint32_t bar, CMetreTree& tree);
