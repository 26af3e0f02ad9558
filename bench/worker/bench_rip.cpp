// Ripping a 60-second file as the worker does it: the job queued, the worker loop stepping every
// 0.4 s until the project is saved and the worker ends. Reported: the wall time, and the wall
// time per second of audio ("per_audio_second"; below 1 is faster than real time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/run_folder_home.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"
#include "worker/worker/tone_wav.h"
#include "worker/worker_globals.h"
#include "worker/worker_loop.h"
#include "worker/zuriva_worker.h"

namespace {

namespace fs = std::filesystem;

constexpr double kAudioSeconds = 60.0;

fs::path g_folder;

void SetUpFolders() {
  if (!g_folder.empty()) return;
  g_folder = melo_test::RunFolder("melo-bench-rip");
  setenv("XDG_DOCUMENTS_DIR", (g_folder / "Documents").c_str(), 1);
  melo_test::UseRunFolderAsHome("melo-bench-rip");
}

// A minute of music: a melody of half-second notes over two octaves with a fifth beneath.
fs::path WriteSixtySeconds() {
  const fs::path path = g_folder / "Minute.wav";
  if (fs::exists(path)) return path;
  std::vector<double> melody;
  const double scale[] = {261.63, 293.66, 329.63, 349.23, 392.0, 440.0, 493.88, 523.25};
  for (int i = 0; i < static_cast<int>(kAudioSeconds / 0.5); ++i)
    melody.push_back(scale[(i * 3) % 8] * (i % 16 < 8 ? 1 : 2));
  worker_test::WriteToneWav(path, melody, 0.5);
  return path;
}

void QueueJob(const fs::path& input) {
  TCHAR rips[kFolderPathUnits];
  File_ZurivaPath(rips, nullptr);
  fs::create_directories(Str_Utf16ToUtf8(rips));
  const std::u16string in = Str_Utf8ToUtf16(input.string());
  const std::u16string out = std::u16string(rips) + u"/Minute.qtl";
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) std::abort();
  g_ZurivaEntryCount = 1;
  if (!TLResizeZurivaEntries()) std::abort();
  ZurivaEntry& entry = g_ZurivaEntries[0];
  entry = ZurivaEntry{};
  std::copy(in.begin(), in.end(), entry.inputPath);
  std::copy(out.begin(), out.end(), entry.outputPath);
  entry.status = kZurivaQueued;
  entry.options = kZurivaOptionFromApp;
  entry.rangeStart = -1.0f;
  entry.rangeEnd = -1.0f;
  if (!TLWriteZurivaFiles(file)) std::abort();
}

void BM_RipSixtySeconds(benchmark::State& state) {
  SetUpFolders();
  const fs::path input = WriteSixtySeconds();
  for (auto _ : state) {
    state.PauseTiming();
    Zuriva_ResetForTests();
    TLResetZurivaFilesForTests();
    TLResetSongForTests();
    g_ZurivaParentRunning = [] { return true; };
    QueueJob(input);
    state.ResumeTiming();
    Zuriva_Init();
    ZurivaWorkerLoop(ZurivaLoopView{});
  }
  state.counters["audio_seconds"] = kAudioSeconds;
  state.counters["per_audio_second"] =
      benchmark::Counter(kAudioSeconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RipSixtySeconds)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
