// The program's command line: answers, start-up, the files in turn, the end.
#include "shell/command_line_run.h"

#include <string>

#include "audio/open_wave_file.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/null_events.h"
#include "shell/document.h"
#include "shell/headless_open.h"
#include "shell/start_up.h"

const host::CommandLineSpec& Shell_CommandLineSpec() {
  static const host::CommandLineSpec spec{
      "melograver",
      "[FILE...]",
      "Turns music audio into editable notes and scores.",
      {{"--headless", "run without windows (the only way it runs so far)"}},
      "Each FILE (WAV, AIFF, FLAC, Ogg or MP3 audio, or a .qtl project) is opened in turn and\n"
      "summed up on standard output: tracks, audio frames, notes. Messages go to standard error.\n"
      "\n"
      "Exit status: 0 when every file opened, 1 when a file could not be opened, 2 for an\n"
      "unknown option.\n"};
  return spec;
}

int Shell_RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  const host::CommandLineSpec& spec = Shell_CommandLineSpec();
  const host::ParsedCommandLine parsed = host::CommandLine_Parse(spec, argc, argv);
  if (const int answered = host::CommandLine_Answer(spec, parsed, out, err); answered >= 0) return answered;

  host::ui::Headless_EchoAlerts(err);
  StartApplication();
  NullEvents_StartTimer();

  int status = host::kExitOk;
  for (const std::string& path : parsed.operands) {
    const HeadlessOpenResult result = Shell_OpenFileHeadless(path);
    if (result.opened) {
      std::fprintf(out, "%s\n", Shell_SummaryLine(path, result.summary).c_str());
    } else {
      // The message boxes said why; this line says which file they were about.
      const std::string why = result.failure.empty() ? "not opened" : result.failure;
      std::fprintf(err, "%s: %s: %s\n", spec.program.c_str(), path.c_str(), why.c_str());
      status = host::kExitFailure;
    }
    std::fflush(out);
  }
  if (parsed.operands.empty()) {
    host::MainLoop_QuitWhenIdle();
    host::MainLoop_Run();
    std::fprintf(out, "%s: started and stopped\n", spec.program.c_str());
  }

  // The song's tracks and the open's buffers go before the program does.
  ClearSong(0, 1, 0, -1);
  TLReleaseWaveBuffers();
  StopApplication();
  host::ui::Headless_EchoAlerts(nullptr);
  return status;
}
