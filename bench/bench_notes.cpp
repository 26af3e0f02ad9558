// Note lists at their largest: sorting 100,000 notes (whole-list path and the path from a first
// note, and with every note in a group) and appending 100,000 notes one by one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "song/note_groups.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr uint32_t kNotes = kTLMaxNotesPerList;

void MakeSongWithNotes(uint32_t count) {
  TLResetSongForTests();
  TLAddTrack(0, 1, 1, 1, 0, 0, -1);
  g_TLCurrentTrack = 0;
  TLSetNumNotes(0, 0, count);
  TLNoteList& list = g_TLTracks[0].lists[0];
  for (uint32_t note = 0; note < count; ++note) {
    list.notes[note] = TLNote{};
    list.notes[note].chordLink = -1.0f;
  }
}

void Scramble(std::mt19937& random, float disorder) {
  TLNoteList& list = g_TLTracks[0].lists[0];
  std::uniform_real_distribution<float> jitter(0.0f, disorder);
  for (uint32_t note = 0; note < list.count; ++note) {
    list.notes[note].start = static_cast<float>(note) * 0.1f + jitter(random);
    list.notes[note].end = list.notes[note].start + 0.25f;
  }
}

// Disorder in seconds: 0.15 leaves the list nearly in order, 1e4 shuffles it completely.
void BM_SortTrackNotes(benchmark::State& state) {
  const float disorder = state.range(0) == 0 ? 0.15f : 1e4f;
  const uint8_t quick = static_cast<uint8_t>(state.range(1));
  MakeSongWithNotes(kNotes);
  std::mt19937 random(1);
  for (auto _ : state) {
    state.PauseTiming();
    Scramble(random, disorder);
    state.ResumeTiming();
    TLSortTrackNotes(0, 0, 0, 0, 0, quick);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
  TLResetSongForTests();
}
BENCHMARK(BM_SortTrackNotes)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The whole-list sort of a shuffled list whose every note is a member of one group: the group
// members follow the permutation.
void BM_SortGroupedNotes(benchmark::State& state) {
  MakeSongWithNotes(kNotes);
  auto* group = static_cast<TLNoteGroup*>(std::calloc(1, sizeof(TLNoteGroup)));
  group->id = 1;
  group->members = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kNotes));
  for (uint32_t note = 0; note < kNotes; ++note) group->members[note] = static_cast<int32_t>(note);
  group->memberCount = static_cast<int32_t>(kNotes);
  group->memberCapacity = static_cast<int32_t>(kNotes);
  g_TLTracks[0].noteGroups = group;
  std::mt19937 random(1);
  for (auto _ : state) {
    state.PauseTiming();
    Scramble(random, 1e4f);
    state.ResumeTiming();
    TLSortTrackNotes(0, 0, 0, 0, 0, 1);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
  TLResetSongForTests();
}
BENCHMARK(BM_SortGroupedNotes)->Unit(benchmark::kMillisecond);

void BM_AddNotes(benchmark::State& state) {
  MakeSongWithNotes(0);
  for (auto _ : state) {
    for (uint32_t note = 0; note < kNotes; ++note) {
      TLAddNote(0, 0);
    }
    state.PauseTiming();
    TLSetNumNotes(0, 0, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
  TLResetSongForTests();
}
BENCHMARK(BM_AddNotes)->Unit(benchmark::kMillisecond);

}  // namespace
