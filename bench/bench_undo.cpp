// The track undo store on a track of 10,000 notes spread over three minutes (each note 0.2 s long
// with a 34-frame analysis of 16 harmonics): storing the undo step of a one-note edit (target:
// under 20 ms), and an undo followed by a redo.
#include <benchmark/benchmark.h>

#include <string>

#include "common/run_folder_home.h"
#include "editing/undo_commands.h"
#include "note_song_setup.h"
#include "platform/files/folders.h"
#include "song/song_globals.h"
#include "song/undo_store.h"

namespace {

void SetUpFolders() { static const std::string folder = melo_test::UseRunFolderAsHome("melo-bench-undo"); }

void BuildSong() {
  TLResetUndoRingForTests();
  TLResetUndo();
  melo_bench::BuildNoteSong();
  g_TLTracks[0].framePeriod = 256.0 / 44100.0;
  g_TLTracks[0].frameCount =
      static_cast<uint32_t>(melo_bench::kSongSeconds / g_TLTracks[0].framePeriod) + 100;
}

void BM_StoreUndoStepOfOneNote(benchmark::State& state) {
  SetUpFolders();
  BuildSong();
  uint32_t note = 0;
  for (auto _ : state) {
    if (!TLStoreUndoStepForNote(0, note)) state.SkipWithError("no step stored");
    note = (note + 97) % melo_bench::kSongNotes;
  }
  TLResetUndo();
  TLResetSongForTests();
}
BENCHMARK(BM_StoreUndoStepOfOneNote)->Unit(benchmark::kMillisecond);

void BM_UndoThenRedo(benchmark::State& state) {
  SetUpFolders();
  BuildSong();
  if (!TLStoreUndoStepForNote(0, 5000)) state.SkipWithError("no step stored");
  for (auto _ : state) {
    TLUndo();
    TLRedo();
  }
  TLResetUndo();
  TLResetSongForTests();
}
BENCHMARK(BM_UndoThenRedo)->Unit(benchmark::kMillisecond);

}  // namespace
