// Developer tool: prints the notes of a project file (".qtl", "Backup" files too) as CSV.
//
//   project_dump [--help] FILE
//
// One header line, then one line per note of every note list of every track: track, list, note
// index, start and end (seconds), pitch and level of part 0 (the MIDI pitch and the 0..255
// level), and the number of parts. The file is opened as the program opens it (checked); every
// message the open shows goes to standard error as a line. Exit status 0 when the project was
// read (a project without tracks prints the header alone), 1 when it could not be, 2 for a
// refused command line.
//
// The tool only reads: the program's folders (which the project reader writes working files
// into) are made in a temporary folder that is removed at the end, never in the user's own.
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/audio_reports.h"
#include "host/command_line.h"
#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "single_file_tool.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "project_dump",
    "FILE",
    "Prints the notes of a project file as CSV.",
    {},
    "Exit status: 0 when the project was read, 1 when it could not be, 2 for a refused command\n"
    "line.\n"};

}  // namespace

int main(int argc, char** argv) {
  SingleFileTool tool;
  if (const int status = StartSingleFileTool(kCommandLine, "project_dump", argc, argv, &tool); status >= 0)
    return status;
  const std::string& name = tool.name;
  const std::u16string& path = tool.path;
  // Keep the score (no working files are deleted); "Backup" files open as well. A project that
  // holds no tracks prints the header alone.
  if (!TLOpenProjectOutcome(path.c_str(), true).Read()) {
    std::fprintf(stderr, "project_dump: cannot read %s\n", name.c_str());
    TLResetSongForTests();
    return host::kExitFailure;
  }
  std::printf("track,list,note,start,end,pitch,level,parts\n");
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    for (uint32_t l = 0; l < kTLNoteListsPerTrack; ++l) {
      const TLNoteList& list = g_TLTracks[t].lists[l];
      for (uint32_t i = 0; i < list.count; ++i) {
        const TLNote& note = list.notes[i];
        const bool hasPart = note.partCount > 0;
        std::printf("%u,%u,%u,%.4f,%.4f,%.2f,%d,%u\n", t, l, i, static_cast<double>(note.start),
                    static_cast<double>(note.end), hasPart ? static_cast<double>(note.parts[0].pitch) : 0.0,
                    hasPart ? note.parts[0].level : 0, static_cast<unsigned>(note.partCount));
      }
    }
  }
  TLResetSongForTests();
  return host::kExitOk;
}
