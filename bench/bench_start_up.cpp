// The application's start-up, headless and without audio devices: from nothing started to a
// ready main window (every start-up step, the settings read, the engine started, the rip list
// read and the rip poll running), as `melograver --headless` starts. The stop after each start
// is not timed. Target: under 300 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "common/run_folder_home.h"
#include "host/main_loop.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "shell/main_window.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/song_clear.h"

namespace {

void BM_StartUpToMainWindow(benchmark::State& state) {
  melo_test::UseRunFolderAsHome("melo-bench-start-up");
  Task_RecordMainTask();
  for (auto _ : state) {
    StartApplication();
    NullEvents_StartTimer();
    const HWND window = Shell_OpenMainWindow();
    host::MainLoop_PumpPending();
    benchmark::DoNotOptimize(window);
    state.PauseTiming();
    if (window == 0 || FatalStartFlag) state.SkipWithError("the main window did not open");
    Shell_CloseMainWindow();
    host::MainLoop_PumpPending();
    ClearSong(false, false, 0, -1);
    StopApplication();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond);

}  // namespace
