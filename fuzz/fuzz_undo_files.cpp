// Fuzz target for the readers of the track undo store's files, over a small song of two tracks
// whose notes carry analysis objects.
//
// Input: byte 0 picks the reader (its value modulo 3): 0 the object file read into the song's
// notes, 1 the id file read back as the redo note list of the current track, 2 a whole restore of
// a step: the rest of the input up to the first "\xff\xfe\xfd" is the step's snapshot (analysis
// slots naming objects by id, which the song's objects are handed back by), what follows it the
// step's object file. Afterwards the song is saved, so that whatever the readers left is a song
// the writer can walk, and everything is freed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_folder_home.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

std::string g_folder;

void SetUpOnce() {
  if (!g_folder.empty()) return;
  setenv("XDG_CONFIG_HOME", (melo_test::RunFolder("melo-fuzz-undo").string() + "/config").c_str(), 1);
  g_folder = melo_test::UseRunFolderAsHome("melo-fuzz-undo");
}

// Two tracks of three notes, each note with one analysis object of four frames.
void BuildSong() {
  for (uint32_t t = 0; t < 2; ++t) {
    TLAddTrack(t, 1, 1, 1, 0, 0, -1);
    g_TLTracks[t].framePeriod = 256.0 / 44100.0;
    g_TLTracks[t].frameCount = 400;
    for (int n = 0; n < 3; ++n) {
      if (!TLAddNote(t, 0)) return;
      TLNote& note = g_TLTracks[t].lists[0].notes[n];
      TLInitNote(&note, 1);
      note.start = 0.1f * static_cast<float>(n);
      note.end = note.start + 0.05f;
      auto* analysis = new TLNoteAnalysis();
      analysis->endFrame = 4;
      if (!TLAllocNoteAnalysis(analysis, 4, 2, nullptr)) {
        delete analysis;
        continue;
      }
      analysis->harmonicCount = 2;
      for (int f = 0; f < 4; ++f) analysis->fundamental[f] = 220.0f;
      analysis->id = TLTakeAnalysisId();
      note.parts[0].analysis = analysis;
    }
  }
  g_TLCurrentTrack = 0;
}

void WriteBytes(const std::u16string& path, const uint8_t* data, size_t size) {
  FILE* out = std::fopen(Str_Utf16ToUtf8(path.c_str()).c_str(), "wb");
  if (out == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (data == nullptr || size == 0) return 0;
  BuildSong();
  const int mode = data[0] % 3;
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  if (mode == 0) {
    const std::u16string path = Str_Utf8ToUtf16(g_folder + "/objects");
    WriteBytes(path, rest, restSize);
    ReadUndoObjectFile(path.c_str());
  } else if (mode == 1) {
    g_TLUndoRing.writeIndex = 1;
    WriteBytes(std::u16string(MakeUndoStepName(0, 1)) + u"ID", rest, restSize);
    TLUndoNoteList list{};
    InitUndoNoteList(&list, -1, -1);
    CollectUndoNoteList(&list);
    FreeUndoNoteList(&list);
  } else {
    static const uint8_t kSeparator[] = {0xFF, 0xFE, 0xFD};
    const uint8_t* split = std::search(rest, rest + restSize, kSeparator, kSeparator + 3);
    const std::u16string base = MakeUndoStepName(0, 1);
    WriteBytes(base, rest, static_cast<size_t>(split - rest));
    const uint8_t* objects = split == rest + restSize ? split : split + 3;
    WriteBytes(base + u"D", objects, static_cast<size_t>(rest + restSize - objects));
    g_TLUndoRing.writeIndex = 0;
    TLReloadUndoSnapshot(1);
  }
  const std::u16string again = Str_Utf8ToUtf16(g_folder + "/again.qtl");
  TLSaveProject(again.c_str(), true, false, false, -1);
  TLResetUndo();
  TLResetUndoRingForTests();
  TLResetSongForTests();
  TLResetNoteAnalysisGlobals();
  TLResetProjectFileGlobals();
  return 0;
}
