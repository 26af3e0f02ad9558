// transcribe FILE [--sections N] [--max-notes N | --rip-option ROW]: opens an audio file into a
// track without windows, as `melograver --headless` does, and writes the notes found as CSV on
// standard output: onset s, offset s, frequency Hz, MIDI note, cents from it, level dB, track, and
// whether the note is shown (1) or hidden by the track's level filter (0), as the score sees it.
//
// --sections N caps the concurrent analysis sections (1 = one section, two workers);
// --max-notes N (1 or 12) and --rip-option ROW choose the rip options dialog's preset, the
// window user's choice of how many notes the analysis looks for (default twelve).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "analysis_choices.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "host/command_line.h"
#include "host/font_leaks.h"  // the rip options dialog it answers measures its texts
#include "host/ui.h"
#include "platform/tasks/tasks.h"
#include "scratch_folders.h"
#include "shell/document.h"
#include "shell/headless_open.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/note_helpers.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "tool_command_line.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "transcribe",
    "FILE",
    "Opens an audio file into a track and writes the notes found as CSV on standard output.",
    {{"--sections", "cap the concurrent analysis sections, 1..128 (1 = one section, two workers)", "N"},
     {"--max-notes", kMaxNotesHelp, "N"},
     {"--rip-option", kRipOptionHelp, "ROW"}},
    "Columns: onset s, offset s, frequency Hz, MIDI note, cents from it, level dB, track, and\n"
    "whether the note is shown (1) or hidden by the track's level filter (0).\n"};

}  // namespace

int main(int argc, char** argv) {
  int sections = 0;
  AnalysisChoices choices;
  Task_RecordMainTask();  // message boxes (why a file did not open) show on the main task only
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  TakeToolOptions(&parsed, [&](const std::string& option, const char* value) {
    return option == "--sections" ? ParseToolNumber(value, 1, 128, &sections)
                                  : TakeAnalysisChoice(option, value, &choices);
  });
  RequireToolOperands(&parsed, 1, "one FILE");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  const char* path = parsed.operands[0].c_str();

  // The program's start-up runs in a scratch home that goes with the tool: the user's own
  // folders, queued rips and settings are never touched, and no worker is started for them.
  const ScratchFolders scratch("transcribe");
  if (!scratch.Made()) {
    std::fprintf(stderr, "transcribe: cannot make a temporary folder\n");
    return 1;
  }
  host::ui::Headless_EchoAlerts(stderr);
  StartApplication();
  g_TLAnalysisThreadLimit = sections;
  QueueAnalysisChoices(choices, path);
  const HeadlessOpenResult result = Shell_OpenFileHeadless(path);
  int status = 0;
  if (!result.opened) {
    std::fprintf(stderr, "transcribe: %s: %s\n", path,
                 result.failure.empty() ? "not opened" : result.failure.c_str());
    status = 1;
  } else {
    std::printf("onset_s,offset_s,frequency_hz,midi,cents,level_db,track,shown\n");
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t n = 0; n < list.count; ++n) {
        const TLNote& note = list.notes[n];
        if (note.partCount == 0) continue;
        const TLNotePart& part = note.parts[0];
        const int midi = static_cast<int>(std::lround(part.pitch));
        const double cents = (part.pitch - midi) * 100.0;
        const double db = part.level > 0 ? 20.0 * std::log10(part.level / 32767.0) : -193.0;
        std::printf("%.3f,%.3f,%.2f,%d,%+.0f,%.1f,%u,%d\n", note.start, note.end, part.frequency, midi, cents,
                    db, t + 1, NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f) ? 1 : 0);
      }
    }
  }
  ClearSong(false, false, 0, -1);
  TLReleaseWaveBuffers();
  StopApplication();
  host::ui::Headless_EchoAlerts(nullptr);
  return status;
}
