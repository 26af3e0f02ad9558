// The open task: reads the file being opened block by block, in the order the analysis asks
// for, as the mean of its channels; posts each block; then runs the finishing steps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/notes/note_measures.h"
#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "platform/files/byte_reader.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"
#include "platform/tasks/idle_sleep.h"
#include "platform/tasks/main_queue.h"
#include "platform/windows/windows.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"

// Runs on its own thread and feeds the analysis from the wave file. TLStartOpenTask marks the task
// as running and creates the thread, whose body picks recorded data or file mode. File mode asks
// TLNextSectionBlock which block comes next, fills one buffer per analysis channel under
// TLWaveFileLock and posts the block after releasing the lock. Once reading succeeds, the
// finishing steps turn the analysis into notes and rhythm, and EndTask drops the running flag
// last, which is what waiting callers and the next open look at.
uint32_t TLOpenPowerHoldId = 0;
std::atomic<bool> TLOpenPowerHeld{false};
std::atomic<bool> g_TLOpenTaskRunning{false};

namespace {

// Set when the task could not read its file and said so; cleared as each task starts.
std::atomic<bool> g_openTaskReadFailed{false};
// Frames of all channels read by the last channel-0 call (the first and second channels of the
// worker's build come from here).
std::vector<uint8_t> g_scratch;
// The samples of `g_scratch` at 16 bits, decoded as they are read.
std::vector<int16_t> g_scratchSamples;
// Size and layout of the frames now in the scratch buffer; calls for channels other than 0 check
// against them before reusing it.
uint32_t g_scratchFrames = 0;
uint32_t g_scratchChannels = 0;
uint32_t g_scratchBits = 0;
// Centiseconds of the last waveview refresh of `TLContinueOpenTask`.
int32_t g_lastRefreshCs = 0;

// Compared with Time_Milliseconds in the read loop, whereas the refresh interval below counts
// centiseconds.
constexpr int32_t kExtentUpdateMs = 2000;
// Largest block buffer (bytes) the file mode allocates.
constexpr int64_t kLargestBlockBytes = int64_t{1} << 28;
constexpr int32_t kRefreshCs = 51;

// The open task's record of what the file holds.
struct FileFacts {
  uint32_t frames = 0;
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
};

// Opens and closes the file under the lock, so nothing stays open between this check and the block
// loop, which opens the file again for each block. On failure `facts` keeps its zeros.
bool ReadFileFacts(FileFacts* facts) {
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLWaveReader reader{};
  const bool opened = TLOpenWaveReader(&reader, TLAnalysisWavePath) == kTLWaveOk;
  if (opened) {
    facts->frames = TLWaveReadableFrames(&reader);
    facts->rate = reader.format->sampleRate;
    facts->channels = reader.format->channels;
    facts->bitsPerSample = reader.format->bitsPerSample;
    TLCloseWaveReader(&reader);
  }
  Mutex_Unlock(&TLWaveFileLock);
  return opened;
}

// Stops an analysis that was started but cannot be fed any more.
void AbandonAnalysis() {
  // The stop request comes before the finish call because blocks the plan still expects will not
  // be posted.
  RequestStop();
  TLFinishHarmonicAnalysis();
}

// Keeps a buffer that is already large enough, so a resize happens only for a missing or smaller
// one.
bool EnsureBlockBuffer(int channel, uint32_t bytes) {
  if (g_TLChannelBlockBytes[channel] >= bytes && g_TLChannelBlockBuffers[channel] != nullptr) return true;
  return TLResizeChannelBlockBuffer(channel, bytes);
}

// The hook is loaded once, so the null test and the call use the same pointer even if another
// thread replaces it in between.
void ReportFinishingStep(int32_t percent) {
  if (const TLOpenFinishingStepHook hook = g_TLOpenFinishingStep.load()) hook(percent);
}

// Runs on the open task after a successful read. The order matters to observers: the opening flag
// and stage are cleared before the last interface calls, while the running flag stays set until
// EndTask, so a new open is still refused as busy during that tail.
void FinishingSteps() {
  TLCheckNewFrames(1, 0);
  g_Hooks.refreshWaveviewIf(0);
  TLFreePartialTables();
  ReportFinishingStep(91);
  if (g_TLInputSession.recording.load() != 0 || g_TLInputSession.finishState.load() != -1) {
    TLEndInputSession();
  } else {
    // An opening ends here: MIDI driver mode's echo task stops with it.
    TLStopMidiEchoTask();
    TLRescrambleCurrentWave();
  }
  TLPurifyTrackNotes();
  ReportFinishingStep(94);
  // Our part records keep no reserved slots (a project's reserved part words are dropped when
  // read), so there are none to reset before the fingerprint pass.
  TLStartInstrumentFingerprints(1, 1);
  SetOpenStage(10);
  ReportFinishingStep(97);
  // A file was opened: rhythm detection and the score builder. (After a recording the metronome
  // may lay the bar grid instead; that comes with recording.)
  TLDetectRhythm(0);
  TLResetScoreBuilder();
  TLResetInstrumentNoteCounts(-1);
  SetOpeningFile(false);
  SetOpenStage(0);
  g_Hooks.hideInputMeter();
  g_Hooks.updateWaveviewExtent();
  CheckNoteLevelsPresent();
  TLNotifyWaveChanged();
  // Posted rather than called, so it runs when the main queue is pumped; TLFinishOpen pumps once
  // more after its wait for that reason.
  MainQueue_Post([] { TLFinaliseInput(); });
  if (AutoSaveFlag != 0 && TLInApplicationMode()) g_Hooks.autoSaveProject(1);
  MainQueue_Post([] {
    Window_Invalidate(0);
    g_Hooks.updateWaveviewScrollbars(1, 0, 1);
  });
  g_Hooks.busyEnd();
}

// The running flag goes last: once it is false a new open may start, and that open sets its own
// handle and power hold, which a later write here would overwrite.
void EndTask() {
  TLSetOpenPowerAssertion(false);
  TLOpenTaskHandle.task = kNoTask;
  g_TLOpenTaskRunning = false;
}

}  // namespace

// Repeated calls with the same value do nothing. The held flag follows the system's answer: a
// failed hold leaves it false, so there is nothing to release, and a failed release leaves it
// true, so a later call tries again.
void TLSetOpenPowerAssertion(bool on) {
  if (on) {
    if (TLOpenPowerHeld.load()) return;
    const bool worker = melo::IsWorkerProgram();
    const char* who = worker ? "Veyra Zuriva" : "Melograver";
    const char* why = worker ? "Veyra Ripping" : "Melograver Opening File";
    if (Sys_HoldIdleSleep(who, why, &TLOpenPowerHoldId)) TLOpenPowerHeld = true;
  } else if (TLOpenPowerHeld.load()) {
    if (Sys_ReleaseIdleSleep(TLOpenPowerHoldId)) TLOpenPowerHeld = false;
  }
}

// Channel 0 must be asked for first: only that call reads the file, and the others take their
// samples from the scratch buffer it leaves. For 4096 bytes of 16-bit stereo it delivers 2048
// frames and reads 8192 bytes.
void TLReadWaveBlockSamples(TLWaveReader* reader, void* destination, uint32_t byteCount, int32_t channel) {
  if (reader == nullptr || reader->format == nullptr || destination == nullptr) return;
  const uint32_t channels = reader->format->channels;
  const uint32_t bits = reader->format->bitsPerSample;
  if (channels == 0 || channels > kTLMaxFileChannels || (bits != 8 && bits != 16)) return;
  const uint32_t bytesPerSample = bits / 8;
  const uint32_t frames = byteCount / bytesPerSample;

  if (channel == 0) {
    const size_t bytes = static_cast<size_t>(frames) * channels * bytesPerSample;
    g_scratch.assign(bytes, 0);
    const int64_t got = Mmio_Read(reader->file, g_scratch.data(), static_cast<int64_t>(bytes));
    // Frames past the end of the data stay 0.
    if (got < static_cast<int64_t>(bytes)) {
      // A negative result counts as nothing read; without the max the fill would begin before the
      // buffer.
      std::fill(g_scratch.begin() + std::max<int64_t>(got, 0), g_scratch.end(), uint8_t{0});
    }
    if (bits == 16) {
      g_scratchSamples.resize(bytes / 2);
      ByteReader(g_scratch.data(), bytes)
          .U16s(reinterpret_cast<uint16_t*>(g_scratchSamples.data()), static_cast<int64_t>(bytes / 2));
    }
    g_scratchFrames = frames;
    g_scratchChannels = channels;
    g_scratchBits = bits;
  } else if (g_scratchChannels != channels || g_scratchBits != bits) {
    return;  // the scratch buffer holds frames of another layout
  }
  // A later channel may ask for more frames than the last read held; the rest of its destination
  // is then left as it was.
  const uint32_t usable = std::min(frames, g_scratchFrames);
  if (bits == 16) {
    // Samples are interleaved by frame: in a stereo file, channel 1 of frame 3 is at index 3 * 2 +
    // 1 = 7.
    auto sample = [&](uint32_t frame, uint32_t c) {
      return static_cast<int32_t>(g_scratchSamples[static_cast<size_t>(frame) * channels + c]);
    };
    auto* out = static_cast<int16_t*>(destination);
    for (uint32_t f = 0; f < usable; ++f) {
      int32_t value;
      if (channel == 1) {
        value = sample(f, 0);
      } else if (channel == 2) {
        value = sample(f, channels > 1 ? 1 : 0);
      } else if (channels == 1) {
        value = sample(f, 0);
      } else if (channels == 2) {
        const int32_t sum = sample(f, 0) + sample(f, 1);
        // Halves round away from zero, so both signs behave alike: a sum of 3 gives 2 and -3 gives
        // -2, while 4 still gives 2.
        value = sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2;
      } else {
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += sample(f, c);
        // Integer division drops the fraction toward zero here, unlike the stereo case: a sum of
        // -5 over 3 channels gives -1.
        value = sum / static_cast<int32_t>(channels);
      }
      out[f] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
  } else {
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t f = 0; f < usable; ++f) {
      const uint8_t* frame = g_scratch.data() + static_cast<size_t>(f) * channels;
      if (channel == 1) {
        out[f] = frame[0];
      } else if (channel == 2) {
        out[f] = frame[channels > 1 ? 1 : 0];
      } else {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += frame[c];
        // 8-bit samples are unsigned, so the mean rounds down: 127 and 128 give 127.
        out[f] = static_cast<uint8_t>(sum / channels);
      }
    }
  }
}

bool TLOpenTaskRunning() { return g_TLOpenTaskRunning.load(); }

void TLStopReadingAfterBlock() { g_TLStopReading = true; }

void TLSetOpenFinishingStep(TLOpenFinishingStepHook hook) { g_TLOpenFinishingStep = hook; }

bool TLLastOpenTaskFailed() { return g_openTaskReadFailed.load(); }

// Ends only the feeding of blocks, unlike the stop request. TLOpenWaveFileOutcome clears it before
// starting a task, so a stop does not carry over to the next file.
std::atomic<bool> g_TLStopReading{false};
std::atomic<TLOpenFinishingStepHook> g_TLOpenFinishingStep{nullptr};

// Both stop flags end the loop in the same way. The second parameter is ignored, and without data
// the frame check and refresh are skipped.
bool TLContinueOpenTask(bool hadData, int32_t stepStartCentiseconds) {
  static_cast<void>(stepStartCentiseconds);
  if (g_TLStopRequest.load() != 0 || g_TLStopReading.load()) return false;
  if (hadData) {
    TLCheckNewFrames(0, 0);
    const int32_t now = Time_Centiseconds();
    if (now - g_lastRefreshCs >= kRefreshCs) {
      g_lastRefreshCs = now;
      g_Hooks.refreshWaveviewIf(0);
    }
  }
  return true;
}

// Failures before TLStartHarmonicAnalysis can simply return; after it, each failure must go
// through AbandonAnalysis first. A true result also covers a reading that was stopped early.
bool TLOpenFullWaveFileInConcurrentSections() {
  FileFacts facts;
  if (!ReadFileFacts(&facts)) {
    // TLFinishOpen reads this flag to turn a started open into kReadFailed.
    g_openTaskReadFailed = true;
    TLReportErrorText(u"Input Wave file could not be opened by TLOpenFullWaveFileInConcurrentSections (1)");
    return false;
  }
  if (facts.frames == 0) return false;
  // Only 8- and 16-bit data arrive here (other widths were copied to 16 bits); refuse the rest
  // before the analysis starts, so no worker is left waiting.
  if (facts.bitsPerSample != 8 && facts.bitsPerSample != 16) return false;
  if (facts.channels == 0 || facts.channels > kTLMaxFileChannels) return false;
  // Guards the index into g_TLTracks used below.
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;

  const int64_t total = facts.frames;
  int64_t first = 0;
  if (TLRipRangeStart > 0.0f) {
    // Seconds become the nearest sample, held within the file: 1.5 s at 44100 Hz is sample 66150.
    first = std::min<int64_t>(static_cast<int64_t>(TLRipRangeStart * facts.rate + 0.5), total);
  }
  int64_t end = total;
  if (TLRipRangeEnd >= 0.0f) {
    end = std::min<int64_t>(total, static_cast<int64_t>(TLRipRangeEnd * facts.rate + 0.5));
  }
  // An end before the start becomes an empty range; otherwise the unsigned length passed to the
  // plan would wrap to a huge number.
  end = std::max(end, first);

  TLPlanAnalysisSections(static_cast<uint32_t>(end - first));
  TLStartHarmonicAnalysis(true);

  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const int64_t framesPerBlock = g_TLFramesPerBlock;
  const int64_t overlap = g_TLExtraFrames;
  const int64_t hop = track.frameLength;
  // Checked in 64 bits before any buffer is sized, so the byte count later cast to 32 bits is
  // known to fit.
  if (hop <= 0 || framesPerBlock <= 0 || overlap < 0 ||
      (framesPerBlock + 2 * overlap) * hop * (facts.bitsPerSample / 8) > kLargestBlockBytes) {
    AbandonAnalysis();
    return false;
  }
  // A block carries overlap on both sides. With 100 frames per block, 10 of overlap and a hop of
  // 512, it holds 120 * 512 = 61440 samples, or 122880 bytes at 16 bits.
  const int64_t blockSamples = (framesPerBlock + 2 * overlap) * hop;
  const uint32_t bytesPerSample = facts.bitsPerSample / 8u;
  for (uint32_t c = 0; c < g_TLAnalysisChannelCount; ++c) {
    if (!EnsureBlockBuffer(static_cast<int>(c), static_cast<uint32_t>(blockSamples * bytesPerSample))) {
      AbandonAnalysis();
      return false;
    }
  }

  int32_t lastExtentMs = Time_Milliseconds();
  int32_t block = 0;
  int32_t section = TLNextSectionBlock(&block);
  while (section >= 0) {
    // The lock is taken for each block and released before posting, so other users of the wave
    // file can get in between blocks.
    Mutex_Lock(&TLWaveFileLock, kWaitForever);
    TLWaveReader reader{};
    if (TLOpenWaveReader(&reader, TLAnalysisWavePath) != kTLWaveOk) {
      Mutex_Unlock(&TLWaveFileLock);
      g_openTaskReadFailed = true;
      TLReportErrorText(u"Input Wave file could not be opened by TLOpenFullWaveFileInConcurrentSections (2)");
      AbandonAnalysis();
      return false;
    }
    // With the same figures and a range from 0, block 0 spans -5120 to 56320 and block 1 spans
    // 46080 to 107520, so neighbours share 10240 samples.
    const int64_t s = first + (block * framesPerBlock - overlap) * hop;
    const int64_t e = first + ((block + 1) * framesPerBlock + overlap) * hop;
    // The plan can offer a block that lies wholly past the range. This ends the reading normally,
    // so the reader and lock are given back here and the seams are still joined.
    if (s >= end) {
      TLCloseWaveReader(&reader);
      Mutex_Unlock(&TLWaveFileLock);
      break;
    }
    // Limited by the start of the file, not of the range: when the range begins later, the first
    // block's overlap holds real samples from before it. The end, by contrast, stops at the range.
    const int64_t readStart = std::max<int64_t>(s, 0);
    const int64_t readEnd = std::min(e, end);
    for (uint32_t c = 0; c < g_TLAnalysisChannelCount; ++c) {
      auto* buffer = static_cast<uint8_t*>(g_TLChannelBlockBuffers[c]);
      Mmio_Flush(reader.file, kMmioEmptyBuffer);
      // Every channel starts from the same byte: stereo 16-bit sample 46080 lies 184320 bytes into
      // the data.
      Mmio_Seek(reader.file, reader.dataOffset + facts.channels * readStart * bytesPerSample, kMmioSeekSet);
      const int64_t lead = readStart - s;
      // Unsigned 8-bit audio rests at 0x80, 16-bit audio at zero.
      const uint8_t silence = facts.bitsPerSample == 8 ? 0x80 : 0x00;
      std::memset(buffer, silence, static_cast<size_t>(lead * bytesPerSample));
      if (e > readEnd) {
        // Pads the tail past the range. If the range ends at 100000, block 1 lacks 7520 samples,
        // so silence begins at sample 53920, exactly where the 100000 - 46080 samples read stop.
        std::memset(buffer + (blockSamples - (e - readEnd)) * bytesPerSample, silence,
                    static_cast<size_t>((e - readEnd) * bytesPerSample));
      }
      TLReadWaveBlockSamples(&reader, buffer + lead * bytesPerSample,
                             static_cast<uint32_t>((readEnd - readStart) * bytesPerSample),
                             static_cast<int32_t>(c));
    }
    TLCloseWaveReader(&reader);
    Mutex_Unlock(&TLWaveFileLock);
    TLPostSectionBlock(static_cast<uint32_t>(section), block);

    if (Time_Milliseconds() - lastExtentMs >= kExtentUpdateMs) {
      g_Hooks.updateWaveviewExtent();
      lastExtentMs = Time_Milliseconds();
    }
    // Tested after the post, so the block just read is still analysed.
    if (!TLContinueOpenTask(true, 0)) break;
    section = TLNextSectionBlock(&block);
  }
  // Reached when the plan runs out, the range ends or a stop is asked for, so whatever was posted
  // is joined and finished.
  TLJoinSectionSeams();
  TLFinishHarmonicAnalysis();
  return true;
}

int TLOpenWaveFileDataThread(void* parameter) {
  static_cast<void>(parameter);
  g_openTaskReadFailed = false;
  Task_WaitSemaphore(TLOpenTaskSemaphore, kWaitForever);
  TLSetOpenPowerAssertion(true);
  const bool ran = g_TLInputSession.recording.load() != 0 ? TLReadRecordedWaveData()
                                                          : TLOpenFullWaveFileInConcurrentSections();
  if (!ran) {
    // A take whose file could not be read still ends its session (nothing else would).
    if (g_TLInputSession.recording.load() != 0 || g_TLInputSession.finishState.load() != -1)
      TLEndInputSession();
    // The finishing steps are skipped on this path, so the flag must be cleared here; left set, it
    // would keep TLWaitForOpenTask from ever seeing an idle state and have later opens refused as
    // busy.
    SetOpeningFile(false);
    SetOpenStage(0);
    EndTask();
    return 0;
  }
  FinishingSteps();
  EndTask();
  return 0;
}

int TLStartOpenTask() {
  g_TLOpenTaskRunning = true;
  const int created = Task_Create(&TLOpenTaskHandle, TLOpenWaveFileDataThread, nullptr, &TLOpenTaskSemaphore,
                                  0, kTaskWeightNormal);
  // No thread exists to clear the flag, so it is taken back here.
  if (created != 0) g_TLOpenTaskRunning = false;
  return created;
}

// Idle needs both flags clear, since the opening flag drops before the task has ended. The main
// task pumps its queue while waiting, so posted work keeps running; other threads poll every 10
// ms. The result is tested afresh at the end, so a task that ends right at the timeout still
// counts.
bool TLWaitForOpenTask(int32_t timeoutMs) {
  auto idle = [] { return !g_TLOpenTaskRunning.load() && TLOpeningFile.load() == 0; };
  if (Task_IsMainTask()) {
    MainQueue_PumpUntil(idle, timeoutMs);
    MainQueue_PumpPending();
    return idle();
  }
  const int32_t start = Time_Milliseconds();
  while (!idle() && Time_Milliseconds() - start < timeoutMs) Task_Sleep(10);
  return idle();
}
