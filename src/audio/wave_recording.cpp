// Wave recording: the record command, the recording formats, the capture start and the finish of
// a take (recording.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_run.h"
#include "analysis/analysis_setup.h"
#include "analysis/analysis_workers.h"
#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/input_session.h"
#include "audio/midi_input.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "audio/recording_devices.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/timers.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/bar_fraction.h"
#include "song/document_record.h"
#include "song/note_helpers.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/song_names.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"

TLWaveFormat g_TLRecordingFormat{};
uint8_t g_TLRecordingFormatPresent[20] = {};
float g_TLLatency = 2.0f;

namespace {

// Free bytes a recording needs on the shared folder's volume: more than this.
constexpr uint32_t kRecordMinFreeBytes = 104857599u;
// A second record command while finishing stops the analysis only this long after the first.
constexpr int32_t kForceStopAfterCs = 10;
constexpr int32_t kTaskWeight = 100;
// How often (10 ms apart) a cancelled count-in looks for its capture task's end.
constexpr int kCaptureEndWaits = 500;

const TLWaveFormat* RecordingFormatService() { return TLCurrentWaveFormat; }

bool CurrentTrackValid() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

void InputTimerCallback(void*, void*) { TLInputTimerTick(); }
void LeadInTimerCallback(void*, void*) { TLStartCapture(true); }

// The track made for a take whose count-in was cancelled goes again (the song keeps one track).
void RemoveEmptyTakeTrack() {
  const int32_t track = g_TLCurrentTrack;
  if (g_TLTrackCount < 2) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLRemoveTrack(static_cast<uint32_t>(track), 1);
  SetCurrentTrack(-1);
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.selectCurrentTrack(std::max(0, track - 1), 0);
  SetCurrentTrackIfNone(std::max(0, track - 1));
  g_Hooks.requestWaveviewRedraw();
}

// The "TL Metronome state" setting: 2 every recording has a lead-in, 1 those into a later track.
bool WantsLeadIn() { return g_TLMetronomeState == 2 || (g_TLMetronomeState == 1 && g_TLCurrentTrack > 0); }

// Starts the session's flags as a take begins (Algorithm 1, step 23).
void MarkRecordingStarted() {
  SetInputRecording(true);
  SetRecordingWave(true);
  SetOpeningFile(false);
  SetOpenStage(1);
  SetOpenStageProgress(0);
  g_TLLive.total = 0;
  ClearStopRequest();
  SetInputFinishState(-1);
  g_TLCaptureSession.captureFault = kTLCaptureFaultNone;
}

}  // namespace

TLWaveFormat TLRecordingFormatForIndex(int32_t index) {
  TLWaveFormat format{};
  TLSetWaveFormatFromCode(index, &format);
  return format;
}

void TLInitRecordingFormats() {
  for (int32_t i = 0; i < kTLRecordingFormatCount; ++i) {
    const TLWaveFormat f = TLRecordingFormatForIndex(i);
    g_TLRecordingFormatPresent[i] = f.channels < 2 && f.sampleRate != 48000 ? 1 : 0;
  }
}

int32_t TLChooseRecordingFormat(bool forWaveRecording) {
  static_cast<void>(forWaveRecording);
  if (!CurrentTrackValid()) return 1;
  TLReleaseWaveBuffers();
  g_TLRecordingFormat = TLWaveFormat{};
  g_TLRecordingFormat.formatTag = kTLWaveTagPcm;
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if (track.frameCount > 0) {
    g_TLRecordingFormat.sampleRate = track.waveFormat.sampleRate;
    g_TLRecordingFormat.bitsPerSample = track.waveFormat.bitsPerSample;
    g_TLRecordingFormat.channels = 1;
  } else {
    int32_t index = g_TLMidiDriverMode != 0 ? kTLRecordingFormatDriver : kTLRecordingFormatCd;
    if (g_TLMidiDriverMode == 0 && g_TLRecordingFormatPresent[kTLRecordingFormatCd] == 0 &&
        g_TLRecordingFormatPresent[kTLRecordingFormatDriver] != 0)
      index = kTLRecordingFormatDriver;
    g_TLRecordingFormat = TLRecordingFormatForIndex(index);
  }
  g_TLRecordingFormat.blockAlign =
      static_cast<uint16_t>(g_TLRecordingFormat.channels * g_TLRecordingFormat.bitsPerSample / 8);
  g_TLRecordingFormat.bytesPerSecond = g_TLRecordingFormat.blockAlign * g_TLRecordingFormat.sampleRate;
  // The current format is always an owned heap block (UseDefaultFormat frees it): a copy.
  auto* copy = static_cast<TLWaveFormat*>(std::calloc(1, sizeof(TLWaveFormat)));
  if (copy == nullptr) return 1;
  *copy = g_TLRecordingFormat;
  TLCurrentWaveFormat = copy;
  TLCurrentWaveFormatBytes = sizeof(TLWaveFormat);
  TLSetCurrentWaveFormatService(RecordingFormatService);
  TLCopyWaveFormatToTrack();
  return 0;
}

float TLLeadInBarCount() { return 1.0f + GetBarFraction(false, static_cast<float>(TLGetTrackDuration(-1))); }

int32_t TLRunInputUnit(bool start) {
  const int status =
      start ? AudioIn::Input_Start(g_TLInputUnit, TLCaptureInputProc, TLCaptureDeviceLost, nullptr)
            : AudioIn::Input_Stop(g_TLInputUnit);
  if (status != AudioIn::kInputOk) {
    std::fprintf(stderr,
                 start ? "AudioOutputUnitStart() failed with error %i\n"
                       : "AudioOutputUnitStop() failed with error %i\n",
                 status);
  }
  return status;
}

int32_t TLToggleWaveRecording(bool newTrack) {
  // Microphone access is always granted on this system.
  g_Hooks.endWaveviewDrag();
  if (g_TLInputSession.leadIn.load() != 0) {
    // The count-in is cancelled: the session ends, and the track made for it goes while empty.
    MacTimer::KillTimer(0, kTLLeadInTimerId);
    TLEndInputSession();
    // No open task ends this session: the capture task, woken, is let finish before anything else
    // starts one.
    for (int waited = 0; waited < kCaptureEndWaits && TLCaptureTaskRunning(); ++waited) Task_Sleep(10);
    TLFinaliseInput();
    SetInputLeadIn(false);
    if (CurrentTrackValid() && g_TLTracks[g_TLCurrentTrack].frameCount == 0 && !TLIsInputBusy())
      RemoveEmptyTakeTrack();
    g_Hooks.hideInputMeter();
    return 0;
  }
  const int32_t now = Time_Centiseconds();
  if (!g_TLCaptureSession.toggledOnce) {
    g_TLCaptureSession.toggledOnce = true;
    g_TLCaptureSession.lastToggle = now;
  }
  if (TLOpeningFile.load() != 0) {
    Msg_Report(0, "ER_TLopening");
    return 1;
  }
  if (g_TLInputSession.finishState.load() >= 0) {
    if (now - g_TLCaptureSession.lastToggle >= kForceStopAfterCs) {
      RequestStop();
      Task_Resume(&TLOpenTaskHandle);
    }
    return 0;
  }
  g_TLCaptureSession.lastToggle = now;
  if (g_TLInputSession.recording.load() != 0) return TLFinishRecording();
  if (g_TLRecordingMidi != 0) return TLStopMidiRecording();
  if (g_TLOpenTaskRunning.load()) return 1;
  // A MIDI source chosen for recording records what is played on it, not audio.
  if (g_TLRecordingDevices.useMidi && g_TLMidiDriverMode == 0) return TLStartMidiRecording(newTrack);
  if (!newTrack && CurrentTrackValid() &&
      (g_TLTracks[g_TLCurrentTrack].flags & kTLTrackFlagWaveDisabled) != 0) {
    Msg_Report(0, "MGS_TLwavedisabled");
    return 1;
  }
  if (File_GetFreeSpace(nullptr) <= kRecordMinFreeBytes) {
    Msg_Report(0, "ER_TLdiscsp1min");
    return 1;
  }
  if (g_TLMidiDriverMode == 0 && TLIsPlaying(true)) return 1;
  if (g_TLMidiDriverMode != 0 || g_TLClearSongPending != 0) {
    ClearSong(false, false, 0, -1);
    SetClearSongPending(false);
  }
  TLStoreUndoStep(nullptr, 0, -1);
  TLSetRecordingTailPending(false);
  // A take into a track that holds audio goes in at the insertion point, the part after it set
  // aside until the take ends; without the track editor to do that, into a new track.
  float insertionPoint = 0;
  if (g_TLMidiDriverMode == 0 && !newTrack && CurrentTrackValid() &&
      g_TLTracks[g_TLCurrentTrack].frameCount >= 2) {
    insertionPoint = g_Hooks.prepareInsertedRecording();
    if (insertionPoint < 0) {
      newTrack = true;
      insertionPoint = 0;
    }
  }
  if (g_TLTrackCount == 0 || newTrack) {
    const uint32_t position = g_TLTrackCount == 0 ? 0 : static_cast<uint32_t>(g_TLCurrentTrack + 1);
    if (!g_Hooks.insertNewTrack(position, 0, 0, 1, 0, 2)) return 0;
  }
  if (!TLMarkInputTrack()) return 1;
  if (TLChooseRecordingFormat(true) != 0) return 1;
  TLSetMaxNotes(1);
  TLInitTrackAnalysis(g_TLCurrentTrack);
  if (CreateCaptureBuffer(g_TLRecordingFormat) != 0) {
    TLReportErrorText(u"Error with CoreAudio recording buffer (1)");
    return 1;
  }
  g_Hooks.showScorePreviewPane();
  MarkRecordingStarted();
  // Created waiting: it loops while capturing, which `TLStartCapture` sets before it lets it go.
  // The semaphore slot outlives the takes: a signal an earlier take left in it is taken first.
  while (g_TLCaptureSession.captureSemaphore != nullptr &&
         Task_WaitSemaphore(g_TLCaptureSession.captureSemaphore, 0) == 0) {
  }
  if (Task_Create(&g_TLCaptureSession.captureTask, TLRecordCapturedDataThread, nullptr,
                  &g_TLCaptureSession.captureSemaphore, 1, kTaskWeight) != 0) {
    SetInputRecording(false);
    SetRecordingWave(false);
    SetOpenStage(0);
    TLReleaseCaptureBuffers();
    TLReportErrorText(u"Error with CoreAudio recording buffer (1)");
    return 1;
  }
  TLCheckNewFrames(0, 1);
  if (TLCreateWorkingWave(g_TLCurrentTrack) != 0) {
    TLEndInputSession();
    return 1;
  }
  // The capture appends to the file the live analysis reads: it is the take's working wave from
  // before the capture task first runs (with a count-in or without), never the file analysed
  // before the take, which may be the user's own audio file.
  TLGetTrackFilePath(TLAnalysisWavePath, kTLWavePathUnits, static_cast<uint32_t>(g_TLCurrentTrack), u"fw", 0);
  TLResetRecordedLength();
  g_TLLive.readPosition = 0;
  TLClearAnalysisPlan();
  TLAllocPartialTables();
  // The take's frames and notes begin at the insertion frame.
  const int32_t insertionFrame = insertionPoint > 0 ? TimeToFrame(-1, insertionPoint) : 0;
  TLSetTrackPartialWindow(g_TLCurrentTrack, insertionFrame,
                          insertionFrame > 0 ? 0 : g_TLTracks[g_TLCurrentTrack].partialFrameCount);
  TLSetAnalysisStartFrame(insertionFrame);
  g_Hooks.openWaveviewWindows();
  Msg_ShowHint("MGS_TLescapetostoprecording");
  g_Hooks.showInputMeter();
  SetInputLeadIn(false);
  if (g_TLMidiDriverMode == 0 && WantsLeadIn()) {
    // Capture runs during the count-in; the count-in and 10 ms more are dropped from the take.
    g_TLCaptureSession.leadInClock = Time_Centiseconds();
    const float leadSeconds = TLStartRecordingLeadIn(newTrack, kTLLeadInTimerId, LeadInTimerCallback);
    g_TLCaptureSession.leadInClock = Time_Centiseconds();
    SetInputLeadIn(true);
    TLRefreshInputView();
    const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
    const auto skip = static_cast<uint32_t>(track.waveFormat.sampleRate * (leadSeconds + 0.01) *
                                            g_TLRecordingFormat.bitsPerSample * 0.125);
    g_TLCaptureSession.leadInSkip = skip & ~3u;
    g_TLCaptureSession.skipCorrection = -1;
    g_TLCaptureSession.capturing = 1;
    Task_Resume(&g_TLCaptureSession.captureTask);
    TLRunInputUnit(true);
    return 0;
  }
  TLStartCapture(false);
  return 0;
}

void TLStartCapture(bool fromLeadInTimer) {
  if (fromLeadInTimer) {
    MacTimer::KillTimer(0, kTLLeadInTimerId);
    SetInputLeadIn(false);
  } else {
    SetInputLeadIn(false);
    g_TLCaptureSession.capturing = 1;
    Task_Resume(&g_TLCaptureSession.captureTask);
    if (TLRunInputUnit(true) != 0) TLReportErrorText(u"Error with CoreAudio recording buffer. (2)");
  }
  const bool trackWasEmpty = !CurrentTrackValid() || g_TLTracks[g_TLCurrentTrack].frameCount == 0;
  g_TLCaptureSession.sessionStartTime = static_cast<float>(
      Time_Centiseconds() / 100.0 +
      (CurrentTrackValid() ? TLFrameSpanSeconds(g_TLTracks[g_TLCurrentTrack].frameCount) : 0.0));
  if (g_TLMidiDriverMode != 0) {
    g_TLLatency = TLClampLatency(g_TLLatency);
    TLCreateMidiEchoTask(true);
  }
  TLSetRecordButtonState(2);
  MacTimer::KillTimer(0, kTLInputTimerId);
  MacTimer::SetTimer(0, kTLInputTimerId, 1000, InputTimerCallback);
  if (TLStartOpenTask() != 0) {
    TLEndInputSession();
    return;
  }
  // A take into an empty track names the song.
  if (trackWasEmpty && g_TLMidiDriverMode == 0) {
    TCHAR name[kFolderPathUnits];
    Msg_LookupKey("MGS_recordedaudio", name, kFolderPathUnits);
    TLSetSongNames(name);
    g_Hooks.updateWaveviewTitle();
  }
}

int32_t TLFinishRecording() {
  TLStopMidiPlayback();
  // The input unit stops first, so that everything it captured is in the ring when the capture
  // task drains it for the last time.
  const bool stopped = TLRunInputUnit(false) == 0;
  g_TLCaptureSession.capturing = 0;
  SetInputFinishState(1);
  Task_Resume(&g_TLCaptureSession.captureTask);
  Task_Resume(&TLOpenTaskHandle);
  if (!stopped) TLReportErrorText(u"Error with CoreAudio recording buffer (3)");
  g_Hooks.hideInputMeter();
  TLUpdateInputStatus();
  TLSetRecordButtonState(3);
  Msg_ShowHint("MGS_TLescapetostopfinishing");
  return 0;
}

void TLResetRecordingForTests() {
  TLStopMidiEchoTask();
  for (int waited = 0; waited < kCaptureEndWaits && TLMidiEchoTaskExists(); ++waited) Task_Sleep(10);
  g_TLRecordingFormat = TLWaveFormat{};
  std::memset(g_TLRecordingFormatPresent, 0, sizeof g_TLRecordingFormatPresent);
  g_TLLatency = 2.0f;
  TLReleaseCaptureBuffers();
  g_TLLive.startPosition = g_TLLive.currentPosition = g_TLLive.total = g_TLLive.readPosition = 0;
  g_TLLive.lastReadBytes = g_TLLive.fillBytes = g_TLLive.fillSamples = 0;
  g_TLLive.deliveredBytes = g_TLLive.deliveredSamples = g_TLLive.blockDelivered = 0;
  TLSetCaptureFreeSpaceProbe(nullptr);
}
