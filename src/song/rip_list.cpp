// The rip list: records, the "RipList.riplist" file, adding and removing rips, their summaries
// and the names of new rip projects.
#include "song/rip_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/tasks/main_queue.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "platform/windows/windows.h"
#include "song/project_file.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"
#include "song/track_types.h"

// Holds the rips in one heap array, g_TLRips, whose records own their arrays of cuts, and keeps
// them in a versioned binary file. Loading clears the list, parses the file, drops finished rips
// whose files are gone and numbers those without an id; saving writes the fields in the order the
// parser reads them. Adding grows the array by one, fills the record and sorts. An index therefore
// holds only until the next sort or removal, while an id stays with its rip. Code needing both
// list locks takes the outer one first.
MutexHandle g_TLRipListOuterLock = nullptr;
MutexHandle g_TLRipListLock = nullptr;
TLRip* g_TLRips = nullptr;
int32_t g_TLRipCount = 0;
// Index into g_TLRips, or -1 for none. DropRip and SortRipList adjust it, so it follows its rip
// when records move.
int32_t g_TLCurrentRip = -1;
// An id, not an index: it is compared with TLRip::id, so sorting the list does not disturb it.
int32_t g_CurrentProjectRipId = 0;
int32_t g_CurrentScoreRipId = 0;

namespace {

// Set after a load that parsed and by a save without a path; a load with an explicit path empties
// it first.
TCHAR g_ripListPath[kTLRipPathUnits] = {};
TCHAR g_uniqueRipPath[kTLRipPathUnits] = {};

constexpr int32_t kRipListHeaderBytes = 12;

// Smallest size of one rip and of one cut of a version in the file (lines at their shortest: the
// units 13 and 10 alone).
int32_t MinimumRipBytes(uint16_t version) {
  // The terms follow ReadRipFields: two empty lines of 4 bytes each, and the fixed fields, make 30
  // bytes. Version 3 brings it to 38, version 4 to 42, version 5 to 50, version 6 to 58 and
  // version 7 to 62. A field added to the reader needs its term here.
  int32_t bytes = 4 + 4 + 4 + 2 + 1 + 1 + 1 + 4 + 8 + 1;
  if (version >= 3) bytes += 4 + 4;
  if (version >= 4) bytes += 4;
  if (version >= 5) bytes += 4 + 2 + 2;
  if (version >= 6) bytes += 8;
  if (version >= 7) bytes += 4;
  return bytes;
}

// The extension is compared with its dot and without regard to case.
bool IsProjectExtension(const TCHAR* extension) {
  return Str_ICompare(extension, u".rip") == 0 || Str_ICompare(extension, u".qtl") == 0;
}

void ReadCut(ByteReader& in, uint16_t version, RipCut& cut) {
  // The defaults come first because an older file lacks some fields: before version 7 secondFloat
  // keeps the 4.0 set here.
  TLInitRipCut(&cut);
  in.FileLine(cut.name, kTLRipNameUnits);
  cut.firstFloat = in.F32();
  cut.thirdFloat = in.F32();
  cut.words[0] = in.U16();
  cut.words[1] = in.U16();
  if (version >= 2) cut.values[0] = in.I32();
  if (version >= 6) {
    cut.values[1] = in.I32();
    cut.values[2] = in.I32();
  }
  if (version >= 7) cut.secondFloat = in.F32();
}

void ReadRipFields(ByteReader& in, uint16_t version, TLRip& rip) {
  in.FileLine(rip.name, kTLRipNameUnits);
  rip.firstFloat = in.F32();
  in.FileLine(rip.projectPath, kTLRipPathUnits);
  // The selection is masked out on reading, so a reloaded rip starts unselected even if it was
  // saved while selected.
  rip.flags = static_cast<uint16_t>(in.U16() & ~kTLRipFlagSelected);
  rip.extraByte = in.U8();
  // Only the count is read here. TLParseRipList sizes the cuts array from it and then reads the
  // cuts, which follow the rip's own fields in the file.
  rip.cutCount = in.U8();
  rip.cutIndex = in.U8();
  rip.thirdFloat = in.F32();
  for (uint16_t& word : rip.extraWords) word = in.U16();
  rip.state = in.U8();
  if (version >= 3) {
    in.FileLine(rip.scorePath, kTLRipPathUnits);
    rip.id = in.I32();
  }
  if (version >= 4) in.FileLine(rip.sourcePath, kTLRipPathUnits);
  if (version >= 5) {
    rip.sampleRate = in.U32();
    rip.channelCount = in.U16();
    rip.bitsPerSample = in.U16();
  }
  if (version >= 6) {
    rip.extraValues[0] = in.I32();
    rip.extraValues[1] = in.I32();
  }
  if (version >= 7) rip.secondFloat = in.F32();
}

// Writes the fields of the newest layout without asking for a version, in exactly the order
// ReadRipFields and ReadCut take them. The file has no field tags, so a change of order or width
// on one side misreads everything after it.
void WriteRip(FILE* file, const TLRip& rip) {
  File_WriteLineW(file, rip.name);
  File_WriteFloat(file, rip.firstFloat);
  File_WriteLineW(file, rip.projectPath);
  File_Write16(file, rip.flags);
  File_Write8(file, rip.extraByte);
  File_Write8(file, rip.cutCount);
  File_Write8(file, rip.cutIndex);
  File_WriteFloat(file, rip.thirdFloat);
  for (uint16_t word : rip.extraWords) File_Write16(file, word);
  File_Write8(file, rip.state);
  File_WriteLineW(file, rip.scorePath);
  File_Write32(file, static_cast<uint32_t>(rip.id));
  File_WriteLineW(file, rip.sourcePath);
  File_Write32(file, rip.sampleRate);
  File_Write16(file, rip.channelCount);
  File_Write16(file, rip.bitsPerSample);
  File_Write32(file, static_cast<uint32_t>(rip.extraValues[0]));
  File_Write32(file, static_cast<uint32_t>(rip.extraValues[1]));
  File_WriteFloat(file, rip.secondFloat);
  for (int c = 0; c < rip.cutCount && rip.cuts != nullptr; ++c) {
    const RipCut& cut = rip.cuts[c];
    File_WriteLineW(file, cut.name);
    File_WriteFloat(file, cut.firstFloat);
    File_WriteFloat(file, cut.thirdFloat);
    File_Write16(file, cut.words[0]);
    File_Write16(file, cut.words[1]);
    for (int32_t value : cut.values) File_Write32(file, static_cast<uint32_t>(value));
    File_WriteFloat(file, cut.secondFloat);
  }
}

// The rip list file to use: the given path, else the remembered one while its file exists, else
// the default in the "RipLists" folder.
void ChooseListPath(const TCHAR* path, TCHAR* out) {
  if (path != nullptr) {
    Str_CopyPadded(out, path, kTLRipPathUnits);
  } else if (g_ripListPath[0] != 0 && File_Exists(g_ripListPath)) {
    Str_CopyPadded(out, g_ripListPath, kTLRipPathUnits);
  } else {
    File_RipListsPath(out, u"RipList.riplist");
  }
}

// Leaves g_TLCurrentRip alone, so callers that empty a list reset it themselves.
void FreeRips() {
  for (int32_t i = 0; i < g_TLRipCount && g_TLRips != nullptr; ++i) std::free(g_TLRips[i].cuts);
  std::free(g_TLRips);
  g_TLRips = nullptr;
  g_TLRipCount = 0;
}

// Drops rip `rip` from the array, keeping the current rip pointing at the same rip.
void DropRip(int32_t rip) {
  // The cuts go first, since the move below overwrites the only pointer to them.
  std::free(g_TLRips[rip].cuts);
  if (g_TLCurrentRip == rip) {
    g_TLCurrentRip = -1;
  } else if (g_TLCurrentRip > rip) {
    --g_TLCurrentRip;
  }
  // The later records slide down one place, cuts pointers included: with 5 rips, dropping rip 1
  // moves 3 records. The block is not shrunk here; callers do that with TLResizeRipList, once for
  // several drops if they like.
  std::memmove(g_TLRips + rip, g_TLRips + rip + 1,
               sizeof(TLRip) * static_cast<size_t>(g_TLRipCount - rip - 1));
  --g_TLRipCount;
}

}  // namespace

// Outer lock first, then inner, and released in reverse. A thread may already hold these when it
// locks again, as when TLRemoveRip reaches TLRemoveRipJobs, so the code relies on mutexes that one
// thread can take repeatedly.
void TLLockRipList() {
  Mutex_Lock(&g_TLRipListOuterLock, kWaitForever);
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
}

void TLUnlockRipList() {
  Mutex_Unlock(&g_TLRipListLock);
  Mutex_Unlock(&g_TLRipListOuterLock);
}

bool TLIsRipFinished(uint8_t state) { return state == kTLRipUnread || state == kTLRipRead; }

// Overwrites the record without freeing its cuts, so it is for fresh records. TLResizeRipList
// leaves new ones uninitialised, and the zeroed cuts pointer is what lets TLResizeRipCuts pass it
// to realloc.
void TLInitRip(int32_t rip) {
  if (rip < 0 || rip >= g_TLRipCount) return;
  std::memset(&g_TLRips[rip], 0, sizeof(TLRip));
  g_TLRips[rip].state = kTLRipUnread;
  g_TLRips[rip].secondFloat = 4.0f;
}

void TLInitRipCut(RipCut* cut) {
  if (cut == nullptr) return;
  std::memset(cut, 0, sizeof *cut);
  cut->secondFloat = 4.0f;
}

void TLClearRipList() {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  FreeRips();
  g_TLCurrentRip = -1;
  // The inner lock is released before the outer one is asked for, which keeps this function from
  // taking the two in the reverse of TLLockRipList's order.
  Mutex_Unlock(&g_TLRipListLock);
  Mutex_Lock(&g_TLRipListOuterLock, kWaitForever);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  g_TLCurrentTrack = -1;
  Mutex_Unlock(&g_TLTrackLock);
  Mutex_Unlock(&g_TLRipListOuterLock);
}

// Fits the array to g_TLRipCount, which the caller changes beforehand. On failure the old block
// stays valid and the caller must put the count back, as TLAddRip does. A count of zero clears the
// list, and with it the current track.
bool TLResizeRipList() {
  if (g_TLRipCount <= 0) {
    g_TLRipCount = 0;
    TLClearRipList();
    return true;
  }
  void* grown = std::realloc(g_TLRips, sizeof(TLRip) * static_cast<size_t>(g_TLRipCount));
  if (grown == nullptr) return false;
  g_TLRips = static_cast<TLRip*>(grown);
  return true;
}

bool TLResizeRipCuts(int32_t rip) {
  if (rip < 0 || rip >= g_TLRipCount) return false;
  TLRip& record = g_TLRips[rip];
  // Zero is handled apart because realloc with a size of zero has no portable result.
  if (record.cutCount == 0) {
    std::free(record.cuts);
    record.cuts = nullptr;
    return true;
  }
  void* grown = std::realloc(record.cuts, sizeof(RipCut) * record.cutCount);
  if (grown == nullptr) return false;
  record.cuts = static_cast<RipCut*>(grown);
  return true;
}

// Replaces the list with the file's contents. An empty file counts as an empty list, while a short
// header or a zero mark means the save never finished. The caller holds the locks and closes the
// file.
RipListParse TLParseRipList(FILE* file) {
  FreeRips();
  g_TLCurrentRip = -1;
  const int32_t size = File_GetSize(file);
  if (size <= 0) return RipListParse::kRead;
  if (File_Seek(file, 0) != nullptr) return RipListParse::kNotSaved;
  ByteReader in(file);
  if (size < kRipListHeaderBytes || in.U32() == 0) return RipListParse::kNotSaved;
  uint16_t version = in.U16();
  // A file from a newer version is read with the newest layout known here.
  if (version > kTLRipListVersion) version = kTLRipListVersion;
  int32_t count = in.U16();
  const int32_t current = in.I32();
  // No more rips than the file can hold: a damaged count never allocates beyond the file.
  const int32_t fits = (size - kRipListHeaderBytes) / MinimumRipBytes(version);
  // With version 7 and a file of 1000 bytes, (1000 - 12) / 62 gives at most 15 rips, whatever the
  // header claims.
  if (count > fits) count = fits;
  g_TLRipCount = count;
  if (count > 0 && !TLResizeRipList()) {
    g_TLRipCount = 0;
    ReportError(0, u"Sorry, there was a problem allocating memory for the RipList and it cannot be opened.",
                0);
    return RipListParse::kNoMemory;
  }
  for (int32_t i = 0; i < count; ++i) {
    TLInitRip(i);
    TLRip& rip = g_TLRips[i];
    ReadRipFields(in, version, rip);
    if (!in.ok()) {
      // The file ends inside this rip: the rips before it are the list.
      g_TLRipCount = i;
      break;
    }
    if (!TLResizeRipCuts(i)) {
      ReportError(0, u"There is a problem allocating memory for the RipCut and it cannot be added.", 0);
      // The rip itself was read whole, so it stays in the list without cuts; the ones after it are
      // not read.
      rip.cutCount = 0;
      g_TLRipCount = i + 1;
      return RipListParse::kNoMemory;
    }
    for (int c = 0; c < rip.cutCount; ++c) ReadCut(in, version, rip.cuts[c]);
    if (!in.ok()) {
      // Freed here because this rip now lies beyond the count, where FreeRips would not reach it.
      std::free(rip.cuts);
      g_TLRipCount = i;
      break;
    }
  }
  if (g_TLRipCount == 0) FreeRips();
  // The saved index is checked against the rips actually read: a current rip of 4 in a list cut
  // short to 3 becomes -1.
  g_TLCurrentRip = current >= 0 && current < g_TLRipCount ? current : -1;
  return RipListParse::kRead;
}

void TLLoadRipList(const TCHAR* path) {
  TLClearRipList();
  TLLockRipList();
  // Forgotten before the attempt, so a given file that fails to load is not followed by a return
  // to the earlier one.
  if (path != nullptr) g_ripListPath[0] = 0;
  TCHAR listPath[kTLRipPathUnits];
  ChooseListPath(path, listPath);
  FILE* file = File_Open(listPath, kFileReasonRead, false, 0);
  if (file == nullptr) {
    TLUnlockRipList();
    return;
  }
  const RipListParse parsed = TLParseRipList(file);
  File_Close(file);
  if (parsed == RipListParse::kNotSaved) {
    ReportError(0, u"Sorry, the RipList was not saved properly and cannot be opened.", 0);
    TLUnlockRipList();
    return;
  }
  // Finished rips whose files have gone are dropped; the others get their summary afresh.
  for (int32_t i = 0; i < g_TLRipCount;) {
    TLRip& rip = g_TLRips[i];
    if (TLIsRipFinished(rip.state)) {
      if (rip.projectPath[0] != 0 && File_Exists(rip.projectPath)) {
        TLLoadRipInfo(i);
      } else {
        rip.projectPath[0] = 0;
      }
      if (rip.scorePath[0] != 0 && !File_Exists(rip.scorePath)) rip.scorePath[0] = 0;
      if (rip.projectPath[0] == 0 && rip.scorePath[0] == 0) {
        DropRip(i);
        // The next rip has moved into slot i, so the index must not advance.
        continue;
      }
    }
    ++i;
  }
  if (g_TLRipCount == 0) FreeRips();
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    // Files before version 3 hold no ids, and 0 means none. Each new id is stored before the next
    // is asked for, so they come out different.
    if (g_TLRips[i].id == 0) g_TLRips[i].id = NewRipId();
  }
  if (parsed == RipListParse::kRead) Str_CopyPadded(g_ripListPath, listPath, kTLRipPathUnits);
  TLUnlockRipList();
}

// Takes no lock itself. It returns true only when the contents, the commit mark and the close all
// succeeded.
bool TLSaveRipList(const TCHAR* path, bool refresh) {
  TCHAR listPath[kTLRipPathUnits];
  ChooseListPath(path, listPath);
  if (path == nullptr) Str_CopyPadded(g_ripListPath, listPath, kTLRipPathUnits);
  if (!File_Exists(listPath)) {
    FILE* created = File_Open(listPath, kFileReasonWrite, true, 0);
    if (created == nullptr) return false;
    File_Close(created);
  }
  FILE* file = File_Open(listPath, kFileReasonReadWrite, true, 0);
  if (file == nullptr) return false;
  // A zero mark stands at the front while the rest is written. If the save breaks off,
  // TLParseRipList finds the zero and reports the list as not saved instead of reading half of it.
  File_Write32(file, 0);
  File_Write16(file, kTLRipListVersion);
  File_Write16(file, static_cast<uint32_t>(g_TLRipCount));
  File_Write32(file, static_cast<uint32_t>(g_TLCurrentRip));
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    const TLRip& rip = g_TLRips[i];
    if (refresh && TLIsRipFinished(rip.state) && rip.projectPath[0] != 0 && File_Exists(rip.projectPath)) {
      TLLoadRipInfo(i);
    }
    WriteRip(file, g_TLRips[i]);
  }
  // The commit mark only once everything before it reached the file.
  bool written = std::fflush(file) == 0 && !std::ferror(file);
  if (written) {
    written = File_Seek(file, 0) == nullptr;
    File_Write32(file, kTLRipListCommitMark);
    written = written && std::fflush(file) == 0 && !std::ferror(file);
  }
  // The close comes first in the expression so that it also runs after a failed write.
  return File_Close(file) == nullptr && written;
}

// Returns the rip's index after sorting, or -1 when memory runs out. A project already listed is
// not added twice; its present index is returned. Rips from the queue skip that check, the summary
// and the save.
int32_t TLAddRip(const TCHAR* path, bool fromQueue, bool silent) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  TCHAR folder[kFolderPathUnits];
  TCHAR base[kSplitBaseUnits];
  TCHAR extension[kFolderPathUnits];
  Str_SplitPath(path, nullptr, folder, base, extension);
  const bool hasFolder = folder[0] != 0;
  const bool isProject = hasFolder && IsProjectExtension(extension) && !fromQueue;
  if (isProject) {
    for (int32_t i = 0; i < g_TLRipCount; ++i) {
      if (Str_ICompare(g_TLRips[i].projectPath, path) == 0) {
        Mutex_Unlock(&g_TLRipListLock);
        return i;
      }
    }
  }
  ++g_TLRipCount;
  if (!TLResizeRipList()) {
    --g_TLRipCount;
    Mutex_Unlock(&g_TLRipListLock);
    if (!silent)
      ReportError(0, u"There is a problem allocating memory for the Rip and it cannot be added.", 0);
    return -1;
  }
  const int32_t index = g_TLRipCount - 1;
  TLInitRip(index);
  TLRip& rip = g_TLRips[index];
  const bool isScore = Str_ICompare(extension, u".opt") == 0;
  if (hasFolder) Str_CopyPadded(isScore ? rip.scorePath : rip.projectPath, path, kTLRipPathUnits);
  Str_CopyPadded(rip.name, base, kTLRipNameUnits);
  if (isProject) {
    rip.state = kTLRipUnread;
    TLLoadRipInfo(index);
  } else if (isScore) {
    rip.state = kTLRipUnread;
  } else {
    // A path with a folder that is neither project nor score is a rip still to be made. A bare
    // name has no file behind it and counts as unread at once.
    rip.state = hasFolder ? kTLRipQueued : kTLRipUnread;
  }
  // The new record's id is still 0 here, so it does not affect the highest id that NewRipId looks
  // for.
  rip.id = NewRipId();
  if (!fromQueue) TLSaveRipList(nullptr, false);
  const int32_t sorted = SortRipList(0, index);
  Mutex_Unlock(&g_TLRipListLock);
  return sorted;
}

namespace {

// Removes the first entry whose output path is `output`; true when one was.
bool RemoveEntryFor(const TCHAR* output) {
  const int32_t entry = TLFindZurivaEntryFor(output);
  if (entry < 0) return false;
  TLRemoveZurivaEntry(entry);
  return true;
}

}  // namespace

// A negative index means every rip. True means the queue files could be read, not that an entry
// was removed; a finished rip gives false before they are opened.
bool TLRemoveRipJobs(int32_t rip) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  if (rip >= 0 && rip < g_TLRipCount && TLIsRipFinished(g_TLRips[rip].state)) {
    Mutex_Unlock(&g_TLRipListLock);
    return false;
  }
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) {
    Mutex_Unlock(&g_TLRipListLock);
    return false;
  }
  bool removed = false;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (rip >= 0 && i != rip) continue;
    // The call stands left of the `||` so that it runs for each rip, even after one entry has been
    // removed.
    removed = RemoveEntryFor(g_TLRips[i].projectPath) || removed;
  }
  if (removed) {
    TLWriteZurivaFiles(file);
  } else {
    TLCloseZurivaFiles(file);
  }
  Mutex_Unlock(&g_TLRipListLock);
  return true;
}

namespace {

// Removes rip `rip` (inside the list) under the rip list's locks: its ripping jobs first when
// `cancel` is set, then the rip itself; an emptied list is cleared, which leaves the song without
// a current track.
void RemoveRipAt(int32_t rip, bool cancel) {
  // The jobs are found through the rip's project path, which is gone once DropRip has run.
  if (cancel) TLRemoveRipJobs(rip);
  DropRip(rip);
  TLResizeRipList();
}

}  // namespace

int32_t RipWithId(int32_t id) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (g_TLRips[i].id == id) return i;
  }
  return -1;
}

void TLRemoveRip(int32_t rip, bool cancel) {
  TLLockRipList();
  // With no current rip this stays -1 and the range check below turns the call into a no-op.
  if (rip == -1) rip = g_TLCurrentRip;
  if (rip >= 0 && rip < g_TLRipCount) {
    const int32_t id = g_TLRips[rip].id;
    if (id != 0 && id == g_CurrentProjectRipId) {
      // The locks are released before handing over, because TLRemoveRipWithId must close the
      // window without this thread holding them.
      TLUnlockRipList();
      TLRemoveRipWithId(id, cancel);
      return;
    }
    RemoveRipAt(rip, cancel);
  }
  TLUnlockRipList();
}

void TLRemoveRipWithId(int32_t id, bool cancel) {
  TLLockRipList();
  if (id != 0 && id == g_CurrentProjectRipId && RipWithId(id) >= 0) {
    // The loaded project's rip: its waveform window closes first. The close asks about unsaved
    // audio and clears the song (which removes rips of its own), so it runs without this hold of
    // the locks, and the rip is looked up again afterwards. Audio the user keeps keeps the window
    // open; the rip goes all the same.
    TLUnlockRipList();
    g_Hooks.closeWaveviewWindow();
    TLLockRipList();
  }
  const int32_t rip = RipWithId(id);
  if (rip >= 0) RemoveRipAt(rip, cancel);
  TLUnlockRipList();
}

// Returns the index unchanged when there is no project to read, otherwise whatever TLOpenProject
// returns.
int32_t TLLoadRipInfo(int32_t rip) {
  if (rip < 0 || rip >= g_TLRipCount || g_TLRips[rip].projectPath[0] == 0) return rip;
  return TLOpenProject(g_TLRips[rip].projectPath, false, false, false, rip);
}

void TLDropLostRipsOf(const TCHAR* source) {
  if (source == nullptr || source[0] == 0) return;
  TLLockRipList();
  for (int32_t i = 0; i < g_TLRipCount;) {
    if (g_TLRips[i].state == kTLRipLost && Str_ICompare(g_TLRips[i].sourcePath, source) == 0) {
      DropRip(i);
    } else {
      ++i;
    }
  }
  TLResizeRipList();
  TLUnlockRipList();
}

void TLSetFinishedRipState(int32_t rip, uint8_t state) {
  if (rip < 0 || rip >= g_TLRipCount) return;
  // Only a finished rip changes state, so a queued, ripping or lost one is not overwritten.
  if (TLIsRipFinished(g_TLRips[rip].state)) g_TLRips[rip].state = state;
}

void ForgetRipProjectPath(int32_t rip) {
  g_TLRips[rip].projectPath[0] = 0;
  TLSaveRipList(nullptr, false);
}

void ForgetRipScorePath(int32_t rip) {
  g_TLRips[rip].scorePath[0] = 0;
  TLSaveRipList(nullptr, false);
}

void SetRipSelected(int32_t rip, bool selected) {
  if (rip < 0 || rip >= g_TLRipCount) return;
  if (selected) {
    g_TLRips[rip].flags |= kTLRipFlagSelected;
  } else {
    g_TLRips[rip].flags &= static_cast<uint16_t>(~kTLRipFlagSelected);
  }
}

// Tries names until one is neither in the list nor a file on disk. "Song.qtl" gives "Song", then
// "Song 2"; "Song.wav" keeps its extension in the name; null gives "Rip 1", "Rip 2". Nothing is
// reserved, and the result lives in a shared buffer that the next call overwrites.
const TCHAR* TLMakeUniqueRipPath(const TCHAR* path) {
  TCHAR name[kSplitBaseUnits + kFolderPathUnits] = {};
  if (path != nullptr) {
    TCHAR base[kSplitBaseUnits];
    TCHAR extension[kFolderPathUnits];
    Str_SplitPath(path, nullptr, nullptr, base, extension);
    Str_CopyPadded(name, base, kSplitBaseUnits);
    if (!IsProjectExtension(extension)) {
      const size_t length = Str_Length(name);
      Str_CopyPadded(name + length, extension, static_cast<int>(sizeof name / sizeof name[0] - length));
    }
  }
  TCHAR candidate[kFolderPathUnits];
  TCHAR file[kFolderPathUnits + 8];
  for (uint32_t number = 1;; ++number) {
    std::u16string text = path != nullptr ? std::u16string(name) : std::u16string(u"Rip");
    if (path == nullptr || number > 1) {
      TCHAR digits[16];
      Str_UIntToWide(digits, number);
      text += u" ";
      text += digits;
    }
    Str_CopyPadded(candidate, text.c_str(), kFolderPathUnits - 4);
    bool taken = false;
    for (int32_t i = 0; i < g_TLRipCount && !taken; ++i)
      taken = Str_ICompare(g_TLRips[i].name, candidate) == 0;
    if (taken) continue;
    std::u16string leaf = std::u16string(candidate) + u".qtl";
    File_ZurivaPath(file, leaf.c_str());
    if (!File_Exists(file)) break;
  }
  Str_CopyPadded(g_uniqueRipPath, file, kTLRipPathUnits);
  return g_uniqueRipPath;
}

void TLMakeRipOutputPath(const TCHAR* input, TCHAR* out) {
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(input, nullptr, nullptr, base, nullptr);
  // The input's extension is replaced by a project extension, which TLMakeUniqueRipPath strips:
  // "Song.wav" becomes "Song.qtl" rather than "Song.wav.qtl".
  std::u16string project = std::u16string(base) + u".qtl";
  Str_CopyPadded(out, TLMakeUniqueRipPath(project.c_str()), kTLRipPathUnits);
}

void TLDescribeRip(int32_t rip, const TCHAR* sourcePath, const TLWaveFormat* format) {
  TLLockRipList();
  if (rip < g_TLRipCount) {
    TLRip& record = g_TLRips[rip];
    record.firstFloat = -1.0f;
    Str_CopyPadded(record.sourcePath, sourcePath, kTLRipPathUnits);
    // Without a format the record keeps its earlier sample rate, channel count and bit depth.
    if (format != nullptr) {
      record.sampleRate = format->sampleRate;
      record.channelCount = format->channels;
      record.bitsPerSample = format->bitsPerSample;
    }
  }
  TLUnlockRipList();
}

void TLShowRipFolder(int32_t rip) {
  TCHAR folder[kTLRipPathUnits] = {};
  TLLockRipList();
  if (rip >= 0 && rip < g_TLRipCount && g_TLRips[rip].projectPath[0] != 0) {
    Str_DirectoryName(g_TLRips[rip].projectPath, folder);
  }
  // The folder was copied under the locks, so they can be let go before the shell is called.
  TLUnlockRipList();
  if (folder[0] == 0) File_ZurivaPath(folder, nullptr);
  Shell_Open(folder);
}

void TLResetRipListForTests() {
  FreeRips();
  g_TLCurrentRip = -1;
  g_ripListPath[0] = 0;
}

// ---- The view-pages list's rip ids and order ----------------------------------------------------

int32_t NewRipId() {
  int32_t highest = 0;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (g_TLRips[i].id > highest) highest = g_TLRips[i].id;
  }
  return highest + 1;
}

namespace {

// The name with every run of fewer than four digits padded with leading zeros to four.
std::u16string PaddedRipName(const TCHAR* name) {
  std::u16string padded;
  for (size_t at = 0; name != nullptr && name[at] != 0;) {
    if (name[at] < u'0' || name[at] > u'9') {
      padded += name[at++];
      continue;
    }
    const size_t first = at;
    while (name[at] >= u'0' && name[at] <= u'9') ++at;
    const size_t digits = at - first;
    // Padding makes text order agree with number order: "Rip 2" becomes "Rip 0002" and sorts
    // before "Rip 0010", where plain text would put "Rip 10" first. Longer runs stay as they are.
    if (digits < 4) padded.append(4 - digits, u'0');
    padded.append(name + first, digits);
  }
  return padded;
}

// Queued (255) and ripping (0..99) rips head the list.
bool InUpperRipList(uint8_t state) { return state == kTLRipQueued || state < kTLRipUnread; }

}  // namespace

bool RipNameSortsAfter(const TCHAR* first, const TCHAR* second) {
  return Str_ICompare(PaddedRipName(first).c_str(), PaddedRipName(second).c_str()) > 0;
}

// Returns where rip `rip` ended up. Unread B, unread A, queued C becomes A, C, B after one pass
// and C, A, B after the second; the third exchanges nothing and ends the loop. Index 2 for C comes
// back as 0.
int32_t SortRipList(int32_t, int32_t rip) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t count = g_TLRips != nullptr ? g_TLRipCount : 0;
  // Adjacent exchanges until a pass exchanges nothing: upper-list rips move before the others
  // keeping their order, and the others settle by name, equal names keeping their order.
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      const TLRip& a = g_TLRips[i];
      const TLRip& b = g_TLRips[i + 1];
      const bool upperA = InUpperRipList(a.state);
      const bool upperB = InUpperRipList(b.state);
      // Two upper rips are not exchanged, and the name test is strict, so equal names stay put.
      // Exchanging equals would keep the outer loop running forever.
      const bool swap = (!upperA && upperB) || (!upperA && !upperB && RipNameSortsAfter(a.name, b.name));
      if (!swap) continue;
      TLRip held;
      // The records are exchanged byte for byte, so each cuts pointer travels with its rip and
      // still has one owner.
      std::memcpy(&held, &g_TLRips[i], sizeof held);
      std::memcpy(&g_TLRips[i], &g_TLRips[i + 1], sizeof held);
      std::memcpy(&g_TLRips[i + 1], &held, sizeof held);
      // Maps an index across the exchange of slots i and i + 1. Others pass through, including the
      // -1 of an unset current rip.
      const auto follow = [i](int32_t index) { return index == i ? i + 1 : (index == i + 1 ? i : index); };
      rip = follow(rip);
      g_TLCurrentRip = follow(g_TLCurrentRip);
      exchanged = true;
    }
  }
  Mutex_Unlock(&g_TLRipListLock);
  // Posted even when nothing moved, since a newly added rip may already be in its place and still
  // has to be drawn.
  MainQueue_Post([] { Window_Invalidate(g_ViewPagesWindow); });
  return rip;
}
