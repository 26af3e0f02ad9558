// Which rip of the rip list the loaded project came from (`g_CurrentProjectRipId`): found or added
// when a project is opened, renamed when it is saved, its read state kept in step with the song's
// tracks, and forgotten (with the rips that keep no file) when the song is cleared. Every function
// takes the rip-list lock itself; callers must not hold the track lock.
#include <cstring>

#include "platform/folders.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_types.h"

namespace {

// The index of the rip whose id is `id`, or -1. Under the rip-list lock.
int32_t RipWithId(int32_t id) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (g_TLRips[i].id == id) return i;
  }
  return -1;
}

// A finished rip's read state from the song: read (101) when it holds note tracks; unread (100)
// when it holds none, or only one track that is not a note track.
uint8_t ReadStateOfSong() {
  if (g_TLTrackCount == 0) return kTLRipUnread;
  if (g_TLTrackCount == 1 && (g_TLTracks[0].flags & kTLTrackFlagSequence) != 0) return kTLRipUnread;
  return kTLRipRead;
}

}  // namespace

void RenameCurrentProjectRip(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = RipWithId(g_CurrentProjectRipId);
  if (rip >= 0) {
    TCHAR base[kSplitBaseUnits];
    Str_SplitPath(path, nullptr, nullptr, base, nullptr);
    Str_CopyPadded(g_TLRips[rip].projectPath, path, kTLRipPathUnits);
    Str_CopyPadded(g_TLRips[rip].name, base, kTLRipNameUnits);
    TLSaveRipList(nullptr, false);
  }
  Mutex_Unlock(&g_TLRipListLock);
}

bool UpdateCurrentProjectRip(const TCHAR* path) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const bool found = RipWithId(g_CurrentProjectRipId) >= 0;
  if (found) RenameCurrentProjectRip(path);
  Mutex_Unlock(&g_TLRipListLock);
  return found;
}

void FindProjectRipByPath(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (Str_ICompare(g_TLRips[i].projectPath, path) == 0) {
      g_CurrentProjectRipId = g_TLRips[i].id;
      break;
    }
  }
  Mutex_Unlock(&g_TLRipListLock);
}

void SetCurrentProjectRip(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = TLAddRip(path, false, true);
  if (rip >= 0 && rip < g_TLRipCount) g_CurrentProjectRipId = g_TLRips[rip].id;
  Mutex_Unlock(&g_TLRipListLock);
  UpdateCurrentRipReadState();
}

void UpdateCurrentRipReadState() {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = RipWithId(g_CurrentProjectRipId);
  if (rip >= 0) TLSetFinishedRipState(rip, ReadStateOfSong());
  Mutex_Unlock(&g_TLRipListLock);
}

void PruneRipList() {
  TLLockRipList();
  g_CurrentProjectRipId = 0;
  // Finished rips that keep neither a project nor a score (a recording never saved) have nothing
  // left to open. Queued, ripping and lost rips stay: their jobs still name them.
  // Removing the last rip clears the list and with it the current track (TLRemoveRip); the song
  // was just cleared and keeps the current track its clear chose.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const int32_t currentTrack = g_TLCurrentTrack;
  Mutex_Unlock(&g_TLTrackLock);
  bool removed = false;
  for (int32_t i = g_TLRipCount - 1; i >= 0; --i) {
    const TLRip& rip = g_TLRips[i];
    if (TLIsRipFinished(rip.state) && rip.projectPath[0] == 0 && rip.scorePath[0] == 0) {
      TLRemoveRip(i, false);
      removed = true;
    }
  }
  if (removed) {
    TLSaveRipList(nullptr, false);
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
    g_TLCurrentTrack = currentTrack;
    Mutex_Unlock(&g_TLTrackLock);
  }
  TLUnlockRipList();
}
