// The ring of undo steps: storing a step (its waveview state in the slot, its three files on
// disk), emptying the store, and reloading a step's song with the analysis objects handed back by
// id. The store's files are written under temporary names and renamed only when all three are
// complete: a step is stored whole or not at all.
#include "song/undo_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "song/audio_records.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

TLUndoRing g_TLUndoRing;

namespace {

// Free space (bytes) at or below which the store empties itself and stores nothing.
constexpr uint32_t kNoUndoSpaceBytes = 0x13FFFFF;
// Free space at or below which a step is stored with a warning.
constexpr uint32_t kLowUndoSpaceBytes = 0x63FFFFF;

// The suffix of a step's files while they are written.
constexpr char16_t kPendingSuffix[] = u".new";

struct StepFiles {
  std::u16string snapshot, objects, ids;
};

StepFiles FilesOf(const TCHAR* base) {
  const std::u16string name(base);
  return {name, name + u"D", name + u"ID"};
}

void RemovePending(const StepFiles& files) {
  for (const std::u16string* path : {&files.snapshot, &files.objects, &files.ids}) {
    const std::u16string pending = *path + kPendingSuffix;
    if (File_Exists(pending.c_str())) File_Delete(pending.c_str());
  }
}

// Writes the three files under their pending names and renames them into place. On any failure
// the pending files are removed; a slot's earlier files stay whole unless a rename failed midway,
// and then the slot's files are removed so that no restore reads a mixed step.
bool WriteStepFiles(const TCHAR* base, int32_t track, const TLUndoNoteList* list) {
  const StepFiles files = FilesOf(base);
  const std::u16string snapshot = files.snapshot + kPendingSuffix;
  const std::u16string objects = files.objects + kPendingSuffix;
  const std::u16string ids = files.ids + kPendingSuffix;
  // The side files first: they report nothing, so a folder that takes no files gives one alert.
  const bool written = WriteUndoObjectFiles(objects.c_str(), ids.c_str(), track, list) &&
                       TLSaveProject(snapshot.c_str(), true, true, true, -1);
  if (!written) {
    RemovePending(files);
    return false;
  }
  if (File_RenameOver(ids.c_str(), files.ids.c_str()) &&
      File_RenameOver(objects.c_str(), files.objects.c_str()) &&
      File_RenameOver(snapshot.c_str(), files.snapshot.c_str())) {
    return true;
  }
  RemovePending(files);
  for (const std::u16string* path : {&files.snapshot, &files.objects, &files.ids}) {
    if (File_Exists(path->c_str())) File_Delete(path->c_str());
  }
  return false;
}

// The waveview state of the moment, for a step of the current track.
void CaptureViewState(TLUndoStep* step) {
  const NoteSelection* selection = g_NoteSelectionList;
  if (selection != nullptr && selection->count > 0) {
    step->selectedNotes = static_cast<uint32_t*>(std::malloc(selection->count * sizeof(uint32_t)));
    if (step->selectedNotes != nullptr) {
      std::memcpy(step->selectedNotes, selection->noteIndices, selection->count * sizeof(uint32_t));
      step->selectedNoteCount = selection->count;
    }
  }
  step->spanStart = selection != nullptr ? selection->spanStart : -1.0f;
  step->spanEnd = selection != nullptr ? selection->spanEnd : -1.0f;
  uint8_t flags[4] = {};
  g_Hooks.captureUndoViewExtras(step->selectedBarlines, &step->selectedBarlineCount, flags,
                                &step->previewScroll);
  if (step->selectedBarlineCount > static_cast<uint32_t>(kTLMaxBars)) step->selectedBarlineCount = kTLMaxBars;
  step->timeSelectionShown = flags[0];
  step->instrumentLabelSelected = flags[1];
  step->timeSignatureSelected = flags[2];
  step->keySignatureSelected = flags[3];
  step->waveviewScroll = g_WaveviewTimeScroll;
  step->performanceScroll = g_WaveviewFreqScroll;
  step->zoom = g_WaveviewZoom;
  step->trackFrameCount = static_cast<int32_t>(TLGetFrameCount(-1));
  step->recordedByteCount = static_cast<int32_t>(g_TLInputSession.recordedBytes.load());
  step->track = g_TLCurrentTrack;
  step->playbackMode = g_WaveviewPlaybackMode;
  step->noteMode = g_WaveviewNoteMode;
  step->scaleMode = g_WaveviewScaleMode;
  step->levelThreshold = g_TLNoteLevelThreshold;
}

void AdvanceRing(bool redo) {
  TLUndoRing& ring = g_TLUndoRing;
  ring.writeIndex = TLUndoNextIndex(ring.writeIndex);
  if (ring.writeIndex == ring.oldestIndex) ring.oldestIndex = TLUndoNextIndex(ring.oldestIndex);
  int32_t reach = ring.writeIndex - ring.oldestIndex;
  if (reach < 0) reach += kTLUndoSlots;
  ring.depth = redo ? std::max(ring.depth, reach) : reach;
}

std::u16string UndoFolderPath() {
  TCHAR folder[kFolderPathUnits];
  File_SharedPath(folder, u"TLUndo");
  return folder;
}

void FreeAnalysis(TLNoteAnalysis* analysis) {
  TLFreeNoteAnalysisArrays(analysis);
  delete analysis;
}

template <typename Visit>
void ForEachSlot(Visit visit) {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    for (TLNoteList& list : g_TLTracks[t].lists) {
      for (uint32_t n = 0; n < list.count; ++n) {
        for (TLNotePart& part : list.notes[n].parts) visit(part);
      }
    }
  }
}

}  // namespace

int32_t TLUndoPrevIndex(int32_t index) { return index <= 0 ? kTLUndoSlots - 1 : index - 1; }
int32_t TLUndoNextIndex(int32_t index) { return index >= kTLUndoSlots - 1 ? 0 : index + 1; }

void TLUndoRingStepBack() { g_TLUndoRing.writeIndex = TLUndoPrevIndex(g_TLUndoRing.writeIndex); }

void TLUndoRingStepForward() { g_TLUndoRing.writeIndex = TLUndoNextIndex(g_TLUndoRing.writeIndex); }

bool TLLastUndoStoreFailed() { return g_TLUndoRing.lastStoreFailed != 0; }

void TLResetUndo() {
  g_TLUndoRing.depth = 0;
  g_TLUndoRing.oldestIndex = 0;
  g_TLUndoRing.writeIndex = 0;
  const std::u16string folder = UndoFolderPath();
  if (File_Exists(folder.c_str())) File_EmptyFolder(folder.c_str());
}

void TLResetUndoRingForTests() {
  for (TLUndoStep& step : g_TLUndoRing.steps) std::free(step.selectedNotes);
  std::memset(static_cast<void*>(&g_TLUndoRing), 0, sizeof(g_TLUndoRing));
}

bool TLStoreUndoStep(TLUndoNoteList* list, int32_t redo, int32_t track) {
  TLUndoRing& ring = g_TLUndoRing;
  ring.lastStoreFailed = 0;
  if (track < 0) track = g_TLCurrentTrack;
  // A step of a song being recorded or opened would be refused by the project writer: no step.
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount || TLGetFrameCount(track) == 0 ||
      g_TLRecording != 0 || g_TLOpeningWave != 0 || g_TLRecordingMidi != 0) {
    FreeUndoNoteList(list);
    return false;
  }
  if (ring.depth == 0) {
    ring.oldestIndex = 0;
    ring.writeIndex = 0;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);

  TLUndoStep step{};
  step.forCurrentTrack = track == g_TLCurrentTrack ? 1 : 0;
  if (step.forCurrentTrack != 0) CaptureViewState(&step);
  step.savedSelectionId = g_TLTracks[track].savedSelection;

  const std::u16string folder = UndoFolderPath();
  if (!File_Exists(folder.c_str())) File_CreateFolder(folder.c_str());
  const uint32_t freeBytes = File_GetFreeSpace(folder.c_str());
  bool stored = false;
  if (freeBytes <= kNoUndoSpaceBytes) {
    TLResetUndo();
  } else {
    if (freeBytes <= kLowUndoSpaceBytes) Msg_Report(0, "ER_TLgendiscsplow");
    stored = WriteStepFiles(MakeUndoStepName(ring.writeIndex, redo != 0 ? 0 : 1), track, list);
    if (!stored) {
      ring.lastStoreFailed = 1;
      Msg_Report(0, "ER_TLundowriteerror");
    }
  }
  if (stored) {
    TLUndoStep& slot = ring.steps[ring.writeIndex];
    std::free(slot.selectedNotes);
    std::memcpy(static_cast<void*>(&slot), &step, sizeof(TLUndoStep));
    AdvanceRing(redo != 0);
  } else {
    std::free(step.selectedNotes);
  }
  FreeUndoNoteList(list);
  Mutex_Unlock(&g_TLTrackLock);
  return stored;
}

bool TLStoreUndoStepForNote(int32_t track, uint32_t note) {
  TLUndoNoteList list{};
  InitUndoNoteListForNote(&list, track, static_cast<int32_t>(note));
  return TLStoreUndoStep(&list, 0, track);
}

bool TLReloadUndoSnapshot(int32_t undo) {
  const std::u16string base = MakeUndoStepName(g_TLUndoRing.writeIndex, undo);
  // The project reader would refuse these only after the song's objects were taken: the song
  // stays as it is.
  if (!File_Exists(base.c_str()) || g_TLRecording != 0 || g_TLOpeningWave != 0 || g_TLRecordingMidi != 0) {
    return false;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // Every object of the song by id; a second object under an id already taken is freed.
  std::unordered_map<int32_t, TLNoteAnalysis*> kept;
  std::vector<TLNoteAnalysis*> spare;
  ForEachSlot([&](TLNotePart& part) {
    TLNoteAnalysis* analysis = part.analysis;
    if (analysis == nullptr) return;
    part.analysis = nullptr;
    auto [at, inserted] = kept.emplace(analysis->id, analysis);
    if (!inserted && at->second != analysis) spare.push_back(analysis);
  });
  const bool read = TLOpenProject(base.c_str(), true, true, true, -1) >= 0;
  ForEachSlot([&](TLNotePart& part) {
    const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(part.analysis));
    part.analysis = nullptr;
    if (id <= 0) return;
    if (const auto at = kept.find(id); at != kept.end()) {
      part.analysis = at->second;
      kept.erase(at);
    }
  });
  for (const auto& [id, analysis] : kept) FreeAnalysis(analysis);
  for (TLNoteAnalysis* analysis : spare) FreeAnalysis(analysis);
  if (read) ReadUndoObjectFile((base + u"D").c_str());
  Mutex_Unlock(&g_TLTrackLock);
  return read;
}
