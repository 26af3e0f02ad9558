// TEMPORARY weak stand-ins for services of subsystems not built yet (see the header). Each
// definition drops out as soon as the owner's library defines the same symbol.
#include "audio/neighbour_stand_ins.h"

#include <algorithm>
#include <cstring>

#include "audio/open_wave_file.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

// Supplies weak definitions of variables and functions that the audio code links against, with
// just enough behaviour to run and test it. The analysis functions share `g_TLAnalysisStandIn`:
// planning resets it and sets the block count, blocks are then handed out and posted, and
// finishing updates the current track's frame count. Many of the others only add their name to a
// log that tests read through `TLStandInLogCopy`. `TLResetAudioStandInsForTests` puts the shared
// state back between tests.
#define MELO_STAND_IN __attribute__((weak))

std::mutex g_TLStandInLogMutex;
std::vector<std::string> g_TLStandInLog;
TLAnalysisStandInRecord g_TLAnalysisStandIn;
std::function<void()> g_TLAutoSaveStandInHook;

namespace {
// Takes the log's mutex itself, so a caller must not already hold it: `std::mutex` is not
// recursive.
void Log(const char* name) {
  std::lock_guard<std::mutex> hold(g_TLStandInLogMutex);
  g_TLStandInLog.emplace_back(name);
}
bool g_ripOptionsAccepted = true;
}  // namespace

std::vector<std::string> TLStandInLogCopy() {
  // The copy is made under the lock, so the caller can walk it while other threads go on logging.
  std::lock_guard<std::mutex> hold(g_TLStandInLogMutex);
  return g_TLStandInLog;
}

MELO_STAND_IN int32_t TLAnalysisStartFrame = 0;
MELO_STAND_IN uint8_t AutoSaveFlag = 0;
MELO_STAND_IN uint8_t g_TLMidiDriverMode = 0;
MELO_STAND_IN uint8_t g_TLSameInstrumentAllTracks = 1;

// ---- Analysis ----------------------------------------------------------------------------------

MELO_STAND_IN void TLPlanAnalysisSections(uint32_t sampleCount) {
  // Clears the counters and kept blocks of an earlier run, so planning has to come before the
  // other analysis calls.
  g_TLAnalysisStandIn = TLAnalysisStandInRecord{};
  g_TLAnalysisStandIn.plannedSamples = sampleCount;
  const int64_t blockSamples = TLGetBlockSamples();
  // Rounds up so that a partly filled last block counts: 100,000 samples in blocks of 65,536 give
  // 2. The sum is 64-bit and cannot wrap near the top of `sampleCount`. A block size of 0 gives no
  // blocks.
  g_TLAnalysisStandIn.blockCount =
      blockSamples > 0 ? static_cast<int32_t>((sampleCount + blockSamples - 1) / blockSamples) : 0;
}

MELO_STAND_IN bool TLStartHarmonicAnalysis(bool sectionsMode) {
  static_cast<void>(sectionsMode);
  g_TLAnalysisStandIn.started = true;
  return true;
}

MELO_STAND_IN int32_t TLNextSectionBlock(int32_t* block) {
  // Hands out 0 to `blockCount` - 1 in order, once each; after that it returns -1 and leaves
  // `*block` unchanged.
  if (g_TLAnalysisStandIn.nextBlock >= g_TLAnalysisStandIn.blockCount) return -1;
  *block = g_TLAnalysisStandIn.nextBlock++;
  return 0;
}

MELO_STAND_IN void TLPostSectionBlock(uint32_t section, int32_t block) {
  static_cast<void>(section);
  static_cast<void>(block);
  // Only channel 0 is kept. The samples are copied because the record must outlive the shared
  // buffer's present content.
  const auto* samples = static_cast<const int16_t*>(g_TLChannelBlockBuffers[0]);
  const size_t count = g_TLChannelBlockBytes[0] / sizeof(int16_t);
  // Copies are kept for tests of small files only; a long file is just counted.
  constexpr size_t kMaxKeptSamples = size_t{32} << 20;
  // The estimate takes the earlier blocks to be as long as this one. With 65,536 samples a block,
  // 512 blocks are kept; later ones raise only `postedBlocks`, so the two counts can differ.
  if ((g_TLAnalysisStandIn.blocks.size() + 1) * count <= kMaxKeptSamples) {
    g_TLAnalysisStandIn.blocks.emplace_back(samples, samples + count);
  }
  ++g_TLAnalysisStandIn.postedBlocks;
}

MELO_STAND_IN void TLJoinSectionSeams() { g_TLAnalysisStandIn.joined = true; }

MELO_STAND_IN void TLFinishHarmonicAnalysis() {
  g_TLAnalysisStandIn.finished = true;
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return;
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  // The frame length is the divisor below.
  if (track.frameLength == 0) return;
  // What the commit of every planned block leaves: the frames the analysed samples fill.
  const uint32_t frames = static_cast<uint32_t>(
      (static_cast<uint64_t>(g_TLAnalysisStandIn.plannedSamples) + track.frameLength - 1) /
      track.frameLength);
  // Never shortens the track. 100,000 planned samples at 441 a frame round up to 227 frames, and a
  // track that already has 300 keeps them.
  track.frameCount = std::max(track.frameCount, frames);
}

MELO_STAND_IN float TLGetAnalysisProgress() {
  // Without planned blocks the progress is 0, which also avoids dividing by zero.
  if (g_TLAnalysisStandIn.blockCount == 0) return 0.0f;
  return static_cast<float>(g_TLAnalysisStandIn.postedBlocks) / g_TLAnalysisStandIn.blockCount;
}

// ---- Live notes, partial tables, note counts, live mode -----------------------------------------

MELO_STAND_IN void TLCheckNewFrames(int32_t finish, int32_t reset) {
  // A nonzero `finish` wins over `reset`, so a call with both is logged as finish.
  Log(finish != 0 ? "TLCheckNewFrames(finish)" : reset != 0 ? "TLCheckNewFrames(reset)" : "TLCheckNewFrames");
}
MELO_STAND_IN void TLAllocPartialTables() { Log("TLAllocPartialTables"); }
MELO_STAND_IN void TLFreePartialTables() { Log("TLFreePartialTables"); }
MELO_STAND_IN void TLResetInstrumentNoteCounts(int32_t track) {
  static_cast<void>(track);
  Log("TLResetInstrumentNoteCounts");
}
MELO_STAND_IN bool TLReadRecordedWaveData() {
  Log("TLReadRecordedWaveData");
  return false;
}

// ---- Finishing steps -------------------------------------------------------------------------------

MELO_STAND_IN bool TLPurifyTrackNotes() {
  Log("TLPurifyTrackNotes");
  return true;
}
MELO_STAND_IN void TLResetNotePartSlots() { Log("TLResetNotePartSlots"); }
MELO_STAND_IN void TLStartInstrumentFingerprints(int32_t, int32_t) { Log("TLStartInstrumentFingerprints"); }
MELO_STAND_IN void TLDetectRhythm(int32_t) { Log("TLDetectRhythm"); }
MELO_STAND_IN void RefreshWaveviewIf(int32_t) {}
MELO_STAND_IN void HideInputMeter() { Log("HideInputMeter"); }
MELO_STAND_IN void AutoSaveProject(int32_t) {
  Log("AutoSaveProject");
  // Runs after `Log` has released its mutex, so the hook may read the log itself. An empty hook is
  // skipped because calling it would throw.
  if (g_TLAutoSaveStandInHook) g_TLAutoSaveStandInHook();
}
MELO_STAND_IN void UpdateWaveviewScrollbars(int32_t, int32_t, int32_t) { Log("UpdateWaveviewScrollbars"); }
MELO_STAND_IN void Window_Invalidate(int32_t) {}
MELO_STAND_IN void Msg_ShowHint(const char*) {}

// ---- Shell, rip options, track editor, views ----------------------------------------------------

MELO_STAND_IN bool TLAskRipOptions() { return g_ripOptionsAccepted; }

MELO_STAND_IN bool TLInsertNewTrack(uint32_t position, int32_t, int32_t, int32_t, int32_t, int32_t) {
  // The current track moves to the new position only when the table accepted the track; a refusal
  // leaves it as it was.
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return false;
  g_TLCurrentTrack = static_cast<int32_t>(position);
  return true;
}

MELO_STAND_IN void SetScaleMode(int32_t, int32_t) {}
MELO_STAND_IN void TLStoreUndoStep(int32_t, int32_t, int32_t, int32_t, int32_t) {}
MELO_STAND_IN void UpdateWaveviewTitle() {}
MELO_STAND_IN void TLStopMidiPlayback() {}

void TLSetRipOptionsAnswerForTests(bool accepted) { g_ripOptionsAccepted = accepted; }

void TLResetAudioStandInsForTests() {
  {
    // The inner block limits the lock to the log; the state reset below it is not covered by this
    // mutex.
    std::lock_guard<std::mutex> hold(g_TLStandInLogMutex);
    g_TLStandInLog.clear();
  }
  g_TLAnalysisStandIn = TLAnalysisStandInRecord{};
  g_ripOptionsAccepted = true;
  g_TLAutoSaveStandInHook = nullptr;
  // These four are weak symbols: where another library defines one, the assignment resets that
  // library's variable.
  AutoSaveFlag = 0;
  g_TLMidiDriverMode = 0;
  g_TLSameInstrumentAllTracks = 1;
  TLAnalysisStartFrame = 0;
}
