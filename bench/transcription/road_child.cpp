// The whole road of one piece in the benchmark's child process (road_child.h).
#include "road_child.h"

#include <chrono>
#include <cstdint>

#include "dialogs/rip_options_dialog.h"
#include "score_column.h"
#include "shell/headless_open.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"

namespace melo_bench {

std::vector<double> OpenAndCollectNotes(const std::filesystem::path& wav, const std::filesystem::path& xml) {
  const auto start = std::chrono::steady_clock::now();
  const HeadlessOpenResult opened = Shell_OpenFileHeadless(wav.string());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  WriteScoreMusicXml(xml);
  std::vector<double> data = {opened.opened ? 1.0 : 0.0, seconds};
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t i = 0; i < list.count; ++i) {
      // The notes shown and scored: the level filter hides those a louder neighbour masks.
      if (list.notes[i].partCount == 0 ||
          !NotePassesLevelFilter(&list.notes[i], static_cast<int32_t>(t), -1.0f))
        continue;
      data.push_back(list.notes[i].start);
      data.push_back(list.notes[i].end);
      data.push_back(list.notes[i].parts[0].pitch);
    }
  }
  return data;
}

void ChooseMaxNotesRow(int maxNotes) {
  for (size_t entry = 0; entry < RipMaxNotesPresets.size(); ++entry) {
    if (RipMaxNotesPresets[entry].analysisValue == maxNotes) RipMaxNotesChoice = static_cast<uint8_t>(entry);
  }
}

}  // namespace melo_bench
