// Saving and opening a project of 10,000 notes spread over three minutes (one track, each note
// 0.2 s long with a 34-frame analysis of 16 harmonics).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/run_folder_home.h"
#include "note_song_setup.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

std::string g_folder;

void SetUpFolders() {
  // A filled g_folder marks the set-up as done, so either benchmark can run first or alone and
  // both use one folder.
  if (!g_folder.empty()) return;
  g_folder = melo_test::UseRunFolderAsHome("melo-bench-project");
}

std::u16string PathOf(const char* name) { return Str_Utf8ToUtf16(g_folder + "/" + name); }

void BM_SaveProject(benchmark::State& state) {
  SetUpFolders();
  melo_bench::BuildNoteSong();
  const std::u16string path = PathOf("bench.qtl");
  for (auto _ : state) {
    // Every iteration writes to the same path, so the size reported below is that of the last
    // save.
    if (!TLSaveProject(path.c_str(), true, false, false, -1)) state.SkipWithError("save failed");
  }
  state.counters["MiB"] =
      static_cast<double>(std::filesystem::file_size(g_folder + "/bench.qtl")) / 1048576.0;
  TLResetSongForTests();
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state) {
  SetUpFolders();
  melo_bench::BuildNoteSong();
  const std::u16string path = PathOf("bench-open.qtl");
  // The file to open is written once, before timing starts. Without it there is nothing to
  // measure, so a failed save ends the program.
  if (!TLSaveProject(path.c_str(), true, false, false, -1)) std::abort();
  for (auto _ : state) {
    // Success is 0 here, whereas TLSaveProject returns true for it.
    if (TLOpenProject(path.c_str(), false, true, false, -1) != 0) state.SkipWithError("open failed");
  }
  TLResetSongForTests();
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

}  // namespace
