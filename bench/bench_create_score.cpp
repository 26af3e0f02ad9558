// Creating the score of a 10-minute song of four tracks (flute, violin, cello and a piano's right
// hand): 300 bars of 4/4 at 120 beats a minute, quarters and eighths walking scales, transcribed
// by the rhythm engine once; each iteration creates the whole score from the tracks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/run_folder_home.h"
#include "platform/files/folders.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "score/files/score_closing.h"
#include "score/score_document.h"
#include "scorebuild/create_score.h"
#include "scorebuild/score_build_state.h"
#include "shell/create_score_command.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr int kTracks = 4;
constexpr int kBars = 300;  // 2 s each: ten minutes

// Adds one track of equal notes and runs the rhythm engine on it before returning. The step is
// 0.25 s for eighths and 0.5 s for quarters, so 300 bars hold 2,400 or 1,200 notes. A failed add
// aborts the program, so a smaller song is never measured.
void AddTrack(const char16_t* instrument, float base, bool eighths) {
  const uint32_t t = TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1);
  if (t >= TLMaxTracks()) std::abort();
  TLTrack& track = g_TLTracks[t];
  const std::u16string name(instrument);
  std::copy(name.begin(), name.end(), track.instrumentName);
  std::copy(name.begin(), name.end(), track.name);
  track.flags = 0;
  track.framePeriod = 0.01;
  track.timeSigNumerator = 4;
  track.timeSigDenominator = 4;
  // One octave up and down without repeating either end, so the walk runs smoothly from the last
  // entry back to the first. Its 14 notes don't fill whole bars, which shifts the pattern against
  // the bar lines.
  static const float kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
  const float step = eighths ? 0.25f : 0.5f;
  const int count = static_cast<int>(kBars * 2.0f / step);
  for (int i = 0; i < count; ++i) {
    if (!TLAddNote(t, 0)) std::abort();
    TLNoteList& list = track.lists[0];
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    const float start = step * static_cast<float>(i);
    // Multiples of 0.25 are exact in a float, so each note ends precisely where the next starts
    // and no gaps or overlaps arise.
    note.chordStart = note.detectedStart = note.start = start;
    note.chordEnd = note.detectedEnd = note.end = start + step;
    note.partCount = 1;
    note.parts[0].pitch = base + kSteps[i % 14];
    // Equal temperament from pitch 69 at 440 Hz: the flute's first note, 72, gives about 523.25
    // Hz.
    note.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (note.parts[0].pitch - 69.0) / 12.0));
    note.level = 200;
    note.chordLink = -1.0f;
    note.notationCount = -1;
  }
  track.barCount = kBars;
  // Each entry is the end of its bar: 2 s for the first, 600 s for the last.
  for (uint32_t b = 0; b < kBars; ++b) track.barTimes[b] = 2.0f * static_cast<float>(b + 1);
  track.frameCount = static_cast<uint32_t>((kBars * 2.0f + 1.0f) / 0.01f);
  g_TLCurrentTrack = static_cast<int32_t>(t);
  TLResetScoreBuilder();
  TLSortTrackNotes(0, static_cast<int32_t>(t), 1, 0, 0, 0);
  RecalcRhythmFromBarIndex(0, 0x200, 0);
}

void SetUpSong() {
  // The song is built once per process, however often the benchmark function is entered.
  static bool done = false;
  if (done) return;
  done = true;
  const std::string folder = melo_test::UseRunFolderAsHome("melo-bench-create-score");
  TLResetSongForTests();
  AddTrack(u"Flute", 72, true);
  AddTrack(u"Violin", 67, false);
  AddTrack(u"Cello", 48, false);
  AddTrack(u"Acoustic Grand Piano", 60, true);
  // AddTrack leaves the track it added as the current one, so the first is selected again here.
  g_TLCurrentTrack = 0;
}

void BM_CreateScoreTenMinutesFourTracks(benchmark::State& state) {
  SetUpSong();
  int32_t pages = 0;
  for (auto _ : state) {
    // The timer isn't paused for the two resets, so their cost is part of the reported time.
    ResetScoreDocumentForTests();
    ResetScoreBuildForTests();
    const CreateScoreResult result = Shell_CreateScore(true);
    if (result.outcome != CreateScoreOutcome::kCreated) state.SkipWithError("no score made");
    pages = g_ScorePageCount;
  }
  state.counters["pages"] = pages;
  state.counters["bars"] = kBars;
}
BENCHMARK(BM_CreateScoreTenMinutesFourTracks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
