// Opening a project file (versions 40 to 75) as the song, as an undo snapshot, or in rip mode
// (headers only, for the state of a finished rip).
//
// Every count and size read is checked before use (see project_file.h). Decisions on bad values:
// a track count above the table, a list count above 2, a note count above a list's limit or the
// bytes left, a bar count above 3072, notation or rest counts outside -1..64 / -1..16, a
// harmonic's frame count above its note's, a frame period or frame length no time base gives,
// or any record running past the end of the file fail the open with "ER_TLQTLOpenError".
// Repaired instead: a wave-source track that names no track of the file becomes 255 (none); group
// members that name no note are dropped; a zoom that is not a positive number becomes 4.0; the
// frequency scroll is clamped to its range.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_operations.h"
#include "song/project_file.h"
#include "song/project_records.h"
#include "song/rip_list.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_note_measures.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

namespace melo::song {

namespace {

constexpr uint32_t kReadBufferBytes = 0x2000000;
constexpr int32_t kMinimumNoteBytes = 76;
constexpr int32_t kFreeSpaceSlack = 16384;
constexpr uint8_t kTrackFlagNoWorkingWave = 0x04;
constexpr double kMinFramePeriod = 1.0e-5;
constexpr double kMaxFramePeriod = 10.0;
constexpr uint32_t kMaxFrameLength = 32768;

enum class OpenResult { kOk, kOpenError, kTooNew, kSilent };

struct OpenContext {
  const TCHAR* path;
  bool snapshot;
  bool keepScore;
  bool backupMode = false;
  int32_t version = 0;
  uint32_t formatFlags = 0;
  uint32_t trackCount = 0;
  int32_t lastRipId = 0;
  bool sawRipId = false;
  int16_t firstNoteModeWord = 0;
  uint32_t firstLoadedTrack = 0;
  uint32_t loadedTracks = 0;
};

// The song-wide values of the trailer, applied only when the whole file was read.
struct Trailer {
  bool keySet = false;
  TLSongWaveState wave{};
  bool hasFormat = false;
  TLWaveFormat format{};
  int32_t tempo = 120;
  bool modesPresent = false;
  int32_t timeScroll = 0;
  int32_t freqScroll = 0;
  float zoom = 4.0f;
  float levelThreshold = 100.0f;
};

bool ReadMagic(ProjectReader& in, OpenContext& context, bool backupExpected) {
  char magic[12] = {};
  if (!in.StringZ(magic, 11)) return false;
  if (std::strcmp(magic, "Backup") == 0) {
    context.backupMode = true;
    return true;
  }
  return std::strcmp(magic, "QTLProject") == 0 && !backupExpected;
}

// Magic, creator, version, track count, flags and track headers. kOk, or the failure.
OpenResult ReadHeaders(ProjectReader& in, OpenContext& context, bool backupExpected) {
  if (!ReadMagic(in, context, backupExpected)) return OpenResult::kOpenError;
  if (!in.StringZ(nullptr, 256)) return OpenResult::kOpenError;
  context.version = in.U8();
  if (in.failed() || context.version < kTLProjectOldestVersion) return OpenResult::kOpenError;
  if (context.backupMode) in.Skip(13);
  if (context.version > kTLProjectVersion) return OpenResult::kTooNew;
  const int32_t tracks = in.I32();
  context.formatFlags = in.U32();
  if (in.failed() || tracks < 0 || static_cast<uint32_t>(tracks) > TLMaxTracks()) {
    return OpenResult::kOpenError;
  }
  context.trackCount = static_cast<uint32_t>(tracks);
  if (context.version >= 59) {
    for (uint32_t t = 0; t < context.trackCount; ++t) {
      in.F32();
      in.Skip(6);
      const int16_t noteModeWord = in.I16();
      if (t == 0) context.firstNoteModeWord = noteModeWord;
      if (context.version >= 63) {
        context.lastRipId = in.I32();
        context.sawRipId = true;
      }
      in.LineW(nullptr, 128);
    }
  }
  return in.failed() ? OpenResult::kOpenError : OpenResult::kOk;
}

bool ReadNoteList(ProjectReader& in, uint32_t track, uint32_t list, const OpenContext& context) {
  const int32_t stored = in.I32();
  if (in.failed() || stored < 0 || static_cast<uint32_t>(stored) > kTLMaxNotesPerList ||
      !in.CanHold(stored, kMinimumNoteBytes)) {
    in.Fail();
    return false;
  }
  const auto count = static_cast<uint32_t>(stored);
  if (!TLSetNumNotes(track, list, count)) {
    in.Fail();
    return false;
  }
  TLNoteList* notes = TLGetNoteList(track, list);
  if (count > 0) std::memset(static_cast<void*>(notes->notes), 0, sizeof(TLNote) * count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadProjectNote(in, &notes->notes[i], context.version, context.snapshot, context.formatFlags)) {
      // Only the notes read completely stay.
      TLSetNumNotes(track, list, i);
      return false;
    }
  }
  if (context.version >= 42) notes->monophonic = static_cast<uint8_t>(in.I32());
  return !in.failed();
}

// A side file or the embedded working wave: `size` bytes copied into the track's working file of
// that type; skipped when `skip` is set or the file cannot be made.
bool CopyPlainBlock(ProjectReader& in, uint32_t track, const TCHAR* type, int32_t size, bool skip) {
  if (!in.CanHold(size, 1)) return false;
  TCHAR path[kFolderPathUnits];
  FILE* file = nullptr;
  if (!skip && TLGetTrackFilePath(path, kFolderPathUnits, track, type, 0)) {
    file = File_Open(path, kFileReasonWrite, true, 0);
  }
  if (file == nullptr) return in.Skip(size);
  const bool copied = in.CopyTo(file, size);
  const bool closed = File_Close(file) == nullptr;
  return copied && closed;
}

// A packed side block: `size` bytes copied, then a scale and `samples` bytes that become 16-bit
// samples appended to the file.
bool CopyPackedBlock(ProjectReader& in, uint32_t track, const TCHAR* type, int32_t size) {
  const int32_t samples = in.I32();
  if (in.failed() || samples < 0 || !in.CanHold(int64_t{size} + 4 + samples, 1)) {
    in.Fail();
    return false;
  }
  TCHAR path[kFolderPathUnits];
  FILE* file = nullptr;
  if (TLGetTrackFilePath(path, kFolderPathUnits, track, type, 0)) {
    file = File_Open(path, kFileReasonWrite, true, 0);
  }
  if (file == nullptr) return in.Skip(int64_t{size} + 4 + samples);
  bool ok = in.CopyTo(file, size);
  const int32_t scale = in.I32();
  constexpr int32_t kChunk = 65536;
  uint8_t bytes[kChunk];
  uint8_t out[2 * kChunk];
  for (int32_t done = 0; ok && done < samples;) {
    const int32_t step = std::min(kChunk, samples - done);
    ok = in.Bytes(bytes, step);
    for (int32_t i = 0; ok && i < step; ++i) {
      const int64_t sample = (static_cast<int64_t>(bytes[i]) * 256 - 32768) * scale / 32768;
      const auto value = static_cast<uint16_t>(static_cast<int16_t>(sample));
      out[2 * i] = static_cast<uint8_t>(value);
      out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    if (ok) ok = File_WriteBytes(file, out, 2 * step) == nullptr;
    done += step;
  }
  const bool closed = File_Close(file) == nullptr;
  if (!ok) in.Fail();
  return ok && closed;
}

bool ReadSideBlock(ProjectReader& in, uint32_t track, const TCHAR* type, bool trackSkips, uint32_t flags) {
  const int32_t size = in.I32();
  if (in.failed()) return false;
  if (size <= 0) return true;
  if ((flags & kTLRecordPackedSideFiles) != 0) return CopyPackedBlock(in, track, type, size);
  return CopyPlainBlock(in, track, type, size, trackSkips);
}

void ReadWaveFormat(ProjectReader& in, TLWaveFormat* format) {
  format->formatTag = in.U16();
  format->channels = in.U16();
  format->sampleRate = in.U32();
  format->bytesPerSecond = in.U32();
  format->blockAlign = in.U16();
  format->bitsPerSample = in.U16();
  format->extraSize = in.U16();
}

// Everything of a track after its note lists.
bool ReadTrackSettings(ProjectReader& in, uint32_t index, OpenContext& context) {
  TLTrack& track = g_TLTracks[index];
  const int32_t version = context.version;
  if (version >= 64) {
    const int32_t entries = in.U16();
    if (!in.CanHold(entries, 10)) return false;
    in.Skip(int64_t{entries} * 10);
    const int32_t texts = in.U8();
    for (int32_t i = 0; i < texts && !in.failed(); ++i) in.LineW(nullptr, 1024);
  }
  if (version >= 41 && in.I32() != 0) return false;
  if (version >= 44) in.I32();
  const int32_t bars = in.I32();
  if (in.failed() || bars < 0 || static_cast<uint32_t>(bars) > kTLMaxBars || !in.CanHold(bars, 12)) {
    in.Fail();
    return false;
  }
  track.barCount = static_cast<uint32_t>(bars);
  bool timesUsable = true;
  for (int32_t b = 0; b < bars; ++b) {
    track.barTimes[b] = in.F32();
    track.barValues[b] = in.F64();
    timesUsable = timesUsable && TimeIsUsable(track.barTimes[b]) && std::isfinite(track.barValues[b]);
  }
  track.gridOrigin = in.F32();
  if (!timesUsable || !TimeIsUsable(track.gridOrigin)) {
    track.barCount = 0;
    track.gridOrigin = 0.0f;
    in.Fail();
    return false;
  }
  for (TCHAR& unit : track.instrumentName) unit = static_cast<TCHAR>(in.U16());
  track.instrumentName[kTLNameUnits - 1] = 0;
  track.keySignature = static_cast<int8_t>(in.U8());
  track.timeSigNumerator = in.U16();
  track.timeSigDenominator = in.U16();
  track.timeSigType = in.U8();
  track.separatedInstrument = static_cast<int16_t>(in.U16());
  in.Skip(20);
  track.partialFirstFrame = 0;
  track.partialFrameCount = 0;
  in.Skip(4);
  track.framePeriod = in.F64();
  track.frameLength = in.U32();
  in.F32();
  track.frameCount = in.U32();
  track.frequencyStep = in.F32();
  track.bandStep = in.F32();
  track.lowestFrequency = in.F32();
  track.highestFrequency = in.F32();
  track.analysisLength = in.U32();
  in.I32();
  ReadWaveFormat(in, &track.waveFormat);
  in.Skip(2);
  track.flags = static_cast<uint8_t>(in.U8() & ~kTLTrackFlagRecordingNoFrames);
  const uint8_t waveSource = in.U8();
  track.waveSourceTrack = waveSource < context.trackCount ? waveSource : kTLNoWaveSource;
  // A frame period is 0 (no time base yet) or the hop of 2 to 32768 samples at 8 to 192 kHz; the
  // frame length is 0 or a power of two of 2 to 32768 samples (block and overlap sizes are
  // multiples of it in 32 bits). Checked before the end-of-data test: a track whose record ends
  // after them stays in the song, and the song's frame conversions divide by the period.
  const uint32_t length = track.frameLength;
  const bool lengthUsable =
      length == 0 || (length >= 2 && length <= kMaxFrameLength && (length & (length - 1)) == 0);
  if (!lengthUsable) track.frameLength = 0;
  if (!lengthUsable || !(track.framePeriod == 0.0 ||
                         (track.framePeriod >= kMinFramePeriod && track.framePeriod <= kMaxFramePeriod))) {
    track.framePeriod = 0.0;
    in.Fail();
    return false;
  }
  if (in.failed()) return false;

  if (!context.backupMode && !context.snapshot && waveSource == index) {
    const int32_t size = in.I32();
    if (in.failed() || size < 0) return false;
    if (!CopyPlainBlock(in, index, u"fw", size, false)) return false;
  }
  const uint8_t sideMarker = in.U8();
  if (sideMarker != 255) {
    const bool skipPlain = (track.flags & kTrackFlagNoWorkingWave) != 0;
    if ((context.formatFlags & kTLRecordNoSideSk) == 0 &&
        !ReadSideBlock(in, index, u"sk", skipPlain, context.formatFlags)) {
      return false;
    }
    if (!ReadSideBlock(in, index, u"ssk", skipPlain, context.formatFlags)) return false;
  }
  if (in.I32() != 0) {
    TLResetTrackInstrumentLevels(static_cast<int32_t>(index));
    return false;
  }
  if (version <= 41) {
    const uint8_t lists = std::min<uint8_t>(in.U8(), 2);
    in.Skip(3);
    const int32_t mono0 = in.I32();
    const int32_t mono1 = in.I32();
    if (lists > track.listCount) {
      for (uint32_t l = track.listCount; l < lists; ++l) TLSetNumNotes(index, l, 0);
      track.listCount = lists;
    }
    if (track.listCount >= 1) track.lists[0].monophonic = static_cast<uint8_t>(mono0);
    if (track.listCount >= 2) track.lists[1].monophonic = static_cast<uint8_t>(mono1);
  }
  if (!ReadTrackInstruments(in, &track, version)) return false;
  if (version >= 69 && !ReadNoteGroups(in, &track)) return false;
  return !in.failed();
}

bool ReadTrack(ProjectReader& in, uint32_t number, OpenContext& context) {
  const uint32_t lists = context.version >= 42 ? in.U8() : 1;
  if (in.failed() || lists > static_cast<uint32_t>(kTLNoteListsPerTrack)) {
    in.Fail();
    return false;
  }
  const uint32_t index = TLAddTrack(g_TLTrackCount, static_cast<uint8_t>(lists), 0, context.keepScore ? 1 : 0,
                                    1, 0, static_cast<int32_t>(number));
  if (index == kTLTrackRefused) return false;
  if (context.loadedTracks == 0) context.firstLoadedTrack = index;
  ++context.loadedTracks;
  for (uint32_t l = 0; l < lists; ++l) {
    if (!ReadNoteList(in, index, l, context)) return false;
  }
  return ReadTrackSettings(in, index, context);
}

bool ReadTrailer(ProjectReader& in, const OpenContext& context, Trailer* trailer) {
  trailer->keySet = in.I32() != 0;
  trailer->hasFormat = in.I32() != 0;
  for (int32_t& counter : trailer->wave.counters) counter = in.I32();
  in.Skip(12);
  trailer->wave.value = in.F32();
  for (int32_t& value : trailer->wave.values) value = in.I32();
  if (trailer->hasFormat) ReadWaveFormat(in, &trailer->format);
  trailer->tempo = in.I32();
  if (context.version >= 45) {
    for (int i = 0; i < 3; ++i) in.LineW(nullptr, 256);
  }
  trailer->modesPresent = in.I32() != 0;
  if (trailer->modesPresent) in.Skip(12);
  trailer->timeScroll = in.I32();
  trailer->freqScroll = in.I32();
  const float zoom = in.F32();
  trailer->zoom = std::isfinite(zoom) && zoom > 0.0f ? zoom : 4.0f;
  bool zeroWordsClear = true;
  for (uint32_t i = 0; i <= context.trackCount; ++i) {
    const int32_t word = in.I32();
    if (i < context.trackCount && word != 0) zeroWordsClear = false;
  }
  trailer->levelThreshold = in.F32();
  in.I32();
  if (context.version >= 49) {
    const int32_t skip = in.I32();
    if (!in.CanHold(skip, 1)) return false;
    in.Skip(skip);
  }
  if (context.version >= 50) in.Skip(2);
  return !in.failed() && zeroWordsClear;
}

void ApplyTrailer(const Trailer& trailer) {
  g_TLKeySetForAllTracks = trailer.keySet ? 1 : 0;
  TLWaveFormat* format = nullptr;
  if (trailer.hasFormat) {
    format = static_cast<TLWaveFormat*>(std::calloc(1, sizeof(TLWaveFormat)));
    if (format != nullptr) *format = trailer.format;
  }
  std::free(g_TLSongWaveState.format);
  g_TLSongWaveState = trailer.wave;
  g_TLSongWaveState.format = format;
  g_TLSongTempo = trailer.tempo;
  g_TLNoteLevelThreshold = trailer.levelThreshold;
}

int32_t ResolvedCurrentTrack() {
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    return g_TLCurrentTrack;
  }
  return g_TLTrackCount > 0 ? 0 : -1;
}

void SetProjectIdentity(const TCHAR* path, bool backupMode) {
  if (!backupMode) {
    std::memset(g_TLProjectPath, 0, sizeof g_TLProjectPath);
    for (int i = 0; i < kFolderPathUnits - 1 && path[i] != 0; ++i) g_TLProjectPath[i] = path[i];
  }
  CopyPathWithoutExtension(g_TLProjectName, path);
  for (auto& name : g_TLDocumentNames) CopyPathWithoutExtension(name, path);
  SetProjectModified(1, -1);
}

// The song-mode steps after a successful read (views, rhythm, current project rip).
void AfterRead(const OpenContext& context, const Trailer& trailer) {
  uint32_t current = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) == 0) {
      current = t;
      break;
    }
  }
  if (!context.backupMode) AddRecentFile(context.path);
  if (g_TLTrackCount > 0) g_Hooks.selectCurrentTrack(static_cast<int32_t>(current), 0);
  TLResetRecordedLength();
  g_Hooks.notifyWaveChanged();
  CheckNoteLevelsPresent();
  TLSetTrackInstrument(nullptr, 0, 0);
  g_Hooks.openWaveviewWindows();
  g_Hooks.updateWaveviewExtent();
  const int32_t track = ResolvedCurrentTrack();
  g_TLMetreChosen = 1;  // the project's tracks keep the metres they were saved with
  if (g_TLAutoRhythmUpdate != 0 && track >= 0) {
    TLSetTrackTimeSignature(g_TLTracks[track].timeSigNumerator, g_TLTracks[track].timeSigDenominator);
    g_TLSongTempo = TLGetSongTempo();
    g_Hooks.resetScoreBuilder();
  }
  g_WaveviewZoom = trailer.zoom;
  g_WaveviewTimeScroll = static_cast<float>(trailer.timeScroll);
  g_WaveviewFreqScroll = std::clamp(trailer.freqScroll, 0, std::max(g_WaveviewFreqScrollRange, 0));
  // The rip the project came from (a backup keeps the id it holds: it is no rip of its own).
  if (!context.backupMode) {
    const bool found = StoreCurrentProjectPath(context.path);
    if (!found || g_CurrentProjectRipId == 0) {
      g_CurrentProjectRipId = 0;
      FindProjectRipByPath(context.path);
      if (g_CurrentProjectRipId == 0) SetCurrentProjectRip(context.path);
    }
    UpdateCurrentRipReadState();
  }
  if (track >= 0 && g_TLTracks[track].lists[0].count > 0) {
    g_Hooks.scrollFrequencyToNoteAt(trailer.timeScroll, 0);
  }
}

// In a failed snapshot read the part slots hold identifiers that no undo step will re-link.
void ClearSnapshotSlots(const OpenContext& context) {
  for (uint32_t t = context.firstLoadedTrack;
       t < context.firstLoadedTrack + context.loadedTracks && t < g_TLTrackCount; ++t) {
    for (TLNoteList& list : g_TLTracks[t].lists) {
      for (uint32_t i = 0; i < list.count; ++i) {
        for (TLNotePart& part : list.notes[i].parts) part.analysis = nullptr;
      }
    }
  }
}

// Null when the file does not open ("ER_noopen_", shown by the file library) or its size is of
// no project ("ER_TLQTLOpenError"); `*failureKey` then names the alert (shown when `report`).
FILE* OpenForReading(const TCHAR* path, bool report, int32_t* size, const char** failureKey = nullptr) {
  FILE* file = File_Open(path, kFileReasonRead, report, 0);
  if (file == nullptr) {
    if (failureKey != nullptr) *failureKey = "ER_noopen_";
    return nullptr;
  }
  *size = File_GetSize(file);
  if (*size < 0) {
    // Its size cannot be read or is beyond any project (2 GiB or more): say so rather than fail
    // without a word.
    File_Close(file);
    if (report) ReportProjectMessage("ER_TLQTLOpenError");
    if (failureKey != nullptr) *failureKey = "ER_TLQTLOpenError";
    return nullptr;
  }
  // The buffer need not be larger than the file.
  const uint32_t buffer = std::clamp<uint32_t>(static_cast<uint32_t>(*size), 4096, kReadBufferBytes);
  File_AttachBuffer(file, buffer, kFileReasonRead);
  return file;
}

int32_t OpenRipMode(const TCHAR* path, int32_t rip) {
  // The rip-list lock alone, not the outer lock: rip mode runs for callers that may already hold
  // the rip-list lock without the outer one, and taking the outer lock after it would reverse
  // the order of the threads that take the outer lock first.
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  int32_t size = 0;
  FILE* file = OpenForReading(path, false, &size);
  int32_t result = -1;
  if (file != nullptr) {
    ProjectReader in(file);
    OpenContext context{path, false, false};
    if (ReadHeaders(in, context, false) == OpenResult::kOk) {
      const bool untouched =
          context.trackCount == 1 && (context.version < 59 || (context.firstNoteModeWord & 1) == 0);
      TLSetFinishedRipState(rip, untouched ? 100 : 101);
      result = 0;
    }
    File_Close(file);
  }
  Mutex_Unlock(&g_TLTrackLock);
  Mutex_Unlock(&g_TLRipListLock);
  return result;
}

// The read of the whole file into the cleared song. kOk with the trailer filled, or the failure.
OpenResult ReadSong(ProjectReader& in, OpenContext& context, bool backupExpected, Trailer* trailer) {
  const OpenResult headers = ReadHeaders(in, context, backupExpected);
  if (headers != OpenResult::kOk) return headers;
  if (!context.snapshot) g_TLNextAnalysisId.store(0);
  for (uint32_t t = 0; t < context.trackCount; ++t) {
    if (!ReadTrack(in, t, context)) return OpenResult::kOpenError;
  }
  if (!ReadTrailer(in, context, trailer)) return OpenResult::kOpenError;
  return OpenResult::kOk;
}

// The open of the song (`TLOpenProject` outside rip mode), with its outcome: the first loaded
// track's index in `*firstTrack` when tracks were loaded.
TLProjectOpenOutcome OpenSong(const TCHAR* path, bool backupExpected, bool keepScore, bool snapshot,
                              int32_t* firstTrack) {
  *firstTrack = -1;
  if (path == nullptr || path[0] == 0) return {};
  if (g_TLRecording != 0 || g_TLOpeningWave != 0 || g_TLRecordingMidi != 0) return {};

  if (!snapshot) {
    TLLockRipList();
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
  }
  const auto unlock = [snapshot] {
    if (!snapshot) {
      Mutex_Unlock(&g_TLTrackLock);
      TLUnlockRipList();
    }
  };
  if (snapshot) {
    ClearSong(keepScore, true, 0, -1);
  } else if (!StartNewSong(false, keepScore)) {
    unlock();
    return {};
  }
  TLInitTrackAnalysis(-1);

  int32_t size = 0;
  TLProjectOpenOutcome outcome;
  FILE* file = OpenForReading(path, true, &size, &outcome.alertKey);
  if (file == nullptr) {
    unlock();
    return outcome;
  }
  if (!snapshot) {
    g_Hooks.busyBegin();
    TCHAR title[256];
    Msg_LookupKey("MGS_TLloading", title, 256);
    g_Hooks.progressBegin(title);
    g_Hooks.progressSet(0);
  }

  OpenContext context{path, snapshot, keepScore};
  Trailer trailer;
  OpenResult result = OpenResult::kOk;
  if (File_GetFreeSpace(nullptr) < static_cast<uint64_t>(size) + kFreeSpaceSlack) {
    ReportProjectMessage("ER_TLdiscsptoolow");
    outcome.alertKey = "ER_TLdiscsptoolow";
    result = OpenResult::kSilent;
  } else {
    if (!keepScore && !snapshot) CopyPathWithoutExtension(g_TLProjectName, path);
    ProjectReader in(file);
    result = ReadSong(in, context, backupExpected, &trailer);
  }
  File_Close(file);

  if (result == OpenResult::kOk) {
    ApplyTrailer(trailer);
    if (context.sawRipId) g_CurrentProjectRipId = context.lastRipId;
    if (trailer.modesPresent && !snapshot) {
      const int32_t track = ResolvedCurrentTrack();
      const bool pitchBend = track >= 0 && (g_TLTracks[track].flags & kTLTrackFlagSequence) != 0;
      g_Hooks.setNoteMode(pitchBend ? 8 : 4, 0);
    }
    if (!snapshot) {
      for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
        const auto track = static_cast<int32_t>(t);
        if (context.version >= 58) {
          TLFitFrameCountToNotes(track);
          if (context.version <= 60) TLTrimSilentHarmonics(track);
          if (!g_Hooks.isWavePlaying(true, nullptr, nullptr)) g_Hooks.alignFlaggedNotePhases(track);
        }
        TLResetInstrumentNoteCounts(track);
      }
      // Those steps only tidy what was read: the project stays as saved, so its saved state is
      // set after them.
      SetProjectIdentity(path, context.backupMode);
    }
    if (snapshot) {
      TLResetRecordedLength();
      g_Hooks.notifyWaveChanged();
      TLSetTrackInstrument(nullptr, 0, 0);
      g_Hooks.showScorePreviewPane();
    } else {
      AfterRead(context, trailer);
    }
  } else {
    if (snapshot) ClearSnapshotSlots(context);
    if (result == OpenResult::kTooNew) {
      outcome.alertKey = "ER_TLQTLVersionTooNew";
    } else if (result == OpenResult::kOpenError) {
      outcome.alertKey = "ER_TLQTLOpenError";
    }
    if (result != OpenResult::kSilent) ReportProjectMessage(outcome.alertKey);
  }

  if (!snapshot) {
    unlock();
    g_Hooks.busyEnd();
    g_Hooks.progressEnd();
    g_Hooks.showScorePreviewPane();
  }
  if (result != OpenResult::kOk) return outcome;
  if (context.loadedTracks == 0) return TLProjectOpenOutcome{TLProjectOpenStatus::kEmpty, nullptr};
  *firstTrack = static_cast<int32_t>(context.firstLoadedTrack);
  return TLProjectOpenOutcome{TLProjectOpenStatus::kOpened, nullptr};
}

}  // namespace

}  // namespace melo::song

using namespace melo::song;

int32_t TLOpenProject(const TCHAR* path, bool backupExpected, bool keepScore, bool snapshot,
                      int32_t ripIndex) {
  if (ripIndex >= 0) return path == nullptr || path[0] == 0 ? -1 : OpenRipMode(path, ripIndex);
  int32_t firstTrack = -1;
  OpenSong(path, backupExpected, keepScore, snapshot, &firstTrack);
  return firstTrack;
}

TLProjectOpenOutcome TLOpenProjectOutcome(const TCHAR* path, bool keepScore) {
  int32_t firstTrack = -1;
  return OpenSong(path, false, keepScore, false, &firstTrack);
}
