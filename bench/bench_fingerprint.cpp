// Instrument fingerprinting speed with the shipped instrument data: a track of 1,000 synthetic
// notes of 0.24 s (about 40 frames, 12 harmonics each) fingerprinted as after an opening (two
// passes, the neighbour vote and the final check), with the usual task count and with one task.
// items_per_second is notes per second.
#include <benchmark/benchmark.h>

#include "common/tone_track.h"
#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "song/fingerprinting.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"

namespace {

constexpr uint32_t kNotes = 1000;

void BM_FingerprintTrack(benchmark::State& state) {
  File_InitFolderPaths();
  Sys_GetProcessorInfo();
  TLInitInstruments(nullptr);
  TLBuildInstrumentStore();
  if (g_TLTimbreDescriptionCount == 0) {
    state.SkipWithError("no instrument data next to the program (Resources/idat)");
    return;
  }
  g_TLFingerprintJobLimit = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TLResetSongForTests();
    melo_test::MakeToneTrack(kNotes);
    state.ResumeTiming();
    TLStartInstrumentFingerprints(1, 1);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
  state.counters["tasks"] = TLFingerprintJobCount(kNotes);
  g_TLFingerprintJobLimit = 0;
  TLResetSongForTests();
  TLFreeInstruments();
  TLFreeInstrumentStore();
}
// 0: the usual job count (2 x physical cores, at most 16); 1: a single task.
BENCHMARK(BM_FingerprintTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
