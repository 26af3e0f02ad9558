// Live analysis of a take (recording.h, playback.h): the open task's live mode reads each block
// the capture task has appended to the working wave file, keeps the overlap in memory, and posts
// the block to the analysis on the sequential road.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_run.h"
#include "analysis/analysis_workers.h"
#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "platform/media/mmio.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/time_base.h"

MutexHandle TLLiveReadLock = nullptr;
TLLiveRead g_TLLive;

namespace {

// The semaphore wait of the live loop is bounded, so a stop is seen even without a resume.
constexpr int32_t kLiveWaitMs = 100;
// The processor load is measured over windows of at least this length (engine clock).
constexpr int32_t kLoadWindowMs = 250;

// The live reader's working and waiting time since the window began.
struct LoadWindow {
  int32_t startMs = 0;
  int32_t waitedMs = 0;
};

// At the end of a window of `kLoadWindowMs` or more: the share of it not spent waiting for audio
// becomes the session's processor load, and a new window begins.
void MeasureProcessorLoad(LoadWindow* window) {
  const int32_t now = Time_Milliseconds();
  const int32_t elapsed = now - window->startMs;
  if (elapsed < kLoadWindowMs) return;
  const float working =
      static_cast<float>(std::max(0, elapsed - window->waitedMs)) / static_cast<float>(elapsed);
  SetInputProcessorLoad(std::clamp(working, 0.0f, 1.0f));
  *window = LoadWindow{now, 0};
}

// The take still grows: it is not being finished, or the capture task has not written its last
// chunk yet.
bool TakeRuns() { return g_TLInputSession.finishState.load() < 0 || TLCaptureTaskRunning(); }

bool EnsureBuffer(uint32_t bytes) {
  if (g_TLChannelBlockBuffers[0] != nullptr && g_TLChannelBlockBytes[0] == bytes) return true;
  return TLResizeChannelBlockBuffer(0, bytes);
}

bool ReadLiveTotal() {
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLUnscrambleWorkingWave();  // plain already once capture has appended; a take without audio is not
  TLWaveReader reader{};
  const bool opened = TLOpenWaveReader(&reader, TLAnalysisWavePath) == kTLWaveOk;
  if (opened) {
    g_TLLive.total = TLWaveReadableFrames(&reader);
    TLCloseWaveReader(&reader);
  }
  Mutex_Unlock(&TLWaveFileLock);
  return opened;
}

bool Fail(const TCHAR* text) {
  TLReportErrorText(text);
  RequestStop();
  TLFinishHarmonicAnalysis();
  return false;
}

}  // namespace

bool TLReadRecordedWaveData() {
  const uint32_t bits = TLCurrentWaveFormat->bitsPerSample;
  if (!TLStartHarmonicAnalysis(false)) return true;
  if (bits != 8 && bits != 16) {
    TLFinishHarmonicAnalysis();
    return true;
  }
  const uint8_t silence = bits == 8 ? 0x80 : 0x00;
  LoadWindow load{Time_Milliseconds(), 0};
  SetInputProcessorLoad(0.0f);
  for (;;) {
    MeasureProcessorLoad(&load);
    const bool runs = TakeRuns();
    if (!runs && !ReadLiveTotal())
      return Fail(u"Input Wave file could not be opened by TLOpenWaveFileDataThread (1)");
    const uint32_t overlap = static_cast<uint32_t>(std::max(0, TLGetOverlapBytes()));
    const uint32_t blockBytes = static_cast<uint32_t>(std::max(0, TLGetBlockBytes()));
    const uint32_t current = g_TLLive.currentPosition.load();
    const bool first = current == g_TLLive.startPosition.load();
    const uint32_t wanted = blockBytes + (first ? overlap : 0);

    Mutex_Lock(&TLWaveFileLock, kWaitForever);
    int64_t available =
        int64_t{g_TLInputSession.recordedBytes.load()} - int64_t{current} * bits / 8 - (runs ? overlap : 0);
    Mutex_Unlock(&TLWaveFileLock);
    available = std::clamp<int64_t>(available, 0, wanted);
    if (available < wanted && runs) {
      const int32_t waitStart = Time_Milliseconds();
      Task_WaitSemaphore(TLOpenTaskSemaphore, kLiveWaitMs);
      load.waitedMs += Time_Milliseconds() - waitStart;
      if (g_TLStopRequest.load() != 0) {
        TLFinishHarmonicAnalysis();
        return true;
      }
      continue;
    }
    if (available == 0) {
      TLFinishHarmonicAnalysis();
      return true;
    }

    const int32_t stepStart = Time_Centiseconds();
    Mutex_Lock(&TLLiveReadLock, kWaitForever);
    Mutex_Lock(&TLWaveFileLock, kWaitForever);
    TLUnscrambleWorkingWave();
    TLWaveReader reader{};
    if (TLOpenWaveReader(&reader, TLAnalysisWavePath) != kTLWaveOk) {
      Mutex_Unlock(&TLWaveFileLock);
      Mutex_Unlock(&TLLiveReadLock);
      return Fail(u"Input Wave file could not be opened by TLOpenWaveFileDataThread (2)");
    }
    Mmio_Flush(reader.file, kMmioEmptyBuffer);
    Mmio_Seek(reader.file, int64_t{reader.dataOffset} + g_TLLive.readPosition.load(), kMmioSeekSet);
    // The buffer: the previous block's last two overlaps (silence before the first block), the
    // new bytes, silence up to the block's length.
    const uint32_t kept = first ? overlap : 2 * overlap;
    const uint32_t size = kept + wanted;
    std::vector<uint8_t> previousTail;
    if (!first && g_TLChannelBlockBuffers[0] != nullptr) {
      const auto* old = static_cast<const uint8_t*>(g_TLChannelBlockBuffers[0]);
      const uint32_t oldBytes = g_TLLive.fillBytes;
      previousTail.assign(kept, silence);
      const uint32_t take = std::min(kept, oldBytes);
      std::memcpy(previousTail.data() + (kept - take), old + (oldBytes - take), take);
    }
    if (!EnsureBuffer(size)) {
      TLCloseWaveReader(&reader);
      Mutex_Unlock(&TLWaveFileLock);
      Mutex_Unlock(&TLLiveReadLock);
      return Fail(u"The block buffer of the recording could not be grown");
    }
    auto* buffer = static_cast<uint8_t*>(g_TLChannelBlockBuffers[0]);
    if (first) {
      std::memset(buffer, silence, kept);
    } else {
      std::memcpy(buffer, previousTail.data(), kept);
    }
    TLReadWaveBlockSamples(&reader, buffer + kept, static_cast<uint32_t>(available), 0);
    std::memset(buffer + kept + available, silence, static_cast<size_t>(wanted - available));
    g_TLLive.readPosition +=
        static_cast<uint32_t>(available) * std::max<uint32_t>(1, reader.format->channels);
    g_TLLive.fillBytes = size;
    g_TLLive.fillSamples = size * 8 / bits;
    TLCloseWaveReader(&reader);
    Mutex_Unlock(&TLWaveFileLock);

    g_TLLive.lastReadBytes = static_cast<uint32_t>(available);
    if (TLPostRecordedBlock()) {
      Mutex_Unlock(&TLLiveReadLock);
      TLFinishHarmonicAnalysis();
      return true;
    }
    Mutex_Unlock(&TLLiveReadLock);
    if (!TLContinueOpenTask(true, stepStart)) {
      TLFinishHarmonicAnalysis();
      return true;
    }
  }
}

bool TLPostRecordedBlock() {
  const uint32_t bits = std::max<uint32_t>(8, TLCurrentWaveFormat->bitsPerSample);
  const uint32_t a = g_TLLive.currentPosition.load();
  g_TLLive.blockDelivered = 0;
  const bool first = a == g_TLLive.startPosition.load();
  // The first data of a take has arrived: MIDI driver mode's echo task may begin.
  if (first) TLResumeMidiEchoTask();
  const uint32_t hop = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                           ? g_TLTracks[g_TLCurrentTrack].frameLength
                           : 0;
  const uint32_t next = a + hop * static_cast<uint32_t>(std::max(0, g_TLFramesPerBlock));
  g_TLLive.currentPosition = next;
  const uint32_t total = g_TLLive.total.load();
  const bool complete = total != 0 && next >= total + g_TLLive.startPosition.load();
  TLPostNextBlock(complete, TLSampleToFrame(a, -1));
  if (g_TLStopRequest.load() != 0) return true;  // refused: the analysis is stopping
  const int64_t overlap = first ? std::max(0, TLGetOverlapBytes()) : 0;
  const int64_t excess = int64_t{next} * bits / 8 - int64_t{a} * bits / 8 - g_TLLive.lastReadBytes + overlap;
  if (excess < 0)
    TLReportErrorText(u"excessBytes is negative in melograverWaveformData() - data may be corrupted.");
  const int64_t delivered = int64_t{g_TLLive.lastReadBytes} - overlap;
  const int64_t samples = delivered * 8 / bits;
  if (samples < 0) TLReportErrorText(u"Negative sample number");
  g_TLLive.blockDelivered = static_cast<uint32_t>(std::max<int64_t>(0, delivered));
  g_TLLive.deliveredBytes += static_cast<uint32_t>(std::max<int64_t>(0, delivered));
  g_TLLive.deliveredSamples += static_cast<uint32_t>(std::max<int64_t>(0, samples));
  return complete;
}
