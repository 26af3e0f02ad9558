// Writing the project file: the save with its temporary file, and the note, notation, group and
// instrument records.
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/files.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/instrument_store.h"
#include "song/note_groups.h"
#include "song/note_internal.h"
#include "song/project_file.h"
#include "song/project_records.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

// Streams the song in the global track table to disk, field by field. TLSaveProject refuses while
// audio is being recorded or opened, takes the locks and hands over to SaveLocked, which checks
// the free space, picks the file to write and calls WriteProject for the file's start, the track
// headers, the track bodies and the trailer. The records carry no field names, so the order and
// width of the writes are the format, and a change here needs the same change in the reader. Write
// errors are not checked one by one; Flush tells the outcome, which decides whether the file is
// kept.
TLProjectDiagnostics g_TLProjectDiagnostics = {};

namespace melo::song {

namespace {

constexpr char kMagicProject[] = "QTLProject";
constexpr char kMagicBackup[] = "Backup";
// The creator names, written with their terminator, and the write buffers: the worker's own, and
// the application's.
constexpr char kWorkerCreator[] = "Farrowdun";
constexpr char kApplicationCreator[] = "Quillmere Melograver";
constexpr uint32_t kWorkerFileBufferBytes = 0x100000u;
constexpr uint32_t kApplicationFileBufferBytes = 0x2000000u;
// Bytes the size estimate allows per note of list 0, per bar, per track and for the rest.
constexpr uint64_t kEstimatePerNote = 4808;
constexpr uint64_t kEstimatePerBar = 24580;
constexpr uint64_t kEstimatePerTrack = 320;
constexpr uint64_t kEstimatePerWorkingFile = 80;
constexpr uint64_t kEstimateSlack = 16384;

// Whether a normal save keeps the note: it has parts and its first part has no analysis or an
// analysis with at least one harmonic. Snapshots keep every note with parts.
bool NoteIsSaved(const TLNote& note, bool snapshot) {
  if (note.partCount == 0) return false;
  if (snapshot) return true;
  const TLNoteAnalysis* analysis = note.parts[0].analysis;
  return analysis == nullptr || analysis->harmonicCount > 0;
}

// The zero runs fill each group of small fields to four bytes. An entry without data or items
// takes 28 bytes up to the data length, then two 4-byte counts and the final flag: 37 bytes.
void WriteNotationEntry(ProjectWriter& out, const TLNotationPart& entry) {
  out.U8(entry.valueCode);
  out.U8(entry.dots);
  out.Zeros(2);
  out.U32(entry.bar);
  out.U32(entry.beamOrBarCount);
  out.U32(entry.stem);
  out.U8(entry.tupletNormal);
  out.U8(entry.tupletActual);
  out.Zeros(2);
  out.U32(entry.tupletPosition);
  out.U8(entry.tupletUnit);
  out.Zeros(3);
  // A null pointer forces the length to 0, whatever dataLength says, so the length written matches
  // the bytes that follow. The item count is treated alike.
  const uint32_t dataLength = entry.data != nullptr ? entry.dataLength : 0;
  out.U32(dataLength);
  out.Bytes(entry.data, dataLength);
  const uint32_t itemCount = entry.items != nullptr ? entry.itemCount : 0;
  out.U32(itemCount);
  for (uint32_t i = 0; i < itemCount; ++i) {
    for (int32_t value : entry.items[i].values) out.I32(value);
  }
  out.U8(entry.extraFlag);
}

void WriteTrackHeader(ProjectWriter& out, const TLTrack& track) {
  const float headerValue =
      melo::IsWorkerProgram() ? static_cast<float>(track.frameCount * track.framePeriod) : 0.0f;
  out.F32(headerValue);
  out.Zeros(6);
  out.I16((track.flags & kTLTrackFlagSequence) != 0 ? 0 : 1);
  out.I32(melo::IsWorkerProgram() ? 0 : g_CurrentProjectRipId);
  out.LineW(track.instrumentName);
}

// Writes 18 bytes, two fewer than the 20-byte record in memory. WriteTrackBody adds two zero bytes
// after it and WriteTrailer does not, so the padding belongs to the callers.
void WriteWaveFormat(ProjectWriter& out, const TLWaveFormat& format) {
  out.U16(format.formatTag);
  out.U16(format.channels);
  out.U32(format.sampleRate);
  out.U32(format.bytesPerSecond);
  out.U16(format.blockAlign);
  out.U16(format.bitsPerSample);
  out.U16(format.extraSize);
}

struct ProgressPlan {
  bool show;
  uint32_t trackIndex;
  uint32_t trackCount;
};

void WriteTrackBody(ProjectWriter& out, uint32_t index, bool snapshot, uint32_t flags,
                    const ProgressPlan& progress) {
  const TLTrack& track = g_TLTracks[index];
  const uint32_t listCount = std::clamp<uint32_t>(track.listCount, 1, kTLNoteListsPerTrack);
  std::vector<int32_t> listZeroMap;
  std::vector<int32_t> otherMap;
  std::unique_ptr<TLNote> shifted;
  out.U8(listCount);
  for (uint32_t l = 0; l < listCount; ++l) {
    const TLNoteList* list = TLGetNoteList(index, l);
    const uint32_t count = list != nullptr ? list->count : 0;
    // Notes left out shift the indexes of the notes after them in the file: chord links (and,
    // for list 0, group members) are written as the indexes the notes get there.
    std::vector<int32_t>& map = l == 0 ? listZeroMap : otherMap;
    map.assign(count, -1);
    uint32_t saved = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // With four notes of which the second is left out, the map becomes 0, -1, 1, 2 and saved
      // ends at 3. The map has to be complete before the first note is written, because the count
      // precedes the notes and a link may name a note further on.
      if (NoteIsSaved(list->notes[i], snapshot)) map[i] = static_cast<int32_t>(saved++);
    }
    out.U32(saved);
    for (uint32_t i = 0; i < count; ++i) {
      if (progress.show && i % 16 == 0) {
        // Each track has an equal share of the bar, split equally among its lists and then by
        // note. At index 32 of 64 notes in the only list of the second of two tracks this gives 50
        // + 0 + 32 * 100 / 2 / 64 = 75.
        const uint32_t t = progress.trackCount;
        g_Hooks.progressSet(static_cast<int32_t>(progress.trackIndex * 100 / t + l * 100 / t / listCount +
                                                 i * 100 / t / count / listCount));
      }
      if (map[i] < 0) continue;
      uint32_t linked = 0;
      // With nothing left out the indexes stay as they are, so the copy is skipped. A link to a
      // left-out note is written as -1, the map's value for it.
      if (saved != count && ChordLinkNames(list->notes[i].chordLink, count, &linked)) {
        if (shifted == nullptr) shifted = std::make_unique<TLNote>();
        // A byte copy: it shares the analysis pointers with the note in the list, so it serves for
        // reading only. One buffer is reused for the whole track.
        std::memcpy(static_cast<void*>(shifted.get()), &list->notes[i], sizeof(TLNote));
        shifted->chordLink = static_cast<float>(map[linked]);
        WriteProjectNote(out, shifted.get(), snapshot, flags);
      } else {
        WriteProjectNote(out, &list->notes[i], snapshot, flags);
      }
    }
    out.I32(list != nullptr ? list->monophonic : 0);
  }
  if (melo::IsWorkerProgram()) {
    out.U16(0);
    out.U8(2);
    out.LineW(u"");
    out.LineW(u"");
  } else {
    out.U16(0);
    out.U8(0);
  }
  out.I32(0);
  out.I32(0);
  const uint32_t bars = std::min(track.barCount, kTLMaxBars);
  out.U32(bars);
  for (uint32_t b = 0; b < bars; ++b) {
    out.F32(track.barTimes[b]);
    out.F64(track.barValues[b]);
  }
  out.F32(track.gridOrigin);
  for (TCHAR unit : track.instrumentName) out.U16(unit);
  out.U8(static_cast<uint8_t>(track.keySignature));
  out.U16(track.timeSigNumerator);
  out.U16(track.timeSigDenominator);
  out.U8(track.timeSigType);
  out.U16(static_cast<uint16_t>(track.separatedInstrument));
  out.Zeros(20);
  out.Zeros(4);
  out.F64(track.framePeriod);
  out.U32(track.frameLength);
  out.F32(0.0f);
  out.U32(track.frameCount);
  out.F32(track.frequencyStep);
  out.F32(track.bandStep);
  out.F32(track.lowestFrequency);
  out.F32(track.highestFrequency);
  out.U32(track.analysisLength);
  out.I32(0);
  WriteWaveFormat(out, track.waveFormat);
  out.Zeros(2);
  out.U8(track.flags);
  out.U8(kTLNoWaveSource);
  out.U8(255);  // no side files
  out.I32(0);
  WriteTrackInstruments(out, &track);
  // Needs the map filled while list 0 was written, so the groups must follow the lists. List 0 has
  // a vector of its own because otherMap is refilled for each further list.
  WriteNoteGroups(out, &track, &listZeroMap);
}

void WriteTrailer(ProjectWriter& out, uint32_t trackCount) {
  const TLSongWaveState& wave = g_TLSongWaveState;
  out.I32(g_TLKeySetForAllTracks != 0 ? 1 : 0);
  out.I32(wave.format != nullptr ? -1 : 0);
  for (int32_t counter : wave.counters) out.I32(counter);
  out.Zeros(12);
  out.F32(wave.value);
  for (int32_t value : wave.values) out.I32(value);
  if (wave.format != nullptr) WriteWaveFormat(out, *wave.format);
  out.I32(g_TLSongTempo);
  for (int i = 0; i < 3; ++i) out.LineW(u"");
  out.I32(1);
  out.I32(g_WaveviewPlaybackMode);
  out.I32(g_WaveviewScaleMode);
  out.I32(g_WaveviewNoteMode);
  if (melo::IsWorkerProgram()) {
    out.I32(0);
    out.I32(0);
    out.F32(4.0f);
  } else {
    // The cast drops the fraction: a scroll of 12.7 seconds is stored as 12.
    out.I32(static_cast<int32_t>(g_WaveviewTimeScroll));
    out.I32(g_WaveviewFreqScroll);
    out.F32(g_WaveviewZoom);
  }
  // Runs one past the track count: three tracks give four zeros, and an empty song still gives
  // one.
  for (uint32_t i = 0; i <= trackCount; ++i) out.I32(0);
  out.F32(g_TLNoteLevelThreshold);
  out.I32(32);
  out.I32(0);
  out.U8(1);
  out.U8(1);
}

// The whole file; false when any write failed.
bool WriteProject(FILE* file, bool backup, bool snapshot, bool showProgress) {
  ProjectWriter out(file);
  const uint32_t trackCount = std::min(g_TLTrackCount, TLMaxTracks());
  if (backup) {
    out.Bytes(kMagicBackup, sizeof kMagicBackup);
  } else {
    out.Bytes(kMagicProject, sizeof kMagicProject);
  }
  if (melo::IsWorkerProgram()) {
    out.Bytes(kWorkerCreator, sizeof kWorkerCreator);
  } else {
    out.Bytes(kApplicationCreator, sizeof kApplicationCreator);
  }
  out.U8(kTLProjectVersion);
  if (backup) {
    out.U8(0);
    // These twelve bytes come from the clock, so two backups of an unchanged song can differ here
    // and a byte comparison must skip them.
    for (uint32_t k = 1; k <= 12; ++k) {
      out.U8(static_cast<uint32_t>(k * static_cast<uint32_t>(Time_Centiseconds())));
    }
  }
  out.U32(trackCount);
  out.U32(kTLRecordFlags);
  for (uint32_t t = 0; t < trackCount; ++t) WriteTrackHeader(out, g_TLTracks[t]);
  for (uint32_t t = 0; t < trackCount; ++t) {
    WriteTrackBody(out, t, snapshot, kTLRecordFlags, ProgressPlan{showProgress, t, trackCount});
  }
  WriteTrailer(out, trackCount);
  return out.Flush();
}

int64_t SystemFileSize(const TCHAR* path) {
  char system[kFileSystemPathBytes];
  struct stat info {};
  if (!File_ToSystemPath(path, system, sizeof system) || ::stat(system, &info) != 0) return 0;
  return static_cast<int64_t>(info.st_size);
}

// Example for a normal save: one track with 1000 notes and 100 bars gives 4,808,000 + 2,458,000 +
// 320, plus 80 and the slack of 16,384, in all 7,282,784 bytes; the size of a working file would
// be added to that. A snapshot leaves out the working-file part.
uint64_t EstimateSaveBytes(bool snapshot) {
  uint64_t estimate = 0;
  const uint32_t trackCount = std::min(g_TLTrackCount, TLMaxTracks());
  for (uint32_t t = 0; t < trackCount; ++t) {
    const TLTrack& track = g_TLTracks[t];
    estimate += static_cast<uint64_t>(track.lists[0].count) * kEstimatePerNote +
                static_cast<uint64_t>(track.barCount) * kEstimatePerBar + kEstimatePerTrack;
  }
  if (!snapshot) {
    for (uint32_t t = 0; t < trackCount; ++t) {
      TCHAR working[kFolderPathUnits];
      if ((g_TLTracks[t].flags & 0x04) == 0 && TLGetTrackFilePath(working, kFolderPathUnits, t, u"fw", 0)) {
        estimate += static_cast<uint64_t>(SystemFileSize(working));
      }
      estimate += kEstimatePerWorkingFile;
    }
  }
  return estimate + kEstimateSlack;
}

size_t UnitCount(const TCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The save itself, with the locks held (unless snapshot). A snapshot writes the path itself; any
// other save writes a temporary beside it and renames it over the path only when complete, so a
// failed save never damages the file the user has.
bool SaveLocked(const TCHAR* path, bool quiet, bool backup, bool snapshot) {
  const uint64_t estimate = EstimateSaveBytes(snapshot);
  TCHAR folder[kFolderPathUnits] = {};
  const size_t length = UnitCount(path);
  size_t slash = length;
  while (slash > 0 && path[slash - 1] != u'/') --slash;
  // The slash stays in the folder: /a/b.x gives /a/. The limit of one unit less than the array
  // keeps its terminating zero. A path without a slash leaves slash at 0 and passes a null folder
  // below.
  std::copy(path, path + std::min<size_t>(slash, kFolderPathUnits - 1), folder);
  if (File_GetFreeSpace(slash > 0 ? folder : nullptr) < estimate) {
    ReportProjectMessageValue("ER_TLdiscsplowondrive2",
                              static_cast<int32_t>(std::max<uint64_t>(estimate >> 20, 1)));
    return false;
  }
  const uint32_t bufferBytes = melo::IsWorkerProgram() ? kWorkerFileBufferBytes : kApplicationFileBufferBytes;
  std::u16string temporary;
  FILE* file = snapshot ? File_Open(path, kFileReasonWrite, true, bufferBytes)
                        : File_OpenReplacement(path, &temporary, true, bufferBytes);
  if (file == nullptr) return false;
  const bool written = WriteProject(file, backup, snapshot, !quiet && !snapshot);
  // Called for a failed write too, with `written` false: on this path nothing else here closes the
  // file or deals with the temporary.
  if (!snapshot) return File_CommitReplacement(file, temporary, path, written);
  // Closed in a statement of its own, so that a failed write does not skip the close. Closing can
  // fail as well, when buffered bytes reach the disk late; either failure deletes the partial
  // snapshot.
  const bool closed = File_Close(file) == nullptr;
  if (!written || !closed) {
    File_Delete(path);
    return false;
  }
  return true;
}

// Reached only by the application's saves with reports; a quiet save, a snapshot or the worker
// leaves the project's path, name and saved state alone. It runs while TLSaveProject still holds
// the locks.
void AfterSave(const TCHAR* path) {
  std::memset(g_TLProjectPath, 0, sizeof g_TLProjectPath);
  std::copy(path, path + std::min<size_t>(UnitCount(path), kFolderPathUnits - 1), g_TLProjectPath);
  CopyPathWithoutExtension(g_TLProjectName, path);
  AddRecentFile(path);
  StoreCurrentProjectPath(path);
  SetProjectModified(1, -1);
}

}  // namespace

void ReportProjectMessage(const char* key) {
  ++g_TLProjectDiagnostics.reportCount;
  std::snprintf(g_TLProjectDiagnostics.lastKey, sizeof g_TLProjectDiagnostics.lastKey, "%s", key);
  Msg_Report(0, key);
}

void ReportProjectMessageValue(const char* key, int32_t value) {
  ++g_TLProjectDiagnostics.reportCount;
  std::snprintf(g_TLProjectDiagnostics.lastKey, sizeof g_TLProjectDiagnostics.lastKey, "%s", key);
  Msg_Report(0, key, value);
}

void WriteProjectNote(ProjectWriter& out, const TLNote* note, bool snapshot, uint32_t flags) {
  out.F32(note->chordStart);
  out.F32(note->chordEnd);
  out.F32(note->start);
  out.F32(note->end);
  out.F32(note->detectedStart);
  out.F32(note->detectedEnd);
  out.F32(note->start);
  out.F32(note->end);
  const int32_t parts = std::min<int32_t>(note->partCount, kTLMaxNoteParts);
  out.U8(static_cast<uint32_t>(parts));
  out.Zeros(3);
  for (int32_t p = 0; p < parts; ++p) {
    const TLNotePart& part = note->parts[p];
    out.F32(part.frequency);
    out.F32(part.pitch);
    out.I32(part.level);
    // In a snapshot this id is all that remains of the analysis, since the record below is left
    // out; -1 stands for none. A normal save passes withId as false because the id is already
    // written here.
    out.I32(part.analysis != nullptr ? part.analysis->id : -1);
    if (!snapshot) WriteAnalysisRecord(out, part.analysis, flags, false);
    out.Zeros(16 * 4);
  }
  out.I32(note->gridStartIndex);
  out.U8(note->tupletFlags);
  out.Zeros(3);
  out.I32(note->groupId);
  const int32_t notation = std::clamp(note->notationCount, 0, kTLMaxNotationParts);
  out.I32(notation);
  for (int32_t i = 0; i < notation; ++i) WriteNotationEntry(out, note->notation[i]);
  // Unlike the notation count, -1 is kept apart from 0 in the file; the loop then writes no entry.
  const int32_t rests = std::clamp(note->restCount, -1, kTLMaxRestParts);
  out.I32(rests);
  for (int32_t i = 0; i < rests; ++i) WriteNotationEntry(out, note->rests[i]);
  for (float value : note->extraFloats) out.F32(value);
  out.F32(note->chordLink);
  out.U16(note->clearedWord);
  out.U8(note->level);
  out.U8(note->flags);
  out.U32(note->flagWord);
  out.U8(note->staff);
  out.U8(note->voice);
  out.U8(0);
}

void WriteNoteGroups(ProjectWriter& out, const TLTrack* track, const std::vector<int32_t>* noteMap) {
  // The entry a member is written as; -1 for a note left out of the file.
  const auto written = [noteMap](int32_t member) -> int64_t {
    // The result is 64 bits wide so that -1 cannot clash with an entry: a member stored as
    // 0xFFFFFFFF comes back as 4294967295. Group members and indexes past the map pass unchanged.
    const auto entry = static_cast<uint32_t>(member);
    if (noteMap == nullptr || (entry & kTLGroupMemberIsGroup) != 0 || entry >= noteMap->size()) {
      return entry;
    }
    return (*noteMap)[entry];
  };
  for (const TLNoteGroup* group = track->noteGroups; group != nullptr; group = group->next) {
    if (group->id == 0) continue;  // 0 ends the list
    const int32_t stored = group->members != nullptr ? std::max(group->memberCount, 0) : 0;
    int32_t count = 0;
    // A separate pass, because the count precedes the members in the file. With the map 0, -1, 1,
    // members 0, 1, 2 give a count of 2 and are written as 0 and 1. A group that loses all its
    // members is still written, with count 0.
    for (int32_t i = 0; i < stored; ++i) count += written(group->members[i]) != -1 ? 1 : 0;
    out.I32(group->id);
    out.I32(count);
    for (int32_t i = 0; i < stored; ++i) {
      const int64_t member = written(group->members[i]);
      if (member != -1) out.U32(static_cast<uint32_t>(member));
    }
    out.I32(group->parent);
  }
  out.I32(0);
}

void WriteTrackInstruments(ProjectWriter& out, const TLTrack* track) {
  const uint32_t count = std::min<uint32_t>(track->instrumentCount, kTLMaxTrackInstruments);
  out.U16(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TLTrackInstrument& entry = track->instruments[i];
    out.I16(entry.level);
    out.U32(entry.flags);
    out.U8(entry.colour.red >> 8);
    out.U8(entry.colour.green >> 8);
    out.U8(entry.colour.blue >> 8);
    out.U8(TLInstrumentColourFourthByte());
    out.LineW(TLGetTrackInstrumentName(&entry));
    out.U16(entry.instrumentId);
    // Both branches write eight bytes, so the record keeps one layout; an id outside the store
    // gets a default size and no option bits.
    if (entry.instrumentId > 511 || !TLInstrumentHasStoreEntry(entry.instrumentId)) {
      out.I32(TLDefaultInstrumentSize(entry.instrumentId));
      out.U32(0);
    } else {
      out.I32(entry.size);
      out.U32(entry.optionBits);
    }
  }
}

}  // namespace melo::song

using namespace melo::song;

bool TLSaveProject(const TCHAR* path, bool quiet, bool backup, bool snapshot, int32_t trackSelector) {
  (void)trackSelector;  // every caller saves all tracks
  if (path == nullptr || path[0] == 0) return false;
  if (g_TLRecording != 0 || g_TLOpeningWave != 0 || g_TLRecordingMidi != 0) return false;

  const bool reports = !quiet && !snapshot;
  if (!snapshot) {
    if (reports) {
      g_Hooks.busyBegin();
      TCHAR format[256];
      TCHAR title[512];
      Msg_LookupKey("MGS_TLsavingf", format, 256);
      Msg_FormatText(title, 512, format, Str_LeafName(path));
      g_Hooks.progressBegin(title);
      g_Hooks.progressSet(0);
    }
    // Lock order is rip list, then tracks, and the release below is the reverse. A snapshot takes
    // none, so its caller must keep the tracks unchanged meanwhile.
    TLLockRipList();
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
  }

  const bool saved = SaveLocked(path, quiet, backup, snapshot);
  if (!melo::IsWorkerProgram() && saved && reports) AfterSave(path);

  if (!snapshot) {
    Mutex_Unlock(&g_TLTrackLock);
    TLUnlockRipList();
  }
  // The hooks and the error message run after the locks are released, so a message that waits for
  // the user does not hold up threads needing the tracks.
  if (reports) {
    g_Hooks.busyEnd();
    g_Hooks.progressEnd();
    if (!saved) ReportProjectMessage("ER_TLQTLSaveError");
  }
  return saved;
}

bool TLWriteProjectNote(FILE* file, const TLNote* note, bool snapshot, uint32_t formatFlags) {
  if (file == nullptr || note == nullptr) return false;
  ProjectWriter out(file);
  WriteProjectNote(out, note, snapshot, formatFlags);
  return out.Flush();
}

// Without a note map the members are written as they stand, which fits only a file that keeps
// every note of list 0.
bool TLWriteNoteGroups(FILE* file, const TLTrack* track) {
  if (file == nullptr || track == nullptr) return false;
  ProjectWriter out(file);
  WriteNoteGroups(out, track);
  return out.Flush();
}

void TLResetProjectFileGlobals() {
  g_TLProjectDiagnostics = TLProjectDiagnostics{};
  SetProjectWriteFailAfter(-1);
}

void TLSetProjectWriteFailAfter(int64_t bytes) { SetProjectWriteFailAfter(bytes); }
