// The create-score command: the checks, the score preview, then score creation.
#include "shell/create_score_command.h"

#include <cstdint>

#include "audio/playback.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "waveview/waveview_paint.h"

CreateScoreResult Shell_CreateScore(bool transfer) {
  // The preview between the checks and the creation reads the tracks with their lists merged, as
  // creation does.
  const uint8_t mergedBefore = g_TLMergedNoteLists;
  // A song whose notes are all still a captured sequence (just ripped or opened from audio) is
  // transcribed first, as the road from analysed audio does, instead of being refused.
  TranscribeUntranscribedTracks();
  SetMergedNoteLists(1);
  CreateScoreResult result =
      CheckScoreCreation(g_TLRecording != 0 || g_TLRecordingMidi != 0, g_TLOpeningWave != 0);
  if (result.outcome == CreateScoreOutcome::kCreated) {
    RunScorePreviewPass();
    result = CreateScoreFromTracks(transfer);
  }
  SetMergedNoteLists(mergedBefore);
  return result;
}

CreateScoreResult CreateScoreFromAnalysedTracks() {
  TranscribeAnalysedTracks();
  return Shell_CreateScore(true);
}
