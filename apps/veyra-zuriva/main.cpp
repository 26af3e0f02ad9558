// Veyra Zuriva: the ripping worker, started by melograver with no arguments. It claims jobs from
// the ripping queue, rips each one and saves its project, and ends by itself when nothing is
// left to claim. Its status lines go to standard error and, when a display exists, into its
// status window; SIGTERM and SIGINT ask it to quit, and so does closing the window once the user
// agrees (a rip under way is abandoned, and the next worker puts its job back).
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/command_line.h"
#include "host/gtk/gtk_ui.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/program_flavour.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "worker/status_window.h"
#include "worker/worker_globals.h"
#include "worker/worker_loop.h"
#include "worker/zuriva_worker.h"

namespace {

// The main task is recorded while the program loads, before start-up.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

// How often the main loop looks whether the worker loop has ended.
constexpr std::uint32_t kLoopTimerMs = 50;

const host::CommandLineSpec kCommandLine{
    "veyra-zuriva",
    "",
    "The ripping worker of melograver, which starts it with no arguments. It rips the jobs of the\n"
    "ripping queue one after another, writing status lines to standard error (and showing them in\n"
    "its window when a display exists), and ends when nothing is left to rip. SIGTERM or SIGINT\n"
    "ends it at once; closing its window asks first.",
    {},
    "Exit status: 0, or 2 for an unknown option or an argument.\n"};

std::atomic<bool> g_loopEnded{false};

void RequestQuit(int) { g_ZurivaQuitStatus.store(kZurivaQuitRequested); }

// One status line on standard error whenever the text changes.
void ShowStatusLine(const std::u16string& text) {
  static std::u16string shown;
  if (text == shown) return;
  shown = text;
  std::fprintf(stderr, "veyra-zuriva[%d]: %s\n", static_cast<int>(getpid()), Str_Utf16ToUtf8(text).c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // The worker's limits, folders and preferences domain: chosen before anything starts the engine.
  melo::SetWorkerProgram(true);
  (void)g_mainTaskRecorded;
  const host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0) {
    return answered;
  }

  struct sigaction quit {};
  quit.sa_handler = RequestQuit;
  quit.sa_flags = SA_RESTART;
  sigemptyset(&quit.sa_mask);
  sigaction(SIGTERM, &quit, nullptr);
  sigaction(SIGINT, &quit, nullptr);

  const bool windowed = host::ui::Gtk_OpenDisplay();
  if (windowed) host::ui::SetBackend(host::ui::Gtk_MakeBackend());

  // The worker's folders: both roots are the sister brand's, and it makes every folder it
  // writes into. It keeps no crash marker.
  Zuriva_Init();
  File_CreateSharedFolders(false);

  const auto loopEnded = [] { return g_loopEnded.load(); };
  const bool window = windowed && ZurivaOpenStatusWindow(loopEnded);
  bool coreEnded = false;
  std::thread loop([&coreEnded, window] {
    const ZurivaLoopView shown = window ? ZurivaStatusWindowView() : ZurivaLoopView{};
    ZurivaLoopView view;
    view.showProgress = shown.showProgress;
    view.showText = [&shown](const std::u16string& text) {
      ShowStatusLine(text);
      if (shown.showText) shown.showText(text);
    };
    coreEnded = ZurivaWorkerLoop(view);
    g_loopEnded = true;
  });
  // The main loop runs what the engine posts to the main task (alerts, view refreshes).
  host::LoopTimer* loopTimer = host::MainLoop_AddTimer(kLoopTimerMs, [](host::LoopTimer*) {
    if (g_loopEnded.load()) host::MainLoop_Quit();
  });
  host::MainLoop_Run();
  host::MainLoop_RemoveTimer(loopTimer);
  loop.join();
  if (coreEnded) ShowStatusLine(u"Exiting ...");
  host::MainLoop_PumpPending();
  if (window) ZurivaCloseStatusWindow();
  host::ui::SetBackend(nullptr);
  std::fflush(stderr);
  if (!coreEnded) {
    // Quit while a rip may be under way: its threads are abandoned with the process.
    std::_Exit(host::kExitOk);
  }
  return host::kExitOk;
}
