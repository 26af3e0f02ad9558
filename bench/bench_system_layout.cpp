// The staff notation builder over a piano texture of two tracks (four staves): beamed eighths
// over half notes in the upper staves, three-note quarter chords in the lower ones. Lays out 100
// systems of 180 mm in the output pass (every item written) and in measuring form, with the clef
// windows reading the bar tables made once (as the create-score driver does) and, for comparison,
// scanning the staff at every window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "scorebuild/clef_choice.h"
#include "scorebuild/glyphanote.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "song/song_globals.h"

namespace {

constexpr int kTracks = 2;
constexpr int kBars = 450;
constexpr int kSystems = 100;
constexpr double kWidth = 180;

TLNote* AddNotes(TLNoteList& list, int count) {
  list.notes = static_cast<TLNote*>(std::calloc(static_cast<size_t>(count), sizeof(TLNote)));
  list.count = list.capacity = static_cast<uint32_t>(count);
  return list.notes;
}

void Part(TLNote& n, float start, float length, int pitch, uint8_t voice, uint8_t code, uint32_t bar,
          uint32_t beam, float chordLink, bool mate) {
  n.start = n.detectedStart = n.chordStart = start;
  n.end = n.detectedEnd = n.chordEnd = start + length;
  n.partCount = 1;
  n.parts[0].pitch = static_cast<float>(pitch);
  n.voice = voice;
  n.chordLink = chordLink;
  n.restCount = mate ? -1 : 0;
  n.notationCount = 1;
  n.notation[0].valueCode = code;
  n.notation[0].bar = bar;
  n.notation[0].beamOrBarCount = beam;
  n.notation[0].tupletNormal = n.notation[0].tupletActual = 1;
  n.notation[0].stem = voice == 1 ? 1 : 0;
}

void BuildPiano() {
  TLResetSongForTests();
  for (int t = 0; t < kTracks; ++t) {
    TLTrack& track = g_TLTracks[g_TLTrackCount++];
    std::memset(static_cast<void*>(&track), 0, sizeof(TLTrack));
    track.listCount = 2;
    track.timeSigNumerator = 4;
    track.timeSigDenominator = 4;
    track.waveSourceTrack = kTLNoWaveSource;
    // Upper staff: per bar eight eighths in voice 0 and two halves in voice 1, in start order.
    TLNote* upper = AddNotes(track.lists[0], kBars * 10);
    int i = 0;
    for (int bar = 0; bar < kBars; ++bar) {
      for (int k = 0; k < 8; ++k) {
        const float start = bar * 2.0f + k * 0.25f;
        Part(upper[i], start, 0.25f, 72 + (bar + k * 3) % 9, 0, 4, static_cast<uint32_t>(bar),
             k % 4 == 0 ? 1 : (k % 4 == 3 ? 3 : 2), -1.0f, false);
        ++i;
        if (k % 4 == 0) {
          Part(upper[i], start, 1.0f, 64 + (bar + k) % 5, 1, 6, static_cast<uint32_t>(bar), 0, -1.0f, false);
          ++i;
        }
      }
    }
    // Lower staff: four quarter chords of three notes a bar.
    TLNote* lower = AddNotes(track.lists[1], kBars * 12);
    i = 0;
    for (int bar = 0; bar < kBars; ++bar) {
      for (int k = 0; k < 4; ++k) {
        const float start = bar * 2.0f + k * 0.5f;
        const float head = static_cast<float>(i);
        for (int m = 0; m < 3; ++m) {
          Part(lower[i], start, 0.5f, 43 + (bar + k) % 4 + 4 * m, 0, 5, static_cast<uint32_t>(bar), 0, head,
               m > 0);
          ++i;
        }
      }
    }
  }
  g_TLCurrentTrack = 0;
}

// A fresh state at the start of the piece, as the create-score driver sets it up.
void StartState(ScoreBuildState* state, VoiceTable* start) {
  std::memset(static_cast<void*>(state), 0, sizeof(ScoreBuildState));
  ResetScoreBuildForTests();
  g_ScoreBuildDriver.createdStaffCount = 2 * kTracks;
  g_ScoreDocument.staffHeight = 60;
  for (int t = 0; t < kTracks; ++t) {
    StaffVoiceCount[t][0] = 2;
    StaffVoiceCount[t][1] = 1;
    state->scoreStaff[t][0] = static_cast<int16_t>(2 * t);
    state->scoreStaff[t][1] = static_cast<int16_t>(2 * t + 1);
    state->clefs[t][0].instrumentFirst = ClefPair{2, 0};
    state->clefs[t][1].instrumentFirst = ClefPair{8, 0};
    state->clefs[t][0].instrumentSecond = ClefPair{8, 0};
    state->clefWindowEnd[t][0] = state->clefWindowEnd[t][1] = 0xFFFFFFFFu;
  }
  for (int32_t& code : state->barCode) code = kBarCodeOrdinary;
  state->numerator = state->denominator = 4;
  state->notLastAttempt = 1;
  SetFirstVoiceNotes(state, start);
}

void LayOut(benchmark::State& bench, bool emit, bool indexed = true) {
  BuildPiano();
  auto state = std::make_unique<ScoreBuildState>();
  auto lists = std::make_unique<PlacedItemLists>();
  std::memset(static_cast<void*>(lists.get()), 0, sizeof(PlacedItemLists));
  VoiceTable start{};
  SystemRows rows{};
  int64_t systems = 0;
  for (auto _ : bench) {
    StartState(state.get(), &start);
    if (indexed) BuildClefBarIndex();
    uint8_t pending = 0;
    double remaining = 0;
    for (int s = 0; s < kSystems; ++s) {
      lists->symbolCount = lists->noteCount = lists->arcCount = 0;
      ++systems;
      if (MakeGlyphanote(state.get(), start, &pending, emit ? lists.get() : nullptr, &rows, kWidth, 1.0,
                         &remaining, emit, 2, 0)) {
        bench.SkipWithError("the piece ended before 100 systems");
        break;
      }
    }
    benchmark::DoNotOptimize(remaining);
  }
  bench.counters["systems"] = benchmark::Counter(static_cast<double>(systems), benchmark::Counter::kIsRate);
  ClearClefBarIndex();
  TLResetSongForTests();
}

void BM_LayOutSystems(benchmark::State& bench) { LayOut(bench, true); }
BENCHMARK(BM_LayOutSystems)->Unit(benchmark::kMillisecond);

void BM_MeasureSystems(benchmark::State& bench) { LayOut(bench, false); }
BENCHMARK(BM_MeasureSystems)->Unit(benchmark::kMillisecond);

void BM_MeasureSystemsScanningClefWindows(benchmark::State& bench) { LayOut(bench, false, false); }
BENCHMARK(BM_MeasureSystemsScanningClefWindows)->Unit(benchmark::kMillisecond);

}  // namespace
