// Fuzz target for the score MIDI export over streams of any content.
//
// Input: as for fuzz_score_file (bit 0 of byte 0 picks the "Backup" form, bit 1 asks for the
// up-conversion of old files; bit 2 plays with repeats ignored, bit 3 one track per voice; the rest
// is the file). Whatever the score reader accepts becomes the score document and is performed into
// MIDI bytes in memory, as a file and for playback; our own reader must accept every file the
// export builds. Repeat marks in any order must neither hang the walk nor leave the stores.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/smf_reader.h"
#include "export/score_midi_export.h"
#include "score/files/score_file.h"
#include "score/score_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool backup = (data[0] & 1) != 0;
  const bool upConvert = (data[0] & 2) != 0;
  auto doc = std::make_unique<ScoreDocument>();
  ParsedScoreFile parsed;
  if (!ParseScoreFile(data + 1, size - 1, backup, upConvert, *doc, parsed)) {
    FreeDocumentStreams(*doc);
    return 0;
  }
  ScoreMidiOptions options;
  options.ignoreRepeats = (data[0] & 4) != 0;
  options.optimise = !options.ignoreRepeats;
  options.oneVoicePerTrack = (data[0] & 8) != 0;
  options.espressivo = 2;
  options.rhythmStyle = 2;
  for (const bool playback : {false, true}) {
    SmfFile file;
    if (SmfParse(BuildScoreMidi(options, nullptr, nullptr, nullptr, playback, doc.get()), &file) !=
        SmfStatus::kOk)
      std::abort();
  }
  FreeDocumentStreams(*doc);
  return 0;
}
