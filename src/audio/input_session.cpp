// The input session: the preparation of an opening, the session's start and end, the current
// wave format and block buffers, working wave files.
#include "audio/input_session.h"

#include <cstdlib>
#include <cstring>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "platform/engine_hooks.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/platform_globals.h"
#include "platform/text.h"
#include "song/app_settings.h"
#include "song/document_record.h"
#include "song/rip_list.h"
#include "song/rip_options.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"

TLWaveWriter g_TLWaveWriter{};

namespace {

// The format block that `TLCurrentWaveFormat` points to between uses.
TLWaveFormat g_defaultWaveFormat{kTLWaveTagPcm, 0, 0, 0, 0, 0, 0, {0, 0}};

bool IsDefaultFormat(const TLWaveFormat* format) { return format == &g_defaultWaveFormat; }

}  // namespace

TLWaveFormat* TLCurrentWaveFormat = &g_defaultWaveFormat;
uint32_t TLCurrentWaveFormatBytes = sizeof(TLWaveFormat);

void UseDefaultFormat() {
  if (!IsDefaultFormat(TLCurrentWaveFormat)) std::free(TLCurrentWaveFormat);
  TLCurrentWaveFormat = &g_defaultWaveFormat;
  TLCurrentWaveFormatBytes = sizeof(TLWaveFormat);
}

void TLReleaseWaveBuffers() {
  UseDefaultFormat();
  for (int i = 0; i < kTLMaxAnalysisChannels; ++i) {
    std::free(g_TLChannelBlockBuffers[i]);
    g_TLChannelBlockBuffers[i] = nullptr;
    g_TLChannelBlockBytes[i] = 0;
  }
}

bool TLPrepareOpenTrack(const TCHAR* path, bool newTrack) {
  if (g_TLInputSession.recording.load() != 0 || g_TLInputSession.finishState.load() != -1) {
    Msg_Report(0, "ER_TLcapturing");
    return false;
  }
  if (TLOpeningFile.load() != 0 || g_TLOpenTaskRunning.load()) {
    Msg_Report(0, "ER_TLopening");
    return false;
  }
  if (File_GetFreeSpace(nullptr) <= kTLOpenMinFreeBytes) {
    Msg_Report(0, "ER_TLdiscsp1min");
    return false;
  }
  if (!TLAskRipOptions()) return false;
  const bool hadTracks = g_TLTrackCount > 0;
  if (hadTracks && !StartNewSong(false, false)) return false;
  if (g_TLTrackCount == 0 || newTrack) {
    if (g_TLTrackCount == 0) g_TLSameInstrumentAllTracks = 0;
    const uint32_t position = g_TLTrackCount > 0 ? static_cast<uint32_t>(g_TLCurrentTrack + 1) : 0;
    if (!TLInsertNewTrack(position, 0, 0, 1, 1, 4)) return false;
  }
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;
  TLSetTrackFlagBits(g_TLCurrentTrack, kTLTrackFlagSequence);
  TCHAR name[kTLNameUnits];
  Msg_LookupKey("MGS_TLTrack", name, kTLNameUnits);
  TLSetTrackName(g_TLCurrentTrack, name);
  SetNoteMode(8, 0);
  g_EngineHooks.setWaveviewScaleMode(32, 0);
  SelectCurrentTrack(g_TLCurrentTrack, 0);
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(path, nullptr, nullptr, base, nullptr);
  SetCurrentProjectRip(base);
  return true;
}

void TLBeginOpeningSession() {
  g_EngineHooks.openWaveviewWindows();
  g_TLInputSession.behindSeconds = 0.0f;
  g_TLInputSession.sessionStartTime =
      static_cast<float>(Time_Centiseconds() / 100.0 + TLGetTrackDuration(-1));
  g_TLInputSession.tailPending = 0;
  TLStoreUndoStep(nullptr, 0, -1);
  Msg_ShowHint("MGS_TLescapetostoploading");
  g_EngineHooks.updateWaveviewTitle();
}

int TLEndInputSession() {
  TLStopMidiPlayback();
  g_TLInputSession.capturing = 0;
  g_TLStopRequest = 1;
  Task_Resume(&g_TLInputSession.captureTask);
  Task_Resume(&TLOpenTaskHandle);
  TLRescrambleCurrentWave();
  g_TLInputSession.recording = 0;
  TLOpenStage = 0;
  g_TLInputSession.finishState = -1;
  // A MIDI-driver run leaves nothing behind for the next one.
  if (g_TLMidiDriverMode != 0) {
    ClearSong(false, false, 0, -1);
    InputSessionEndedHook();
  }
  g_TLStopRequest = 0;
  return 0;
}

void TLFinaliseInput() {
  Msg_ShowHint("MGS_TLblank");
  g_EngineHooks.refreshWaveviewIf(0);
}

void TLStopOpeningInput() {
  if (g_TLMidiDriverMode != 0) return;
  TLStopMidiPlayback();
  g_TLStopRequest = 1;
  Task_Resume(&g_TLInputSession.captureTask);
}

int TLCreateWorkingWave(int32_t track) {
  if (track == -1) track = g_TLCurrentTrack;
  TCHAR path[kFolderPathUnits];
  if (track < 0 || !TLGetTrackFilePath(path, kFolderPathUnits, static_cast<uint32_t>(track), u"fw", 0)) {
    return 1;
  }
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLWaveWriterDestroy(&g_TLWaveWriter);
  TLWaveWriterInit(&g_TLWaveWriter);
  TLWaveWriterOpen(&g_TLWaveWriter, path, TLCurrentWaveFormat, kTLWaveWriterModeWrite);
  const bool created = g_TLWaveWriter.file != nullptr;
  TLWaveWriterClose(&g_TLWaveWriter);
  const bool closed = g_TLWaveWriter.file == nullptr;
  Mutex_Unlock(&TLWaveFileLock);
  TLResetRecordedLength();
  return created && closed ? 0 : 1;
}

void TLDeleteWorkingWaves(bool all, bool keepA, bool keepB) {
  if (g_TLInputSession.recording.load() == 0) TLReleaseWaveBuffers();
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLWaveWriterDestroy(&g_TLWaveWriter);
  if (!keepA && !keepB) {
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
      if (!all && static_cast<int32_t>(track) != g_TLCurrentTrack) continue;
      TCHAR path[kFolderPathUnits];
      if (TLGetTrackFilePath(path, kFolderPathUnits, track, u"fw", 0) && File_Exists(path)) {
        File_Delete(path);
      }
    }
  }
  Mutex_Unlock(&TLWaveFileLock);
}

void TLRescrambleCurrentWave() {
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLScrambleWorkingWave();
  Mutex_Unlock(&TLWaveFileLock);
}

void TLResetInputSessionForTests() {
  g_TLInputSession.recording = 0;
  g_TLInputSession.finishState = -1;
  g_TLInputSession.capturing = 0;
  g_TLInputSession.leadIn = 0;
  g_TLInputSession.tailPending = 0;
  g_TLInputSession.recordedBytes = 0;
  g_TLInputSession.recordedSeconds = 0.0f;
  g_TLInputSession.sessionStartTime = 0.0f;
  g_TLInputSession.behindSeconds = 0.0f;
  g_TLInputSession.captureTask = TaskHandle{};
  g_TLStopRequest = 0;
  TLWaveWriterDestroy(&g_TLWaveWriter);
}
