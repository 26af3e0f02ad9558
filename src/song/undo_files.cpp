// The undo files beside a step's snapshot: the object file (the analysis objects of the step's
// note list, written in full) and the id file (the largest analysis id of the song and the ids of
// the objects written), their names, and the redo note list read back from an id file.
//
// Object file, little-endian: per entry uint8 1, int32 track, int32 note, uint8 slot count n, n
// analysis records (`TLWriteNoteAnalysis`, flags 740, with id; an empty slot is the writer's
// single int32 0); then uint8 0. Id file: int32 largest id, one int32 per entry and slot (-1 for
// an empty slot), int32 0.
//
// The reader treats both files as outside bytes: every index is checked against the song, a slot
// count above ten or a damaged record ends the read, and nothing is allocated from a count in the
// file except through the analysis record reader's own checks.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/undo_store.h"

namespace {

constexpr uint32_t kObjectFileBufferBytes = 16u * 1024u * 1024u;
constexpr uint8_t kEntryMark = 1;
constexpr uint8_t kEndMark = 0;

bool WriteI32(FILE* file, int32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return File_WriteBytes(file, bytes, 4) == nullptr;
}

bool WriteU8(FILE* file, uint8_t value) { return File_WriteBytes(file, &value, 1) == nullptr; }

TLNote* SongNote(int32_t track, int32_t note) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount || note < 0) return nullptr;
  TLNoteList& list = g_TLTracks[track].lists[0];
  return static_cast<uint32_t>(note) < list.count ? &list.notes[note] : nullptr;
}

int32_t LargestAnalysisId() {
  int32_t largest = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    for (const TLNoteList& list : g_TLTracks[t].lists) {
      for (uint32_t n = 0; n < list.count; ++n) {
        const TLNote& note = list.notes[n];
        for (int p = 0; p < kTLMaxNoteParts; ++p) {
          if (note.parts[p].analysis != nullptr) largest = std::max(largest, note.parts[p].analysis->id);
        }
      }
    }
  }
  return largest;
}

// The index each note of a track has in the step's snapshot, which leaves out the notes without
// parts (-1 for those), made once per track that the list names.
class SnapshotIndexes {
 public:
  int32_t Of(int32_t track, int32_t note) {
    if (SongNote(track, note) == nullptr) return -1;
    std::vector<int32_t>& indexes = byTrack_[track];
    if (indexes.empty()) {
      const TLNoteList& list = g_TLTracks[track].lists[0];
      indexes.resize(list.count);
      int32_t saved = 0;
      for (uint32_t n = 0; n < list.count; ++n) indexes[n] = list.notes[n].partCount > 0 ? saved++ : -1;
    }
    return indexes[static_cast<size_t>(note)];
  }

 private:
  std::unordered_map<int32_t, std::vector<int32_t>> byTrack_;
};

// Writes one entry to both files, naming the note by its index in the snapshot. A list entry
// naming no note, or a note the snapshot leaves out, writes nothing: the entries after it must
// still name their notes.
bool WriteEntry(FILE* objects, FILE* ids, int32_t track, int32_t noteIndex, SnapshotIndexes* indexes) {
  const int32_t savedIndex = indexes->Of(track, noteIndex);
  if (savedIndex < 0) return true;
  const TLNote* note = SongNote(track, noteIndex);
  const uint8_t slots = std::min<uint8_t>(note->partCount, kTLMaxNoteParts);
  bool ok = WriteU8(objects, kEntryMark) && WriteI32(objects, track) && WriteI32(objects, savedIndex) &&
            WriteU8(objects, slots);
  for (uint8_t p = 0; ok && p < slots; ++p) {
    const TLNoteAnalysis* analysis = note->parts[p].analysis;
    ok = TLWriteNoteAnalysis(objects, analysis, kTLRecordFlags, true) &&
         WriteI32(ids, analysis != nullptr ? analysis->id : -1);
  }
  return ok;
}

// Reads one record for slot `part` of `note` into a new object, which replaces the slot's object
// once it is read whole. The empty form empties the slot; a damaged record leaves it as it was.
bool ReadSlot(FILE* file, TLNote* note, int part) {
  auto* analysis = new (std::nothrow) TLNoteAnalysis();
  if (analysis == nullptr) return false;
  const bool read = TLReadNoteAnalysis(file, analysis, kTLProjectVersion, kTLRecordFlags, true);
  const bool empty = analysis->fundamental == nullptr;
  if (!read || empty) {
    TLReleaseNoteAnalysis(analysis);
    delete analysis;
    if (!read) return false;
    analysis = nullptr;
  }
  if (TLNoteAnalysis* old = note->parts[part].analysis; old != nullptr) {
    TLReleaseNoteAnalysis(old);
    delete old;
  }
  note->parts[part].analysis = analysis;
  return true;
}

std::u16string UndoFolder() {
  TCHAR folder[kFolderPathUnits];
  File_SharedPath(folder, u"TLUndo");
  return folder;
}

}  // namespace

const TCHAR* MakeUndoStepName(int32_t slot, int32_t undo) {
  static TCHAR name[kFolderPathUnits];
  const std::u16string folder = UndoFolder();
  if (!File_Exists(folder.c_str())) File_CreateFolder(folder.c_str());
  TCHAR hex[8];
  FormatHex4(hex, slot);
  const std::u16string base = folder + (undo != 0 ? u"/Undo" : u"/Redo") + hex;
  const size_t units = std::min<size_t>(base.size(), kFolderPathUnits - 1);
  base.copy(name, units);
  name[units] = 0;
  return name;
}

bool WriteUndoObjectFiles(const TCHAR* objectPath, const TCHAR* idPath, int32_t, const TLUndoNoteList* list) {
  FILE* ids = File_Open(idPath, kFileReasonWrite, false, 0);
  if (ids == nullptr) return false;
  bool ok = WriteI32(ids, LargestAnalysisId());
  FILE* objects = File_Open(objectPath, kFileReasonWrite, false, kObjectFileBufferBytes);
  if (objects == nullptr) {
    File_Close(ids);
    return false;
  }
  const uint32_t count = list != nullptr ? list->count : 0;
  SnapshotIndexes indexes;
  for (uint32_t i = 0; ok && i < count; ++i) {
    ok = WriteEntry(objects, ids, list->tracks[i], list->notes[i], &indexes);
  }
  ok = ok && WriteU8(objects, kEndMark) && WriteI32(ids, 0);
  const bool objectsClosed = File_Close(objects) == nullptr;
  const bool idsClosed = File_Close(ids) == nullptr;
  return ok && objectsClosed && idsClosed;
}

bool ReadUndoObjectFile(const TCHAR* objectPath) {
  FILE* file = File_Open(objectPath, kFileReasonRead, false, 0);
  if (file == nullptr) return false;
  for (;;) {
    // The records between entries are read by the analysis record reader from the file's
    // position, so each entry's head gets a reader of its own.
    ByteReader head(file);
    const uint8_t mark = head.U8();
    if (!head.ok() || mark == kEndMark) break;
    const int32_t track = head.I32();
    const int32_t noteIndex = head.I32();
    const uint8_t slots = head.U8();
    if (!head.ok()) break;
    TLNote* note = SongNote(track, noteIndex);
    // Slots beyond the note's parts have no owner that would free them.
    if (note == nullptr || slots > note->partCount) break;
    bool ok = true;
    for (int p = 0; ok && p < slots; ++p) ok = ReadSlot(file, note, p);
    if (!ok) break;
  }
  File_Close(file);
  return true;
}

bool CollectUndoNoteList(TLUndoNoteList* list) {
  const TCHAR* base = MakeUndoStepName(TLUndoPrevIndex(g_TLUndoRing.writeIndex), 1);
  const std::u16string idPath = std::u16string(base) + u"ID";
  FILE* file = File_Open(idPath.c_str(), kFileReasonRead, false, 0);
  if (file == nullptr) return false;
  ByteReader in(file);
  const int32_t largest = in.I32();
  std::unordered_set<int32_t> written;
  for (int32_t id = in.I32(); in.ok() && id != 0; id = in.I32()) written.insert(id);
  File_Close(file);
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return true;
  const TLNoteList& notes = g_TLTracks[track].lists[0];
  for (uint32_t n = 0; n < notes.count; ++n) {
    const TLNote& note = notes.notes[n];
    const TLNoteAnalysis* analysis = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (analysis == nullptr) continue;
    if (analysis->id > largest || written.count(analysis->id) != 0) {
      AddNoteToUndoList(list, track, static_cast<int32_t>(n));
    }
  }
  return true;
}
