// The capture path (recording.h): the input callback fills the capture ring; the capture task
// empties it, keeps whole analysis frames, updates the level meter, checks the disk and appends
// to the working wave file, then wakes the open task. A device that disappears, a disk that runs
// low and a write that fails each end the capture and finish the take with what the file holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/input_session.h"
#include "audio/recording.h"
#include "platform/files/files.h"
#include "platform/media/mmio.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/windows/windows.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/time_base.h"

AudioIn::InputStream* g_TLInputUnit = nullptr;
uint32_t g_TLCaptureBytesPerFrame = 0;
std::atomic<uint8_t> g_TLFirstCallback{0};
TLCaptureRing* g_TLCaptureRing = nullptr;
MutexHandle TLCaptureRingLock = nullptr;
TLFrameCarry g_TLFrameCarry;

namespace {

// The disk must keep this much free (or the chunk's size, when larger) for a take to go on.
constexpr uint32_t kLowDiskBytes = 20971520u;
constexpr int32_t kCaptureWaitMs = 100;

std::atomic<bool> g_captureTaskRunning{false};
std::atomic<TLFreeSpaceProbe> g_freeSpaceProbe{nullptr};

uint32_t FreeSpace() {
  const TLFreeSpaceProbe probe = g_freeSpaceProbe.load();
  return probe != nullptr ? probe() : File_GetFreeSpace(nullptr);
}

int32_t RingLength() {
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  const int32_t length = g_TLCaptureRing != nullptr ? TLRingLength(g_TLCaptureRing) : 0;
  Mutex_Unlock(&TLCaptureRingLock);
  return length;
}

// Tells the user on the main task why the take ended, and finishes it there: what the working
// wave file holds is analysed to its end.
void PostCaptureFault(TLCaptureFault fault) {
  uint8_t none = kTLCaptureFaultNone;
  if (!g_TLCaptureSession.captureFault.compare_exchange_strong(none, fault)) return;  // told once
  g_TLCaptureSession.capturing = 0;
  MainQueue_Post([fault] {
    if (g_TLInputSession.recording.load() != 0 && g_TLInputSession.finishState.load() < 0)
      TLFinishRecording();
    switch (fault) {
      case kTLCaptureFaultDeviceLost:
        Msg_Report(0, "ER_TLinputlost");
        break;
      case kTLCaptureFaultLowDisk:
        Msg_Report(0, "ER_TLdiscsplow");
        break;
      case kTLCaptureFaultNoFile:
        TLReportErrorText(u"Input Wave file could not be opened by TLRecordCapturedDataThread (1)");
        break;
      default:
        Msg_Report(0, "ER_TLrecwritefail");
        break;
    }
  });
}

uint32_t Le32(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  uint32_t out;
  std::memcpy(&out, b, 4);
  return out;
}

bool WriteField(CMmFile* file, int64_t at, uint32_t value) {
  const uint32_t le = Le32(value);
  return Mmio_Flush(file, 0) == 0 && Mmio_Seek(file, at, kMmioSeekSet) == at && Mmio_Write(file, &le, 4) == 4;
}

// Appends the aligned bytes (after the lead-in skip) to the working wave file and rewrites its
// header sizes. False when the file cannot be opened or a write fails; the header then still
// describes only the bytes written before.
bool AppendToWorkingWave(const std::vector<uint8_t>& aligned, uint32_t bits, uint32_t rate, bool* opened) {
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLUnscrambleWorkingWave();
  TLWaveReader reader{};
  *opened = TLOpenWaveReader(&reader, TLAnalysisWavePath) == kTLWaveOk;
  if (!*opened) {
    Mutex_Unlock(&TLWaveFileLock);
    return false;
  }
  const uint32_t dataOffset = reader.dataOffset;
  const uint32_t dataSizePosition = reader.dataSizePosition;
  const uint32_t factPosition = reader.factPosition;
  TLCloseWaveReader(&reader);
  CMmFile* file = Mmio_Open(TLAnalysisWavePath, nullptr, kMmioWrite);
  if (file == nullptr) {
    *opened = false;
    Mutex_Unlock(&TLWaveFileLock);
    return false;
  }
  Mmio_Flush(file, kMmioEmptyBuffer);
  const uint32_t recorded = g_TLInputSession.recordedBytes.load();
  const uint32_t skip = g_TLCaptureSession.leadInSkip.load();
  const auto count = static_cast<uint32_t>(aligned.size());
  uint32_t written = 0;
  bool ok = Mmio_Seek(file, int64_t{dataOffset} + recorded, kMmioSeekSet) >= 0;
  if (ok && skip < count) {
    written = count - skip;
    ok = Mmio_Write(file, aligned.data() + skip, written) == written && Mmio_Flush(file, 0) == 0;
  }
  // A failed write leaves the sizes as they were: the bytes it may have put down lie beyond them.
  const uint32_t dataSize = recorded + (ok ? written : 0);
  const bool header =
      WriteField(file, dataSizePosition, dataSize) &&
      (factPosition == kTLWaveUnknown || WriteField(file, factPosition, dataSize * 8 / bits)) &&
      WriteField(file, 4, dataOffset + dataSize - 8);
  ok = Mmio_Close(file, 0) == 0 && ok && header;
  if (ok) {
    SetRecordedLength(dataSize, static_cast<float>(dataSize) * 8 / bits / rate);
    g_TLCaptureSession.leadInSkip = skip > count ? skip - count : 0;
  }
  Mutex_Unlock(&TLWaveFileLock);
  return ok;
}

}  // namespace

void TLSetCaptureFreeSpaceProbe(TLFreeSpaceProbe probe) { g_freeSpaceProbe = probe; }

bool TLCaptureTaskRunning() { return g_captureTaskRunning.load(); }

void TLCaptureInputProc(void*, const void* bytes, uint32_t frames) {
  g_TLFirstCallback = 1;
  int32_t dropped = 0;
  bool firstOverrun = false;
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  if (g_TLCaptureRing != nullptr) {
    const bool droppedBefore = g_TLCaptureRing->droppedBytes > 0;
    dropped = TLRingAppend(g_TLCaptureRing, bytes, static_cast<int32_t>(frames * g_TLCaptureBytesPerFrame));
    firstOverrun = dropped > 0 && !droppedBefore;
  }
  Mutex_Unlock(&TLCaptureRingLock);
  // The ring belongs to one take: its first overrun is told here, the total when the take ends
  // (a ring that stays full would otherwise write a line per buffer the device delivers).
  if (firstOverrun) std::fprintf(stderr, "capture ring full: %d bytes of audio dropped\n", dropped);
  Task_Resume(&g_TLCaptureSession.captureTask);
}

void TLCaptureDeviceLost(void*) {
  // The capture thread's last call: what the ring holds is still written by the capture task.
  PostCaptureFault(kTLCaptureFaultDeviceLost);
  Task_Resume(&g_TLCaptureSession.captureTask);
}

int32_t TLRecordCapturedData() {
  const TLWaveFormat* format = TLCurrentWaveFormat;
  const uint32_t bits = format->bitsPerSample;
  const uint32_t rate = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                            ? g_TLTracks[g_TLCurrentTrack].waveFormat.sampleRate
                            : format->sampleRate;
  std::vector<uint8_t> chunk;
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  if (g_TLCaptureRing != nullptr && g_TLCaptureBytesPerFrame > 0) {
    const uint32_t n = static_cast<uint32_t>(TLRingLength(g_TLCaptureRing)) / g_TLCaptureBytesPerFrame;
    std::vector<uint8_t> all(static_cast<size_t>(TLRingLength(g_TLCaptureRing)));
    TLRingTake(g_TLCaptureRing, all.data());
    all.resize(static_cast<size_t>(n) * g_TLCaptureBytesPerFrame);
    chunk = std::move(all);
  }
  Mutex_Unlock(&TLCaptureRingLock);
  if (g_TLInputSession.recording.load() == 0) return 1;
  if (bits != 8 && bits != 16) return 1;

  if (g_TLCaptureSession.leadInSkip.load() != 0 && g_TLCaptureSession.skipCorrection.load() == -1) {
    const double elapsed = (Time_Centiseconds() - g_TLCaptureSession.leadInClock.load()) / 100.0;
    const int32_t m = TLLeadInCorrection(static_cast<uint32_t>(chunk.size()), elapsed, rate, bits);
    g_TLCaptureSession.skipCorrection = m;
    const uint32_t skip = g_TLCaptureSession.leadInSkip.load();
    g_TLCaptureSession.leadInSkip =
        m >= 0 && static_cast<uint32_t>(m) > skip ? 0 : skip - static_cast<uint32_t>(std::max(m, 0));
  }

  const uint32_t hop = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                           ? g_TLTracks[g_TLCurrentTrack].frameLength
                           : 0;
  std::vector<uint8_t> aligned;
  if (TLAlignToAnalysisFrames(&g_TLFrameCarry, chunk.data(), static_cast<uint32_t>(chunk.size()), hop, bits,
                              &aligned) == 0)
    return 0;

  if (g_TLMidiDriverMode != 0) {
    const uint32_t window = std::max<uint32_t>(2u * static_cast<uint32_t>(TLGetBlockBytes()),
                                               bits * static_cast<uint32_t>(rate * g_TLLatency) / 8);
    if (g_TLInputSession.recordedBytes.load() >= g_TLLive.readPosition.load() + window) {
      g_TLCaptureSession.sessionStartTime += static_cast<float>(aligned.size()) / rate * 8 / bits;
      Task_Resume(&TLOpenTaskHandle);
      return 0;
    }
  }

  TLPushMeterLevel(TLMeterLevel(aligned.data(), static_cast<uint32_t>(aligned.size()), bits, kTLMeterRange),
                   Time_Centiseconds());
  MainQueue_Post([] { Window_RedrawIfVisible(g_MeterWindow); });

  if (FreeSpace() < std::max<uint32_t>(static_cast<uint32_t>(aligned.size()), kLowDiskBytes)) {
    PostCaptureFault(kTLCaptureFaultLowDisk);
    return 1;
  }
  bool opened = false;
  if (!AppendToWorkingWave(aligned, bits, rate, &opened)) {
    PostCaptureFault(opened ? kTLCaptureFaultWriteFailed : kTLCaptureFaultNoFile);
    Task_Resume(&TLOpenTaskHandle);
    return 1;
  }
  Task_Resume(&TLOpenTaskHandle);
  return 0;
}

int TLRecordCapturedDataThread(void*) {
  g_captureTaskRunning = true;
  Task_WaitSemaphore(g_TLCaptureSession.captureSemaphore, kWaitForever);
  // Capture may not have begun yet (a late signal let the task go): it waits for it unless the
  // take ended before it began.
  while (g_TLCaptureSession.capturing.load() == 0 && g_TLInputSession.recording.load() != 0 &&
         g_TLInputSession.finishState.load() < 0 && g_TLStopRequest.load() == 0)
    Task_WaitSemaphore(g_TLCaptureSession.captureSemaphore, kCaptureWaitMs);
  while (g_TLCaptureSession.capturing.load() != 0) {
    if (RingLength() > 0) {
      TLRecordCapturedData();
    } else {
      Task_WaitSemaphore(g_TLCaptureSession.captureSemaphore, kCaptureWaitMs);
    }
  }
  // Capture has stopped (the input unit first): what the ring still holds is the take's end.
  const uint8_t fault = g_TLCaptureSession.captureFault.load();
  if ((fault == kTLCaptureFaultNone || fault == kTLCaptureFaultDeviceLost) && RingLength() > 0)
    TLRecordCapturedData();
  int64_t dropped = 0;
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  if (g_TLCaptureRing != nullptr) {
    dropped = g_TLCaptureRing->droppedBytes;
    TLRingFree(g_TLCaptureRing);
    delete g_TLCaptureRing;
    g_TLCaptureRing = nullptr;
  }
  Mutex_Unlock(&TLCaptureRingLock);
  if (dropped > 0) {
    MainQueue_Post(
        [] { TLReportErrorText(u"The recording lost audio: the capture could not keep up with the input"); });
  }
  g_TLCaptureSession.captureTask.task = kNoTask;
  g_captureTaskRunning = false;
  Task_Resume(&TLOpenTaskHandle);
  return 0;
}
