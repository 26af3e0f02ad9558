// Fuzz target for the project file reader and the note analysis record reader.
//
// Input: byte 0 picks the reader (its value modulo 5): 0 open as the song, 1 open as the song
// with a backup expected, 2 rip mode, 3 open as an undo snapshot, 4 one note analysis record of
// version 40 + byte 1 modulo 36 under the flags of bytes 2 and 3. The rest is the file. After a
// successful open the song is saved again, so that whatever the reader accepted is also a song
// the writer can walk; then everything is freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/run_folder_home.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

std::string g_folder;

// Once: HOME and the data folder in a fresh temporary folder, so that working files the reader
// makes land there.
void SetUpOnce() {
  if (!g_folder.empty()) return;
  g_folder = melo_test::RunFolder("melo-fuzz-project").string();
  setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (g_folder + "/Documents").c_str(), 1);
  melo_test::UseRunFolderAsHome("melo-fuzz-project");
}

void ClearSnapshotSlots() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    for (TLNoteList& list : g_TLTracks[t].lists) {
      for (uint32_t i = 0; i < list.count; ++i) {
        for (TLNotePart& part : list.notes[i].parts) part.analysis = nullptr;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (data == nullptr || size == 0) return 0;
  const int mode = data[0] % 5;
  const std::string path = g_folder + "/input.qtl";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  const std::u16string widePath = Str_Utf8ToUtf16(path);

  if (mode == 4) {
    if (size < 4) return 0;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return 0;
    std::fseek(in, 3, SEEK_SET);
    auto* analysis = new TLNoteAnalysis();
    const int32_t version = 40 + data[1] % 36;
    const uint32_t flags = data[2] | (static_cast<uint32_t>(data[3]) << 8);
    if (TLReadNoteAnalysis(in, analysis, version, flags, (data[3] & 0x80) != 0)) {
      TLReleaseNoteAnalysis(analysis);
    }
    delete analysis;
    std::fclose(in);
    return 0;
  }

  if (mode == 2) {
    TLOpenProject(widePath.c_str(), false, false, false, 0);
  } else {
    const bool snapshot = mode == 3;
    const int32_t first = TLOpenProject(widePath.c_str(), mode == 1, mode == 1, snapshot, -1);
    if (snapshot) ClearSnapshotSlots();
    if (first >= 0) {
      const std::u16string again = Str_Utf8ToUtf16(g_folder + "/again.qtl");
      TLSaveProject(again.c_str(), true, false, false, -1);
    }
  }
  TLResetSongForTests();
  TLResetNoteAnalysisGlobals();
  TLResetProjectFileGlobals();
  return 0;
}
