// Opening a WAV file into the current track: checks, the 16-bit copy in "RipWaves", the track's
// format and analysis parameters, and the start of the open task. Also the rip check, the
// recording format codes and the converted-file road.
#include "audio/open_wave_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_run.h"
#include "analysis/analysis_workers.h"
#include "analysis/notes/note_measures.h"
#include "audio/audio_globals.h"
#include "audio/audio_reports.h"
#include "audio/convert_audio.h"
#include "audio/input_session.h"
#include "audio/wave_format.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/openable_files.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

const TLWaveFormat* CurrentFormatService() { return TLCurrentWaveFormat; }

bool CurrentTrackValid() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

// Finds "<base>.<n>.wav" in "RipWaves" that does not exist yet. False when all 256 are taken:
// each may still be waiting for a queued ripping job, so none is overwritten.
bool FreeRipWaveName(const TCHAR* path, TCHAR* out) {
  TCHAR folder[kFolderPathUnits];
  File_RipWavesPath(folder, nullptr);
  if (!File_Exists(folder)) File_CreateFolder(folder);
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(path, nullptr, nullptr, base, nullptr);
  for (int n = 0; n < kTLRipWaveCopyNames; ++n) {
    TCHAR name[kFolderPathUnits];
    Str_Printf(name, kFolderPathUnits, u"%s.%d.wav", base, n);
    File_RipWavesPath(out, name);
    if (!File_Exists(out)) return true;
  }
  return false;
}

// Why a format cannot be read block by block, or null when it can.
const char* FormatRefusal(const TLWaveFormat& format) {
  // 0 channels would be divided by; a rate of 0 gives no time to any sample (the worker refuses
  // it too); a rate beyond any real audio would size the analysis blocks beyond memory.
  if (format.bitsPerSample == 0 || format.channels == 0 || format.sampleRate == 0 ||
      format.sampleRate > kTLMaxSampleRate) {
    return "ER_TLwaveunsupported";
  }
  return nullptr;
}

// The key of the file library's report of a file that does not open.
constexpr const char* kUnopenableKey = "ER_noopen_";
constexpr int32_t kFinishWaitSliceMs = 1000;

// Shows the alert of `key` and returns the failed outcome that names it.
TLOpenOutcome Refused(TLOpenStatus status, const char* key) {
  TLReportMessage(key);
  return TLOpenOutcome{status, key, {}};
}

}  // namespace

TCHAR TLAnalysisWavePath[kTLWavePathUnits] = {};
TCHAR TLSourceWavePath[kTLWavePathUnits] = {};
TCHAR TLLastOpenedWavePath[kTLWavePathUnits] = {};
float TLWaveDuration = 0.0f;
float TLRipRangeStart = -1.0f;
float TLRipRangeEnd = -1.0f;
TaskHandle TLOpenTaskHandle{};
SemaphoreHandle TLOpenTaskSemaphore = nullptr;
uint32_t g_TLAnalysisChannelCount = 1;

int TLOpenWaveReaderRetry(TLWaveReader* reader, const TCHAR* path, int32_t seconds) {
  const int32_t start = Time_Centiseconds();
  // The attempts are bounded too, so a clock that stands still (a test's manual clock) cannot
  // keep the loop going.
  const int32_t attempts = std::max(1, seconds * 100);
  for (int32_t attempt = 1;; ++attempt) {
    const int code = TLOpenWaveReader(reader, path);
    if (code == kTLWaveOk) return code;
    Task_Sleep(10);
    if (Time_Centiseconds() - start >= seconds * 100 || attempt >= attempts) return code;
  }
}

void TLCopyWaveFormatToTrack() {
  if (!CurrentTrackValid()) return;
  TLWaveFormat track = g_TLTracks[g_TLCurrentTrack].waveFormat;
  const TLWaveFormat& current = *TLCurrentWaveFormat;
  track.formatTag = current.formatTag;
  track.channels = current.channels;
  track.sampleRate = current.sampleRate;
  track.extraSize = current.extraSize;
  track.blockAlign = 2;
  track.bitsPerSample = 16;
  track.bytesPerSecond = current.sampleRate * 2;
  TLSetTrackWaveFormat(g_TLCurrentTrack, track);
}

void TLSetWaveFormatFromCode(int32_t code, TLWaveFormat* format) {
  static constexpr uint32_t kRates[] = {48000, 44100, 22050, 11025, 8000};
  if (format == nullptr) return;
  const int32_t rateIndex = code / 4;
  if (rateIndex >= 0 && rateIndex < 5) format->sampleRate = kRates[rateIndex];
  switch (code % 4) {
    case 0:
      format->bitsPerSample = 8;
      format->channels = 1;
      break;
    case 1:
      format->bitsPerSample = 16;
      format->channels = 1;
      break;
    case 2:
      format->bitsPerSample = 8;
      format->channels = 2;
      break;
    case 3:
      format->bitsPerSample = 16;
      format->channels = 2;
      break;
    default:
      break;  // a negative remainder keeps bits and channels
  }
  format->blockAlign = static_cast<uint16_t>(format->bitsPerSample / 8 * format->channels);
  format->bytesPerSecond = format->blockAlign * format->sampleRate;
  format->formatTag = kTLWaveTagPcm;
}

bool TLCheckRipWaveFile(const TCHAR* path) {
  TLWaveReader reader{};
  if (TLOpenWaveReader(&reader, path) != kTLWaveOk) {
    TLReportMessage("ER_TLwaveunsupported");
    return false;
  }
  const TLWaveFormat format = *reader.format;
  const uint16_t tag = format.formatTag;
  TLCloseWaveReader(&reader);
  if (const char* refusal = FormatRefusal(format)) {
    TLReportMessage(refusal);
    return false;
  }
  if (format.channels > kTLMaxFileChannels) {
    TLReportMessage("ER_TLchannelerror");
    return false;
  }
  if (tag == kTLWaveTagPcm || tag == kTLWaveTagFloat) return true;
  TLReportMessage("ER_TLformaterror");
  return false;
}

TLOpenOutcome TLOpenWaveFileOutcome(const TCHAR* path) {
  // One open task at a time: its records are not to be replaced under it. The task clears
  // `TLOpeningFile` before its last finishing steps; until it has ended, its handle, power hold
  // and the current format are still its own.
  if (TLOpeningFile.load() != 0 || TLOpenTaskRunning()) {
    return Refused(TLOpenStatus::kBusy, "ER_TLopening");
  }
  g_Hooks.endWaveviewDrag();
  TLResetInstrumentNoteCounts(g_TLCurrentTrack);
  if (path != nullptr) {
    if (path != TLLastOpenedWavePath) {
      Str_Printf(TLLastOpenedWavePath, kTLWavePathUnits, u"%s", path);
    }
  }
  path = TLLastOpenedWavePath;

  TLFreeChannelBlockBuffer(1);
  UseDefaultFormat();
  Str_Printf(TLSourceWavePath, kTLWavePathUnits, u"%s", path);
  if (TLReportIfUnopenable(path)) return TLOpenOutcome{TLOpenStatus::kUnopenable, kUnopenableKey, {}};

  TLWaveReader reader{};
  if (TLOpenWaveReaderRetry(&reader, path, 0) != kTLWaveOk)
    return Refused(TLOpenStatus::kUnsupported, "ER_TLwaveunsupported");
  g_TLAnalysisChannelCount = 1;
  TLFreeChannelBlockBuffer(0);

  if (const char* refusal = FormatRefusal(*reader.format)) {
    TLCloseWaveReader(&reader);
    return Refused(TLOpenStatus::kUnsupported, refusal);
  }
  TCHAR copyPath[kFolderPathUnits] = {};
  if (reader.format->bitsPerSample != 16) {
    if (!FreeRipWaveName(path, copyPath)) {
      TLCloseWaveReader(&reader);
      return Refused(TLOpenStatus::kNoCopyName, "ER_TLnocopyname");
    }
    const int written = TLWriteWave16(&reader, copyPath);
    TLCloseWaveReader(&reader);
    if (written != 0 || TLOpenWaveReaderRetry(&reader, copyPath, 0) != kTLWaveOk) {
      return Refused(TLOpenStatus::kUnsupported, "ER_TLwaveunsupported");
    }
    if (reader.format->bitsPerSample != 16) {
      TLCloseWaveReader(&reader);
      return Refused(TLOpenStatus::kUnsupported, "ER_TLwaveunsupported");
    }
  }

  const uint16_t tag = reader.format->formatTag;
  const uint32_t keep =
      (tag == kTLWaveTagPcm || tag == kTLWaveTagFloat)
          ? static_cast<uint32_t>(sizeof(TLWaveFormat))
          : std::min<uint32_t>(sizeof(TLWaveFormat) + reader.format->extraSize, reader.formatBytes);
  // The block is always long enough for 20 + extra size bytes (zeros beyond what the file held):
  // the writer of working wave files writes that many for any tag but 1, whatever the file's
  // "fmt " chunk really held.
  const uint32_t room = std::max<uint32_t>(keep, sizeof(TLWaveFormat) + reader.format->extraSize);
  auto* copy = static_cast<TLWaveFormat*>(std::calloc(1, room));
  if (copy == nullptr) {
    TLCloseWaveReader(&reader);
    return Refused(TLOpenStatus::kUnsupported, "ER_TLwaveunsupported");
  }
  std::memcpy(copy, reader.format, keep);
  UseDefaultFormat();
  TLCurrentWaveFormat = copy;
  TLCurrentWaveFormatBytes = keep;
  TLWaveDuration = copy->sampleRate != 0 ? static_cast<float>(reader.sampleCount) / copy->sampleRate : 0.0f;

  if (copy->channels > kTLMaxFileChannels) {
    TLCloseWaveReader(&reader);
    return Refused(TLOpenStatus::kTooManyChannels, "ER_TLchannelerror");
  }
  if (copy->formatTag != kTLWaveTagPcm) {
    TLCloseWaveReader(&reader);
    return Refused(TLOpenStatus::kNotPcm, "ER_TLformaterror");
  }
  if (!CurrentTrackValid()) {
    TLCloseWaveReader(&reader);
    return TLOpenOutcome{TLOpenStatus::kNoTrack, nullptr, {}};
  }

  TLSetCurrentWaveFormatService(CurrentFormatService);
  TLCopyWaveFormatToTrack();
  TLCloseWaveReader(&reader);
  TLInitTrackAnalysis(g_TLCurrentTrack);

  SetInputRecording(false);
  SetOpenStage(0);
  ClearStopRequest();
  g_TLStopReading = false;
  SetInputFinishState(-1);
  TLCheckNewFrames(0, 1);
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if (track.frameCount > 0) {
    Mutex_Lock(&TLWaveFileLock, kWaitForever);
    TLUnscrambleWorkingWave();
    Mutex_Unlock(&TLWaveFileLock);
  }
  TLAllocPartialTables();
  TLSetTrackPartialWindow(g_TLCurrentTrack, 0, track.partialFrameCount);
  TLSetAnalysisStartFrame(0);

  Str_Printf(TLAnalysisWavePath, kTLWavePathUnits, u"%s", copyPath[0] != 0 ? copyPath : path);
  // The last file's figure is not this one's: the progress starts at 0 (the worker's rip task
  // reports it before the task below has planned its sections).
  TLClearAnalysisPlan();
  SetOpeningFile(true);
  SetOpenStage(1);
  SetOpenStageProgress(0);
  TLBeginOpeningSession();

  if (TLStartOpenTask() != 0) {
    SetOpeningFile(false);
    SetOpenStage(0);
    TLFreePartialTables();
    return TLOpenOutcome{TLOpenStatus::kNoTask, nullptr, {}};
  }
  return TLOpenOutcome{TLOpenStatus::kStarted, nullptr, TLAnalysisWavePath};
}

int TLOpenWaveFile(const TCHAR* path) {
  TLOpenWaveFileOutcome(path);
  return 1;
}

int TLOpenConvertedAudioFile(const TCHAR* path, TLOpenOutcome* outcome) {
  TLOpenOutcome ignored;
  TLOpenOutcome& result = outcome != nullptr ? *outcome : ignored;
  if (TLReportIfUnopenable(path)) {
    result = TLOpenOutcome{TLOpenStatus::kUnopenable, kUnopenableKey, {}};
    return kTLConvertCannotOpen;
  }
  TCHAR folder[kFolderPathUnits];
  File_SharedPath(folder, u"AIFFTemp");
  if (!File_Exists(folder)) File_CreateFolder(folder);
  TCHAR leaf[kFolderPathUnits];
  CopyPathWithoutExtension(leaf, path);
  TCHAR name[kFolderPathUnits];
  Str_Printf(name, kFolderPathUnits, u"AIFFTemp/%s.wav", leaf);
  TCHAR target[kFolderPathUnits];
  File_SharedPath(target, name);
  if (File_Exists(target)) File_Delete(target);
  const int status = ConvertAudioFileToWav(path, target);
  if (status != kTLConvertOk) {
    result = Refused(TLOpenStatus::kNotConverted, "ER_TLOpeningErrOnMac");
  } else {
    result = TLOpenWaveFileOutcome(target);
  }
  return status;
}

void TLFinishOpen(TLOpenOutcome* outcome) {
  if (outcome->status != TLOpenStatus::kStarted) return;
  // In slices, however long the file is: the main loop runs between them.
  while (!TLWaitForOpenTask(kFinishWaitSliceMs)) {
  }
  MainQueue_PumpPending();  // the reports the task posted to the main queue
  outcome->status = TLLastOpenTaskFailed() ? TLOpenStatus::kReadFailed : TLOpenStatus::kRead;
}

void TLSetRipRange(float start, float end) {
  TLRipRangeStart = start;
  TLRipRangeEnd = end;
}

void TLResetOpenWaveForTests() {
  TLReleaseWaveBuffers();
  TLAnalysisWavePath[0] = 0;
  TLSourceWavePath[0] = 0;
  TLLastOpenedWavePath[0] = 0;
  SetOpeningFile(false);
  SetOpenStage(0);
  SetOpenStageProgress(0);
  TLWaveDuration = 0.0f;
  TLRipRangeStart = -1.0f;
  TLRipRangeEnd = -1.0f;
  TLOpenTaskHandle = TaskHandle{};
  g_TLAnalysisChannelCount = 1;
  TLSetCurrentWaveFormatService(nullptr);
  g_TLStopReading = false;
  TLSetOpenPowerAssertion(false);
  TLOpenPowerHeld = false;
  TLOpenPowerHoldId = 0;
}
