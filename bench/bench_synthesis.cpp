// Note synthesis speed: 60 s of a song of 4 tracks and 2,000 notes (500 per track, 0.24 s each,
// a new note every 0.12 s, 12 harmonics of 41 frames each) rendered as the wave playback renders
// it, chunk by chunk of 5,120 frames, on one core. The target is 20 times real time:
// realtime_factor = 60 s over the time one render of the whole song takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/notes/note_phases.h"
#include "audio/note_synthesis.h"
#include "common/tone_track.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr int kTracks = 4;
constexpr uint32_t kNotesPerTrack = 500;
constexpr double kSongSeconds = 60.0;
constexpr int32_t kChunkFrames = 5120;

void MakeSong() {
  TLResetSongForTests();
  const auto frames = static_cast<int32_t>(0.24 / melo_test::kToneFramePeriod);
  static const int kMelody[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
  for (int t = 0; t < kTracks; ++t) {
    TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1);
    TLTrack& track = g_TLTracks[t];
    track.framePeriod = melo_test::kToneFramePeriod;
    track.frameLength = 256;
    track.frameCount = static_cast<uint32_t>(kSongSeconds / melo_test::kToneFramePeriod) + 1;
    track.instruments[0] = TLTrackInstrument{};
    track.instrumentCount = 1;
    for (uint32_t n = 0; n < kNotesPerTrack; ++n) {
      if (!TLAddNote(static_cast<uint32_t>(t), 0)) return;
      TLNote& note = track.lists[0].notes[track.lists[0].count - 1];
      TLInitNote(&note, 1);
      const double pitch = kMelody[(n + 3 * t) % 14] - 12 * (t % 2);
      const double start = n * (kSongSeconds - 0.24) / kNotesPerTrack;
      note.start = note.chordStart = note.detectedStart = static_cast<float>(start);
      note.end = note.chordEnd = note.detectedEnd =
          static_cast<float>(start + frames * melo_test::kToneFramePeriod);
      note.chordLink = -1.0f;
      note.partCount = 1;
      note.parts[0].pitch = static_cast<float>(pitch);
      note.level = 255;
      note.parts[0].analysis = melo_test::MakeToneAnalysis(frames, pitch, 1.0 + 0.5 * (n % 3), 0.1);
      note.notationCount = -1;
      note.restCount = -1;
    }
  }
}

void BM_SynthesiseSong(benchmark::State& state) {
  TLBuildSineTable();
  MakeSong();
  const auto total = static_cast<int32_t>(kSongSeconds * 44100);
  std::vector<float> mix(kChunkFrames);
  double peak = 0.0;
  for (auto _ : state) {
    for (int32_t first = 0; first < total; first += kChunkFrames) {
      std::fill(mix.begin(), mix.end(), 0.0f);
      float* planes[1] = {mix.data()};
      for (int t = 0; t < kTracks; ++t) {
        TLRenderNotes(planes, first, first + kChunkFrames, 1, nullptr, true, true, t, nullptr, true);
      }
      for (float v : mix) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    }
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(kSongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak"] = peak;
  TLResetSongForTests();
}
BENCHMARK(BM_SynthesiseSong)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
