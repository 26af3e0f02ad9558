// The program's command line: answers, start-up, the main window, the files in turn, the end.
#include "shell/command_line_run.h"

#include <csignal>
#include <string>
#include <vector>

#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "host/audio_output.h"
#include "host/gtk/gtk_ui.h"
#include "host/main_loop.h"
#include "host/midi_player.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "score/score_document.h"
#include "shell/document.h"
#include "shell/document_open.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/open_requests.h"
#include "shell/script_run.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/song_globals.h"

const host::CommandLineSpec& Shell_CommandLineSpec() {
  static const host::CommandLineSpec spec{
      "melograver",
      "[FILE...]",
      "Turns music audio into editable notes and scores.",
      {{"--headless", "run without windows (also when no display can be opened)", ""},
       {"--script", "play the user: the actions of the script file, one a line", "SCRIPT"}},
      "Each FILE (WAV, AIFF, FLAC, Ogg or MP3 audio, a MIDI file, a .qtl project or a .opt score) is\n"
      "opened in turn and summed up on standard output: tracks, audio frames, notes (a score: staves,\n"
      "pages, bars). Messages go to standard error. With a display and without --headless or\n"
      "--script the main window opens and the files are opened as files dropped on it are: audio is\n"
      "ripped by the worker veyra-zuriva and its project opens when done; other files open at once.\n"
      "\n"
      "Script actions: open PATH, drop PATH (audio is queued for ripping; the finished rip opens),\n"
      "context score|waveview X Y ITEM (a menu click there, choosing the item),\n"
      "choose ITEM (an item of the pop-up menu a key showed, as the score's K and L do),\n"
      "scroll left|right|page-left|page-right, wait MS, wait-rips [MS], screenshot PATH,\n"
      "answer BUTTON (the next message box; at the top of the script: start-up's questions),\n"
      "menu ACTION (chooses the main menu's item, as \"menuFileClose:\"; refused when disabled),\n"
      "panel PATH [FORMAT] (answers the next open or save panel; FORMAT: the pop-up's extension),\n"
      "option NAME on|off (clicks an export option of the next save panel),\n"
      "dialog FIELD=VALUE ... ok|cancel (answers the next dialog: sets its fields, presses the button),\n"
      "screenshot DIALOG PATH (the dialog shown, else the next one of that name, as \"AboutDialog\"),\n"
      "dump DIALOG (a dialog's fields as text: the one shown, else the last one as it ended),\n"
      "dump main (the main window, its song and its menu as text on standard output), quit.\n"
      "\n"
      "Exit status: 0 when every file opened, 1 when a file could not be opened, a script action\n"
      "failed or the program could not start, 2 for an unknown option or a script that is not\n"
      "understood.\n"};
  return spec;
}

namespace {

// Whether ending now would lose work that no one has saved: an unsaved score or song in a shown
// window, or a recording under way.
bool WorkIsUnsaved() {
  if (Window_IsReal(g_OutputWindow) && g_ScorePageCount > 0 && g_ScoreSaved == 0) return true;
  if (Window_IsReal(g_WaveWindow) && g_TLProjectSaved == 0) return true;
  return g_TLRecording != 0 || g_TLRecordingMidi != 0;
}

// The desktop ending the program (SIGTERM, at log-out): with nothing unsaved, the end of a Quit,
// whose shutdown deletes the backups, so that the next start asks nothing. Unsaved work, which no
// one is there to save now, ends the program as the signal always did, the backups kept for the
// next start to offer.
void EndOnTerminateSignal() {
  if (WorkIsUnsaved()) {
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
  }
  host::MainLoop_Quit();
}

// The started program: the main window, the files in turn, then the script, the main loop or
// the end. The exit status.
int RunStartedProgram(const host::ParsedCommandLine& parsed, bool windows, std::FILE* out, std::FILE* err) {
  const std::string script = parsed.Value("--script");
  NullEvents_StartTimer();
  // The desktop's session (a windowed run without a script) ends at its SIGTERM as Quit ends it;
  // headless and scripted runs keep the signal's plain end, so that nothing waits on them.
  if (windows && script.empty()) host::MainLoop_OnTerminateSignal(EndOnTerminateSignal);
  if (windows || !script.empty()) {
    Shell_InstallMainMenu();
    Shell_OpenMainWindow();
  }

  Shell_NoteStartUpFinished();
  int status = host::kExitOk;
  if (windows && script.empty()) {
    // The desktop's request: the paths (a desktop file's "%F") open as one request would from
    // the desktop, the loaders telling the user of each failure in the window.
    std::vector<std::u16string> paths;
    for (const std::string& path : parsed.operands) paths.push_back(Str_Utf8ToUtf16(path));
    if (!paths.empty()) applicationOpenFiles(paths);
  } else {
    // Run without windows or by a script: each file opens in turn with its summary line, and the
    // exit status tells whether every one opened.
    for (const std::string& path : parsed.operands) {
      if (!Shell_OpenDocument(path)) status = host::kExitFailure;
    }
  }
  if (!script.empty()) {
    const int scripted = Shell_RunScript(script, err);
    if (scripted != 0) status = scripted;
  } else if (windows) {
    host::MainLoop_Run();  // until the main window closes or Quit is chosen
  } else if (parsed.operands.empty()) {
    host::MainLoop_QuitWhenIdle();
    host::MainLoop_Run();
    std::fprintf(out, "%s: started and stopped\n", Shell_CommandLineSpec().program.c_str());
  }
  return status;
}

}  // namespace

int Shell_RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  const host::CommandLineSpec& spec = Shell_CommandLineSpec();
  const host::ParsedCommandLine parsed = host::CommandLine_Parse(spec, argc, argv);
  if (const int answered = host::CommandLine_Answer(spec, parsed, out, err); answered >= 0) return answered;

  const bool windows = !parsed.Has("--headless") && host::ui::Gtk_OpenDisplay();
  const std::string script = parsed.Value("--script");
  if (windows) {
    host::ui::SetBackend(host::ui::Gtk_MakeBackend());
    // Sound through the machine's ALSA devices; headless runs keep the null output (no device).
    host::audio::Output_SelectBackend(host::audio::OutputBackend::kAlsa);
    host::MidiPlayer_SetOutput(host::MidiOutput::kAlsa);
  }
  // Message boxes are lines on standard error where no window shows them, and in a scripted run,
  // whose script must answer every question.
  if (!windows || !script.empty()) host::ui::Headless_EchoAlerts(err);
  host::ui::Script_RequireAnswers(!script.empty());
  Shell_SetOutput(out, err);
  // The answers at the top of the script are the user's answers to start-up's questions.
  if (!script.empty()) Shell_QueueStartUpAnswers(script);
  StartApplication();
  // A fatal start ends the program as soon as start-up is over: no window, no file, no script.
  const int status = FatalStartFlag ? host::kExitFailure : RunStartedProgram(parsed, windows, out, err);

  host::MainLoop_OnTerminateSignal(nullptr);
  Shell_CloseMainWindow();
  host::MainLoop_PumpPending();
  Shell_Shutdown();  // once, as the main window has closed
  host::ui::Headless_EchoAlerts(nullptr);
  host::ui::Script_RequireAnswers(false);
  host::ui::SetBackend(nullptr);
  Shell_SetOutput(stdout, stderr);  // the caller's streams may end with this call
  return status;
}
