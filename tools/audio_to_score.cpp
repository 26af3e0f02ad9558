// audio_to_score IN [--musicxml OUT.xml] [--opt OUT.opt] [--midi OUT.mid] [--pdf OUT.pdf]
// [--max-notes N | --rip-option ROW] [--time N/D]: the engine's whole road from audio to a score
// without windows. The analysis takes the preset a window user chooses in the rip options dialog
// (by default twelve notes, for music with chords) and the metre chosen in the new-recording
// dialog of a first track before the audio is opened (analysis_choices.h); a MIDI file brings its
// notes and its metre. Opens and analyses the audio
// file as `melograver
// --headless` does (notes, the rhythm of each track, and the score created from the tracks), prints
// what it found ending with the score ("  score made: 1 staff, 1 page, 8 bars, version 5; ..."),
// (a MIDI file opens as tracks of notes, and their score is made as the File menu's Create Score
// makes it), checks the score whole and writes the files asked for: the score as MusicXML, as a score file,
// as its MIDI performance and as its drawn pages.
//
// Exit status: 0 when the score was made and every file written, 1 otherwise, 2 for a refused
// command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "analysis_choices.h"
#include "export/musicxml_export.h"
#include "export/score_midi_export.h"
#include "host/command_line.h"
#include "host/font_leaks.h"
#include "host/ui.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/files/score_summary.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/walk/staff_events.h"
#include "scorebuild/create_score.h"
#include "scorebuild/score_invariants.h"
#include "scratch_folders.h"
#include "shell/create_score_command.h"
#include "shell/headless_open.h"
#include "shell/score_pages_output.h"
#include "shell/start_up.h"
#include "song/song_globals.h"
#include "tool_command_line.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "audio_to_score",
    "IN",
    "Opens an audio or MIDI file as the program does, makes its score, checks it and writes it out.",
    {{"--musicxml", "write the score as MusicXML", "OUT.xml"},
     {"--opt", "write the score file", "OUT.opt"},
     {"--midi", "write the score's staves as the tracks of a Standard MIDI File (not its performance)",
      "OUT.mid"},
     {"--pdf", "draw the score's pages into a PDF file", "OUT.pdf"},
     {"--max-notes", kMaxNotesHelp, "N"},
     {"--rip-option", kRipOptionHelp, "ROW"},
     {"--time", kTimeHelp, "N/D"}},
    "Exit status: 0 when the score was made and written, 1 when it was not, 2 for a refused\n"
    "command line.\n"};

}  // namespace

int main(int argc, char** argv) {
  Task_RecordMainTask();  // message boxes (why a file did not open) show on the main task only
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  AnalysisChoices choices;
  TakeToolOptions(&parsed, [&choices](const std::string& option, const char* value) {
    if (option == "--time") return TakeMetreChoice(value, &choices);
    return !IsAnalysisChoiceOption(option) || TakeAnalysisChoice(option, value, &choices);
  });
  RequireToolOperands(&parsed, 1, "one IN");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  // An output not asked for stays null.
  const auto given = [&parsed](const char* option) -> std::optional<std::string> {
    if (!parsed.Has(option)) return std::nullopt;
    return parsed.Value(option);
  };
  const std::optional<std::string> musicXmlName = given("--musicxml");
  const std::optional<std::string> optName = given("--opt");
  const std::optional<std::string> midiName = given("--midi");
  const std::optional<std::string> pdfName = given("--pdf");
  const char* musicXml = musicXmlName ? musicXmlName->c_str() : nullptr;
  const char* opt = optName ? optName->c_str() : nullptr;
  const char* midi = midiName ? midiName->c_str() : nullptr;
  const char* in = parsed.operands[0].c_str();

  // The program's start-up runs in a scratch home that goes with the tool: the user's own
  // folders, queued rips and settings are never touched, and no worker is started for them.
  const ScratchFolders scratch("audio_to_score");
  if (!scratch.Made()) {
    std::fprintf(stderr, "audio_to_score: cannot make a temporary folder\n");
    return 1;
  }
  host::ui::Headless_EchoAlerts(stderr);
  StartApplication();
  if (!ChooseSongMetre(choices, in, "audio_to_score")) return 1;
  QueueAnalysisChoices(choices, in);
  const HeadlessOpenResult opened = Shell_OpenFileHeadless(in);
  if (!opened.opened || opened.score) {
    std::fprintf(stderr, "audio_to_score: %s: %s\n", in,
                 opened.failure.empty() ? "not opened" : opened.failure.c_str());
    return 1;
  }
  // The open made the score from the notes it found (its last line says so). A MIDI file opens
  // as tracks of notes with their own bars, and the score is made from them as the File menu's
  // Create Score does.
  std::printf("%s\n", Shell_OpenedLine(in, opened).c_str());
  if (g_ScorePageCount == 0 && g_TLTrackCount > 0) {
    const CreateScoreResult created = Shell_CreateScore(true);
    if (!created.message.empty()) std::fprintf(stderr, "audio_to_score: %s\n", created.message.c_str());
  }
  if (g_ScorePageCount == 0) {
    std::fprintf(stderr, "audio_to_score: no score made\n");
    return 1;
  }
  int status = 0;
  for (const std::string& problem : CheckCreatedScore()) {
    std::fprintf(stderr, "audio_to_score: damaged score: %s\n", problem.c_str());
    status = 1;
  }
  const auto write = [&status](const char* path, const char* what, auto&& writer) {
    if (path == nullptr) return;
    // The engine takes absolute paths (a relative one would name a volume).
    std::error_code ignored;
    const std::u16string wide = Str_Utf8ToUtf16(std::filesystem::absolute(path, ignored).string());
    if (!writer(wide.c_str())) {
      std::fprintf(stderr, "audio_to_score: cannot write %s %s\n", what, path);
      status = 1;
    }
  };
  write(musicXml, "MusicXML", [](const TCHAR* p) { return ExportMusicXml(p); });
  write(opt, "score file", [](const TCHAR* p) { return WriteScoreFile(p, true, false, false); });
  write(midi, "MIDI", [](const TCHAR* p) { return ExportScoreMidi(p); });
  if (pdfName) {
    const ScorePagesWritten pages = Shell_WriteScorePages(*pdfName, "");
    if (!pages.ok) {
      std::fprintf(stderr, "audio_to_score: cannot write PDF %s: %s\n", pdfName->c_str(),
                   pages.error.c_str());
      status = 1;
    }
  }
  return status;
}
