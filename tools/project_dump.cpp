// Developer tool: prints the notes of a project file (".qtl", "Backup" files too) as CSV.
//
//   project_dump FILE.qtl
//
// One header line, then one line per note of list 0 of every track: track, note index, start
// and end (seconds), pitch and level of part 0 (the MIDI pitch and the 0..255 level), and the
// number of parts. The file is opened as the program opens it (checked; a damaged file prints
// nothing and exits with 1).
#include <cstdio>
#include <string>

#include "platform/folders.h"
#include "platform/text.h"
#include "song/project_file.h"
#include "song/song_globals.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: project_dump FILE.qtl\n");
    return 2;
  }
  // A file that cannot be opened fails the open without a project report: say so here rather
  // than print an empty table.
  if (std::FILE* probe = std::fopen(argv[1], "rb"); probe != nullptr) {
    std::fclose(probe);
  } else {
    std::fprintf(stderr, "project_dump: cannot open %s\n", argv[1]);
    return 1;
  }
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  const std::u16string path = Str_Utf8ToUtf16(argv[1]);
  // Keep the score (no working files are deleted) and accept "Backup" files as well.
  if (TLOpenProject(path.c_str(), false, true, false, -1) < 0 && g_TLProjectDiagnostics.reportCount != 0) {
    std::fprintf(stderr, "project_dump: cannot read %s (%s)\n", argv[1], g_TLProjectDiagnostics.lastKey);
    return 1;
  }
  std::printf("track,note,start,end,pitch,level,parts\n");
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t i = 0; i < list.count; ++i) {
      const TLNote& note = list.notes[i];
      const bool hasPart = note.partCount > 0;
      std::printf("%u,%u,%.4f,%.4f,%.2f,%d,%u\n", t, i, static_cast<double>(note.start),
                  static_cast<double>(note.end), hasPart ? static_cast<double>(note.parts[0].pitch) : 0.0,
                  hasPart ? note.parts[0].level : 0, static_cast<unsigned>(note.partCount));
    }
  }
  TLResetSongForTests();
  return 0;
}
