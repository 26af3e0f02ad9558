// Queueing the audio files of the documents to open as ripping jobs: inputs that are not WAV
// files are converted into "RipWaves" first, each usable file becomes one job and one rip, and
// the workers are started. The files that are not audio stay in the queue to be opened.
#include "audio/rip_queueing.h"

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/convert_audio.h"
#include "audio/mp3_decode.h"
#include "audio/open_wave_file.h"
#include "audio/wave_format.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/openable_files.h"
#include "platform/input/keys.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/open_queue_record.h"
#include "song/rip_list.h"
#include "song/rip_options.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/song_state.h"

namespace {

constexpr uint32_t kHighestPresetRow = 6;

bool IsAudioExtension(const TCHAR* extension) {
  return File_IsOpenableAudio(File_OpenableExtensionKind(extension));
}

bool IsWave(const TCHAR* extension) { return File_OpenableExtensionKind(extension) == OpenableKind::kWave; }

// The extension of queued file `index`: its path's, else its type text, else what its first
// bytes show. Empty when none of them gives one.
void QueuedExtension(int32_t index, TCHAR* extension) {
  Str_SplitPath(OpenQueue.paths[index], nullptr, nullptr, nullptr, extension);
  if (extension[0] == 0) Str_CopyPadded(extension, OpenQueue.types[index], kFolderPathUnits);
  if (extension[0] == 0) SniffFileExtension(OpenQueue.paths[index], extension);
}

// Removes queued file `index` with its type text and pre-conversion path; later files move down.
void RemoveQueued(int32_t index, std::vector<std::u16string>& originals) {
  TLRemoveQueuedFile(index);
  originals.erase(originals.begin() + index);
}

// The ripping queue stayed locked (another program held it through every try): the audio files
// leave the request with a word to the user, so that none is lost silently, and the other
// documents stay to be opened.
void RefuseForBusyQueue(std::vector<std::u16string>& originals) {
  if (originals.size() < static_cast<size_t>(OpenQueue.count))
    originals.resize(static_cast<size_t>(OpenQueue.count));
  bool refused = false;
  for (int32_t i = 0; i < OpenQueue.count;) {
    TCHAR extension[kFolderPathUnits];
    QueuedExtension(i, extension);
    if (IsAudioExtension(extension)) {
      RemoveQueued(i, originals);
      refused = true;
    } else {
      ++i;
    }
  }
  if (refused) Msg_Report(0, "ER_TLripqueuebusy");
}

// The option word of a new job from the rip options in force.
uint32_t NewJobOptions() {
  uint32_t row = RipMaxNotesChoice;
  if (row > kHighestPresetRow) row = kHighestPresetRow;
  uint32_t options = (g_TLParallelRipping ? kZurivaOptionParallel : 0u) | row << 4;
  if (RipDownmixToMono != 0) options |= kZurivaOptionMono;
  if (g_TLReduceThreads) options |= kZurivaOptionReduceThreads;
  return options | kZurivaOptionFromApp;
}

// True when rip list holds the job's rip (its project path is the entry's output) already read.
bool JobRipWasRead(const ZurivaEntry& entry) {
  TLLockRipList();
  bool read = false;
  for (int32_t i = 0; i < g_TLRipCount && !read; ++i) {
    read = g_TLRips[i].state == kTLRipRead && Str_ICompare(g_TLRips[i].projectPath, entry.outputPath) == 0;
  }
  TLUnlockRipList();
  return read;
}

// Drops the finished jobs of `input` and the unfinished ones whose rip was read already (that
// rip is queued anew). True when an unfinished job still rips it; `unfinished` falls by the
// unfinished jobs dropped.
bool SettleJobsOf(const TCHAR* input, int32_t& unfinished) {
  for (int32_t i = 0; i < g_ZurivaEntryCount;) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    if (Str_ICompare(entry.inputPath, input) != 0) {
      ++i;
    } else if (entry.status == kZurivaFinished) {
      TLRemoveZurivaEntry(i);
    } else if (JobRipWasRead(entry)) {
      TLRemoveZurivaEntry(i);
      --unfinished;
    } else {
      return true;
    }
  }
  return false;
}

// Copies the queued WAV's format into the new rip, and its source: the file before conversion.
void DescribeNewRip(int32_t rip, const TCHAR* wave, const std::u16string& original) {
  TLWaveReader reader{};
  const bool opened = TLOpenWaveReader(&reader, wave) == kTLWaveOk;
  TLDescribeRip(rip, original.empty() ? wave : original.c_str(), opened ? reader.format : nullptr);
  if (opened) TLCloseWaveReader(&reader);
}

}  // namespace

bool TLQueueFilesForRipping() {
  SetParallelRipping(Key_IsPressed(kKeyCommand, false));

  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) {
    std::vector<std::u16string> none;
    RefuseForBusyQueue(none);
    return false;
  }
  TLPurgeRipWaves();
  TLCloseZurivaFiles(file);
  file = nullptr;

  // The path each converted file had before conversion (empty when it was not converted).
  std::vector<std::u16string> originals(static_cast<size_t>(OpenQueue.count));
  bool usable = false;
  for (int32_t i = 0; i < OpenQueue.count;) {
    TCHAR extension[kFolderPathUnits];
    QueuedExtension(i, extension);
    if (!IsAudioExtension(extension)) {
      ++i;
      continue;
    }
    bool keep = false;
    if (IsWave(extension)) {
      keep = TLCheckRipWaveFile(OpenQueue.paths[i]);
    } else {
      TCHAR converted[kFolderPathUnits];
      if (TLPrepareRipWave(OpenQueue.paths[i], extension, converted)) {
        originals[static_cast<size_t>(i)] = OpenQueue.paths[i];
        Str_CopyPadded(OpenQueue.paths[i], converted, kOpenQueuePathUnits);
        Str_CopyPadded(OpenQueue.types[i], u".wav", kOpenQueuePathUnits);
        keep = TLCheckRipWaveFile(converted);
      }
    }
    if (keep) {
      usable = true;
      ++i;
    } else {
      RemoveQueued(i, originals);
    }
  }
  if (!usable) return true;

  if (!TLAskRipOptions()) {
    ClearOpenQueue();
    return false;
  }

  if (!TLReadZurivaFiles(&file)) {
    RefuseForBusyQueue(originals);
    return false;
  }
  int32_t unfinished = 0;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) unfinished += g_ZurivaEntries[i].status != kZurivaFinished;

  for (int32_t i = 0; i < OpenQueue.count;) {
    TCHAR extension[kFolderPathUnits];
    QueuedExtension(i, extension);
    if (!IsWave(extension)) {
      ++i;
      continue;
    }
    const TCHAR* path = OpenQueue.paths[i];
    if (SettleJobsOf(path, unfinished)) {
      RemoveQueued(i, originals);  // being ripped already
      continue;
    }
    ZurivaEntry entry;
    std::memset(&entry, 0, sizeof entry);
    Str_CopyPadded(entry.inputPath, path, kZurivaPathUnits);
    TLMakeRipOutputPath(path, entry.outputPath);
    entry.status = kZurivaQueued;
    entry.processId = 0;
    entry.options = NewJobOptions();
    entry.rangeStart = TLRipRangeStart;
    entry.rangeEnd = TLRipRangeEnd;
    if (!TLAppendZurivaEntry(entry)) {
      ReportError(0, u"Could not allocate memory for Zuriva Entries", 0);
      TLCloseZurivaFiles(file);
      ClearOpenQueue();
      return false;
    }

    // A rip of this file that lost its job gives way to the new one.
    const std::u16string& original = originals[static_cast<size_t>(i)];
    TLDropLostRipsOf(original.empty() ? path : original.c_str());
    const int32_t rip = TLAddRip(entry.outputPath, true, false);
    if (rip < 0) {
      TLDropLastZurivaEntry();
      break;  // the jobs queued so far stay queued
    }
    DescribeNewRip(rip, path, originals[static_cast<size_t>(i)]);
    ++unfinished;
    RemoveQueued(i, originals);
  }

  TLWriteZurivaFiles(file);
  TLSaveRipList(nullptr, false);
  TLStartZurivas(unfinished);
  if (OpenQueue.count <= 1) SetMultipleFilesQueued(false);
  return true;
}

bool TLPrepareRipWave(const TCHAR* path, const TCHAR* extension, TCHAR* converted) {
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(path, nullptr, nullptr, base, nullptr);
  const std::u16string leaf = std::u16string(base) + u".wav";
  TCHAR folder[kFolderPathUnits];
  File_RipWavesPath(folder, nullptr);
  File_CreateFolder(folder);
  File_RipWavesPath(converted, leaf.c_str());
  if (File_Exists(converted)) return false;
  switch (File_OpenableExtensionKind(extension)) {
    case OpenableKind::kMp3:
      return TLDecodeMp3ToWav(path, converted, true, -1.0f, -1.0f) == 0;
    case OpenableKind::kConverted:
      return ConvertAudioFileToWav(path, converted) == kTLConvertOk;
    default:
      return false;
  }
}
