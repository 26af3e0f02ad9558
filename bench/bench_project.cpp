// Saving and opening a project of 10,000 notes spread over three minutes (one track, each note
// 0.2 s long with a 34-frame analysis of 16 harmonics).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/run_folder_home.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr uint32_t kNotes = 10000;
constexpr float kSongSeconds = 180.0f;
constexpr int32_t kFrames = 34;
constexpr int32_t kHarmonics = 16;

std::string g_folder;

void SetUpFolders() {
  if (!g_folder.empty()) return;
  g_folder = melo_test::UseRunFolderAsHome("melo-bench-project");
}

TLNoteAnalysis* MakeNoteAnalysis(uint32_t index) {
  auto* a = new TLNoteAnalysis();
  a->endFrame = kFrames;
  if (!TLAllocNoteAnalysis(a, kFrames, kHarmonics, nullptr)) std::abort();
  a->harmonicCount = kHarmonics;
  const float f0 = 110.0f + static_cast<float>(index % 48) * 10.0f;
  for (int32_t f = 0; f < kFrames; ++f) {
    a->fundamental[f] = f0;
    a->detectedFundamental[f] = f0;
  }
  for (int32_t h = 0; h < kHarmonics; ++h) {
    a->harmonics[h]->number = static_cast<uint8_t>(h + 1);
    for (int32_t f = 0; f < kFrames; ++f) {
      a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(8000 / (h + 1) + f);
      a->harmonics[h]->phases[f] = static_cast<uint32_t>(f * 977 + h);
      a->harmonics[h]->frequencies[f] = f0 * static_cast<float>(h + 1);
    }
  }
  a->id = TLTakeAnalysisId();
  return a;
}

void BuildSong() {
  TLResetSongForTests();
  TLAddTrack(0, 1, 1, 1, 0, 0, -1);
  g_TLCurrentTrack = 0;
  TLSetNumNotes(0, 0, kNotes);
  TLNoteList& list = g_TLTracks[0].lists[0];
  for (uint32_t i = 0; i < kNotes; ++i) {
    TLNote& note = list.notes[i];
    std::memset(static_cast<void*>(&note), 0, sizeof note);
    TLInitNote(&note, 1);
    note.start = kSongSeconds * static_cast<float>(i) / kNotes;
    note.end = note.start + 0.2f;
    note.notationCount = -1;
    note.restCount = -1;
    note.parts[0].pitch = 60.0f;
    note.parts[0].level = 100;
    note.parts[0].analysis = MakeNoteAnalysis(i);
  }
}

std::u16string PathOf(const char* name) { return Str_Utf8ToUtf16(g_folder + "/" + name); }

void BM_SaveProject(benchmark::State& state) {
  SetUpFolders();
  BuildSong();
  const std::u16string path = PathOf("bench.qtl");
  for (auto _ : state) {
    if (!TLSaveProject(path.c_str(), true, false, false, -1)) state.SkipWithError("save failed");
  }
  state.counters["MiB"] =
      static_cast<double>(std::filesystem::file_size(g_folder + "/bench.qtl")) / 1048576.0;
  TLResetSongForTests();
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state) {
  SetUpFolders();
  BuildSong();
  const std::u16string path = PathOf("bench-open.qtl");
  if (!TLSaveProject(path.c_str(), true, false, false, -1)) std::abort();
  for (auto _ : state) {
    if (TLOpenProject(path.c_str(), false, true, false, -1) != 0) state.SkipWithError("open failed");
  }
  TLResetSongForTests();
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

}  // namespace
