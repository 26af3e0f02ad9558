// audio_to_score IN [--musicxml OUT.xml] [--opt OUT.opt] [--midi OUT.mid]: the engine's whole road
// from audio to a score without windows. Opens and analyses the audio file as `melograver
// --headless` does (notes, the rhythm of each track, and the score created from the tracks), prints
// what it found ending with the score ("  score made: 1 staff, 1 page, 8 bars, version 5; ..."),
// checks the score whole and writes the files asked for: the score as MusicXML, as a score file and
// as its MIDI performance.
//
// Exit status: 0 when the score was made and every file written, 1 otherwise, 2 for a refused
// command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "export/musicxml_export.h"
#include "export/score_midi_export.h"
#include "export/staff_events.h"
#include "host/ui.h"
#include "platform/text.h"
#include "score/score_document.h"
#include "score/score_file.h"
#include "score/score_pages.h"
#include "score/score_summary.h"
#include "scorebuild/create_score.h"
#include "scorebuild/score_invariants.h"
#include "shell/headless_open.h"
#include "shell/start_up.h"
#include "song/song_globals.h"
#include "tool_args.h"

namespace {

int Usage(std::FILE* to) {
  std::fprintf(to, "usage: audio_to_score IN [--musicxml OUT.xml] [--opt OUT.opt] [--midi OUT.mid]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* musicXml = nullptr;
  const char* opt = nullptr;
  const char* midi = nullptr;
  const auto keep = [](const char** to) { return [to](const char* value) { return *to = value, true; }; };
  const ToolArgs args = ReadToolArgs(
      {.options = {{"--musicxml", keep(&musicXml)}, {"--opt", keep(&opt)}, {"--midi", keep(&midi)}},
       .maxFiles = 1},
      argc, argv);
  if (const int answered = AnswerToolArgs(args, 1, Usage); answered >= 0) return answered;
  const char* in = args.files[0];

  host::ui::Headless_EchoAlerts(stderr);
  StartApplication();
  const HeadlessOpenResult opened = Shell_OpenFileHeadless(in);
  if (!opened.opened || opened.score) {
    std::fprintf(stderr, "audio_to_score: %s: %s\n", in,
                 opened.failure.empty() ? "not opened as audio" : opened.failure.c_str());
    return 1;
  }
  // The open made the score from the notes it found (its last line says so).
  std::printf("%s\n", Shell_OpenedLine(in, opened).c_str());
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
  return status;
}
