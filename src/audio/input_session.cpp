// The input session: the preparation of an opening, the session's start and end, the current
// wave format and block buffers, working wave files.
#include "audio/input_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_run.h"
#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/timers.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "platform/windows/windows.h"
#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/rip_options.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"

// Carries an input session from preparation to teardown. An opening first passes the checks and
// track setup of `TLPrepareOpenTrack`, then `TLBeginOpeningSession` sets the clocks and views;
// `TLEndInputSession` winds down recordings and openings alike. Stops are cooperative: a stop
// request is set, sleeping tasks are resumed, and the tasks see the request themselves. The status
// functions turn byte and sample positions, which the capture and analysis sides advance, into
// seconds for the display. The one wave writer is shared, and the functions that create, delete or
// scramble working waves hold `TLWaveFileLock` while they do so.
TLWaveWriter g_TLWaveWriter{};
TLCaptureSession g_TLCaptureSession;
TCHAR g_TLRecordStatusText[kTLRecordStatusUnits] = {};
int32_t g_TLRecordButtonState = 0;

namespace {

// A forced stop waits this long at its end for the tasks it woke.
constexpr uint32_t kForcedStopSettleMs = 500;

// The format block that `TLCurrentWaveFormat` points to between uses.
TLWaveFormat g_defaultWaveFormat{kTLWaveTagPcm, 0, 0, 0, 0, 0, 0, {0, 0}};

// Compares addresses, not contents: a heap copy whose fields equal the default block still counts
// as a file's format and gets freed.
bool IsDefaultFormat(const TLWaveFormat* format) { return format == &g_defaultWaveFormat; }

}  // namespace

// The status code below reads through this pointer without a null test, so it must point at a
// valid block at all times. A block other than the default must come from `malloc`, since
// `UseDefaultFormat` passes it to `std::free`.
TLWaveFormat* TLCurrentWaveFormat = &g_defaultWaveFormat;
uint32_t TLCurrentWaveFormatBytes = sizeof(TLWaveFormat);

// The static block must not reach `std::free`, hence the test. A second call in a row finds the
// default already in place and frees nothing.
void UseDefaultFormat() {
  if (!IsDefaultFormat(TLCurrentWaveFormat)) std::free(TLCurrentWaveFormat);
  TLCurrentWaveFormat = &g_defaultWaveFormat;
  TLCurrentWaveFormatBytes = sizeof(TLWaveFormat);
}

void TLReleaseWaveBuffers() {
  UseDefaultFormat();
  for (int i = 0; i < kTLMaxAnalysisChannels; ++i) TLFreeChannelBlockBuffer(i);
}

// The path serves only for its base name; the file is not opened here. The refusals that change
// nothing come first, and the rip options are asked before the current song is given up, so
// cancelling them leaves the song as it was.
bool TLPrepareOpenTrack(const TCHAR* path, bool newTrack) {
  // A finish state other than -1 means a take is still being finished, which refuses the opening
  // even when the recording flag is already 0.
  if (g_TLInputSession.recording.load() != 0 || g_TLInputSession.finishState.load() != -1) {
    Msg_Report(0, "ER_TLcapturing");
    return false;
  }
  if (TLOpeningFile.load() != 0 || g_TLOpenTaskRunning.load()) {
    Msg_Report(0, "ER_TLopening");
    return false;
  }
  // The limit itself is refused: 104,857,599 free bytes stop the opening, while 104,857,600 (100
  // MiB) let it go on.
  if (File_GetFreeSpace(nullptr) <= kTLOpenMinFreeBytes) {
    Msg_Report(0, "ER_TLdiscsp1min");
    return false;
  }
  if (!TLAskRipOptions()) return false;
  const bool hadTracks = g_TLTrackCount > 0;
  if (hadTracks && !StartNewSong(false, false)) return false;
  // The count is read afresh here, after `StartNewSong`, so a song that is now empty gets a track
  // even when `newTrack` is false.
  if (g_TLTrackCount == 0 || newTrack) {
    if (g_TLTrackCount == 0) SetSameInstrumentAllTracks(false);
    // The new track goes right behind the current one: with track 2 current the position is 3, and
    // in an empty song it is 0.
    const uint32_t position = g_TLTrackCount > 0 ? static_cast<uint32_t>(g_TLCurrentTrack + 1) : 0;
    if (!g_Hooks.insertNewTrack(position, 0, 0, 1, 1, 4)) return false;
  }
  // Marking works on whichever track is current, so it has to follow the insertion.
  if (!TLMarkInputTrack()) return false;
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(path, nullptr, nullptr, base, nullptr);
  SetCurrentProjectRip(base);
  return true;
}

bool TLMarkInputTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;
  TLSetTrackFlagBits(g_TLCurrentTrack, kTLTrackFlagSequence);
  TCHAR name[kTLNameUnits];
  Msg_LookupKey("MGS_TLTrack", name, kTLNameUnits);
  TLSetTrackName(g_TLCurrentTrack, name);
  g_Hooks.setNoteMode(8, 0);
  g_Hooks.setWaveviewScaleMode(32, 0);
  g_Hooks.selectCurrentTrack(g_TLCurrentTrack, 0);
  return true;
}

void TLBeginOpeningSession() {
  g_Hooks.openWaveviewWindows();
  g_TLCaptureSession.behindSeconds = 0.0f;
  SetInputLatency(0.0f);
  SetInputProcessorLoad(0.0f);
  // Dividing by 100.0 keeps the hundredths: a clock of 12345 and a track of 10 s give 133.45.
  g_TLCaptureSession.sessionStartTime =
      static_cast<float>(Time_Centiseconds() / 100.0 + TLGetTrackDuration(-1));
  TLSetRecordingTailPending(false);
  TLStoreUndoStep(nullptr, 0, -1);
  Msg_ShowHint("MGS_TLescapetostoploading");
  if (g_TLMidiDriverMode != 0) TLCreateMidiEchoTask(false);
  g_Hooks.updateWaveviewTitle();
}

int TLEndInputSession() {
  TLStopMidiPlayback();
  // The flag is cleared before the input unit is stopped. A unit that fails to stop is reported,
  // but the teardown still runs to its end.
  if (g_TLCaptureSession.capturing.load() != 0) {
    g_TLCaptureSession.capturing = 0;
    if (TLRunInputUnit(false) != 0) TLReportErrorText(u"Error with CoreAudio recording buffer (4)");
  }
  // The request is set before the resumes, so a task that wakes finds it and ends instead of going
  // back to its work.
  RequestStop();
  Task_Resume(&g_TLCaptureSession.captureTask);
  Task_Resume(&TLOpenTaskHandle);
  // Waits until the open task is between two blocks.
  Mutex_Lock(&TLLiveReadLock, kWaitForever);
  // Nothing is done under the lock. The live reader holds it while it reads and posts a block, so
  // having obtained it once shows that no such block is in progress.
  Mutex_Unlock(&TLLiveReadLock);
  TLStopMidiEchoTask();
  TLRescrambleCurrentWave();
  SetInputRecording(false);
  SetRecordingWave(false);
  SetOpenStage(0);
  SetInputFinishState(-1);
  TLReleaseCaptureBuffers();
  // The one-second timer of the session lives on the main loop.
  MainQueue_Post([] { MacTimer::KillTimer(0, kTLInputTimerId); });
  // A MIDI-driver run leaves nothing behind for the next one.
  if (g_TLMidiDriverMode != 0) {
    ClearSong(false, false, 0, -1);
    InputSessionEndedHook();
  }
  // Comes last so that the request stays visible throughout the teardown. Left set, it would make
  // the next session's live loop stop at its first wait.
  ClearStopRequest();
  return 0;
}

void TLFinaliseInput() {
  // The tail goes back before the views are refreshed, so they are drawn with the complete track.
  if (g_TLInputSession.tailPending.load() != 0 && g_TLMidiDriverMode == 0)
    g_Hooks.putBackRecordingTail(g_TLInputSession.leadIn.load() != 0);
  TLSetRecordButtonState(0);
  g_Hooks.refreshWaveviewPointer();
  g_Hooks.refreshWaveviewIf(0);
  Msg_ShowHint("MGS_TLblank");
  SetProjectModified(0, -1);
}

// Only asks: it returns without waiting for the opening to end, unlike the forced road of
// `TLStopInput`.
void TLStopOpeningInput() {
  if (g_TLMidiDriverMode != 0) return;
  TLStopMidiPlayback();
  RequestStop();
  Task_Resume(&g_TLCaptureSession.captureTask);
}

// The file comes into being by opening the writer and closing it at once. A track of -1 stands for
// the current one; if that is negative too, the result is 1 before the lock is taken.
int TLCreateWorkingWave(int32_t track) {
  if (track == -1) track = g_TLCurrentTrack;
  TCHAR path[kFolderPathUnits];
  if (track < 0 || !TLGetTrackFilePath(path, kFolderPathUnits, static_cast<uint32_t>(track), u"fw", 0)) {
    return 1;
  }
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  // An earlier use may have left the shared writer holding something, so it is torn down before
  // being initialised again.
  TLWaveWriterDestroy(&g_TLWaveWriter);
  TLWaveWriterInit(&g_TLWaveWriter);
  TLWaveWriterOpen(&g_TLWaveWriter, path, TLCurrentWaveFormat, kTLWaveWriterModeWrite);
  const bool created = g_TLWaveWriter.file != nullptr;
  TLWaveWriterClose(&g_TLWaveWriter);
  const bool closed = g_TLWaveWriter.file == nullptr;
  Mutex_Unlock(&TLWaveFileLock);
  TLResetRecordedLength();
  // Success needs both halves: a file handle after the open and none after the close.
  return created && closed ? 0 : 1;
}

void TLDeleteWorkingWaves(bool all, bool keepA, bool keepB) {
  // During a recording the format and block buffers are in use by the live reader, so they are
  // kept.
  if (g_TLInputSession.recording.load() == 0) TLReleaseWaveBuffers();
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLWaveWriterDestroy(&g_TLWaveWriter);
  // Either keep flag spares the files, but the writer has been destroyed by then in any case.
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

bool TLStopInput(bool force) {
  if (!force) {
    if (TLOpeningFile.load() != 0) {
      TLStopOpeningInput();
    } else {
      TLToggleWaveRecording(false);
    }
    g_Hooks.requestWaveviewRedraw();
    return true;
  }
  if (TLIsMidiPlaying(false)) TLStopMidiPlayback();
  // As at a session's end, the request precedes the resumes. Both tasks are woken because either
  // may be the one asleep.
  RequestStop();
  Task_Resume(&g_TLCaptureSession.captureTask);
  Task_Resume(&TLOpenTaskHandle);
  const int32_t start = Time_Centiseconds();
  // Waits at most 500 centiseconds, that is 5 s, polling every 10 ms. It ends sooner when the open
  // task is gone or when `TLEndInputSession` has cleared the stop request. The settling time below
  // is added in every case, so the caller can be blocked for about 5.5 s.
  while (g_TLOpenTaskRunning.load() && g_TLStopRequest.load() != 0 && Time_Centiseconds() - start < 500)
    Task_Sleep(10);
  Task_Sleep(kForcedStopSettleMs);
  return true;
}

void TLSetRecordButtonState(int32_t state) {
  // Both tables are indexed by the state: they must keep the same order and length, and the range
  // check below must match them.
  static constexpr const char* kLabels[] = {"TB_RECORDWAVE", "TB_RECORDLEADIN", "TB_RECORDWAVEOFF",
                                            "TB_FINISHWAVEOFF"};
  static constexpr const char* kTexts[] = {"MGS_TLCapturingWaveWaiting", "MGS_TLCapturingWaveLeadIn",
                                           "MGS_TLCapturingWave", "MGS_TLCapturingWaveFinishing"};
  if (state < 0 || state > 3) return;
  TCHAR label[40];
  Msg_LookupKey(kLabels[state], label, 40);
  Msg_LookupKey(kTexts[state], g_TLRecordStatusText, kTLRecordStatusUnits);
  g_TLRecordButtonState = state;
  g_Hooks.setRecordItemLabel(label);
  g_Hooks.requestWaveviewRedraw();
}

namespace {

// Seconds of one byte of the take's samples at the current track's rate; 0 without a format.
double SecondsPerTakeByte() {
  // The width comes from the current format but the rate from the track. Channels do not enter: 16
  // bits at 44100 Hz give 8 / 16 / 44100, so 88,200 bytes make one second.
  const uint32_t bits = TLCurrentWaveFormat->bitsPerSample;
  const uint32_t rate = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                            ? g_TLTracks[g_TLCurrentTrack].waveFormat.sampleRate
                            : 0;
  return bits == 0 || rate == 0 ? 0.0 : 8.0 / bits / rate;
}

// The seconds of a block with the overlaps on both sides: the analysis waits for that much of
// the take before it reads, so only what waits beyond it is latency. 0 without a format.
float BlockWithOverlapsSeconds() {
  // Negative sizes count as 0, and the sum is made in 64 bits. A block of 8192 bytes with overlaps
  // of 1024 gives 10,240 bytes, about 0.116 s at 16 bits and 44100 Hz.
  const int64_t bytes =
      int64_t{std::max(0, TLGetBlockBytes())} + 2 * int64_t{std::max(0, TLGetOverlapBytes())};
  return static_cast<float>(static_cast<double>(bytes) * SecondsPerTakeByte());
}

}  // namespace

// Compares bytes recorded (`x`) with bytes analysed (`e`), both counted from the take's start. At
// 16 bits and 44100 Hz, with start 0, position 44100 and 132,300 bytes recorded, `e` is 88,200 and
// the result 0.5 s. Outside a recording `x` equals `e`, giving 0.
float TLBehindSeconds() {
  const uint32_t bits = TLCurrentWaveFormat->bitsPerSample;
  const double perByte = SecondsPerTakeByte();
  if (perByte == 0) return 0.0f;
  const int64_t c = g_TLLive.currentPosition.load();
  const int64_t s = g_TLLive.startPosition.load();
  const int64_t e = (c - s) * bits / 8;
  const int64_t x =
      g_TLInputSession.recording.load() != 0 ? g_TLInputSession.recordedBytes.load() - s * bits / 8 : e;
  // The position advances by whole blocks and can pass the end of a take whose last block was
  // padded with silence; the maximum turns that negative difference into 0.
  return static_cast<float>(static_cast<double>(std::max(x, e) - e) * perByte);
}

void TLUpdateInputStatus() {
  g_TLCaptureSession.behindSeconds = TLBehindSeconds();
  // With 0.5 s behind and 0.116 s of block and overlaps, the latency is 0.384 s; with 0.1 s behind
  // it is 0.
  SetInputLatency(std::max(0.0f, g_TLCaptureSession.behindSeconds - BlockWithOverlapsSeconds()));
  TCHAR title[64];
  // Finishing takes precedence over the other two titles.
  const char* key = g_TLInputSession.finishState.load() >= 0 ? "MGS_TLfinishrecording"
                    : TLOpeningFile.load() != 0              ? "MGS_TLopening"
                                                             : "MGS_TLrecording";
  Msg_LookupKey(key, title, 64);
  TCHAR position[64] = {};
  TCHAR length[64] = {};
  if (TLOpeningFile.load() != 0) {
    // Adding 0.5 before the cut to an integer rounds: a progress of 0.426 shows as 43%. The length
    // text stays empty during an opening.
    Str_Printf(position, 64, u"%d%%", static_cast<int>(TLGetAnalysisProgress() * 100 + 0.5f));
  } else {
    const uint32_t rate = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                              ? g_TLTracks[g_TLCurrentTrack].waveFormat.sampleRate
                              : 0;
    TLFormatTime(position, rate != 0 ? static_cast<float>(g_TLLive.currentPosition.load()) / rate : 0.0f);
    TLFormatTime(length, g_TLInputSession.recordedSeconds);
  }
  g_Hooks.setInputStatus(title, position, length);
}

void TLRefreshInputView() {
  g_Hooks.openWaveviewWindows();
  if (g_TLInputSession.recording.load() != 0) {
    // The duration is read when the posted call runs on the main queue, not now, so the view
    // scrolls to the end the take has by then.
    MainQueue_Post(
        [] { g_Hooks.scrollWaveviewToTime(false, static_cast<float>(TLGetTrackDuration(-1)), -1.0f); });
  }
  TLUpdateInputStatus();
}

void TLInputTimerTick() {
  g_Hooks.refreshWaveviewIf(1);
  TLUpdateInputStatus();
  Window_RedrawIfVisible(g_MeterWindow);
}

void TLReleaseCaptureBuffers() {
  // The open task (ending a session) and the main task (starting one) may both release: the unit
  // is taken from the slot under the ring lock, so only one of them closes it.
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  AudioIn::InputStream* unit = g_TLInputUnit;
  g_TLInputUnit = nullptr;
  Mutex_Unlock(&TLCaptureRingLock);
  // Closes the local copy after the ring lock is released, so the lock is not held for the length
  // of the close.
  AudioIn::Input_Close(unit);
  // The capture task frees the ring as it ends; without one, nobody else holds it.
  if (!TLCaptureTaskRunning()) {
    Mutex_Lock(&TLCaptureRingLock, kWaitForever);
    delete g_TLCaptureRing;
    // Clearing the slot under the same lock makes a repeated release delete a null pointer, which
    // does nothing.
    g_TLCaptureRing = nullptr;
    Mutex_Unlock(&TLCaptureRingLock);
  }
}

// Call it only with no session task running: the capture task's handle is overwritten without
// ending the task, and the writer is destroyed without taking `TLWaveFileLock`.
void TLResetInputSessionForTests() {
  ResetInputSessionRecord();
  g_TLCaptureSession.capturing = 0;
  g_TLCaptureSession.sessionStartTime = 0.0f;
  g_TLCaptureSession.behindSeconds = 0.0f;
  g_TLCaptureSession.captureTask = TaskHandle{};
  g_TLCaptureSession.leadInSkip = 0;
  g_TLCaptureSession.skipCorrection = -1;
  g_TLCaptureSession.leadInClock = 0;
  g_TLCaptureSession.lastToggle = 0;
  g_TLCaptureSession.toggledOnce = false;
  g_TLCaptureSession.captureFault = 0;
  SetRecordingWave(false);
  g_TLRecordStatusText[0] = 0;
  g_TLRecordButtonState = 0;
  SetInputSourceName(u"", 0);
  TLClearMeterHistory(32);
  SetInputMeterLoudClock(0);
  ClearStopRequest();
  TLWaveWriterDestroy(&g_TLWaveWriter);
}
