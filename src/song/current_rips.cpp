// Which rips of the rip list the loaded project and the loaded score came from
// (`g_CurrentProjectRipId`, `g_CurrentScoreRipId`): found or added when a file is opened, updated
// when it is saved, the project rip's read state kept in step with the song's tracks, and each
// forgotten (with the rips that keep no file) when the song is cleared or the score discarded. Every function
// takes the rip-list lock itself; callers must not hold the track lock.
#include <cstring>

#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_types.h"

namespace {

// A finished rip's read state from the song: read (101) when it holds note tracks; unread (100)
// when it holds none, or only one track that is not a note track.
uint8_t ReadStateOfSong() {
  if (g_TLTrackCount == 0) return kTLRipUnread;
  if (g_TLTrackCount == 1 && (g_TLTracks[0].flags & kTLTrackFlagSequence) != 0) return kTLRipUnread;
  return kTLRipRead;
}

}  // namespace

bool StoreCurrentProjectPath(const TCHAR* path) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = RipWithId(g_CurrentProjectRipId);
  if (rip >= 0 && path != nullptr && path[0] != 0) {
    TCHAR base[kSplitBaseUnits];
    Str_SplitPath(path, nullptr, nullptr, base, nullptr);
    Str_CopyPadded(g_TLRips[rip].projectPath, path, kTLRipPathUnits);
    Str_CopyPadded(g_TLRips[rip].name, base, kTLRipNameUnits);
    TLSaveRipList(nullptr, false);
  }
  Mutex_Unlock(&g_TLRipListLock);
  return rip >= 0;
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

namespace {

// Forgets the current rip `forgotten` (the project's or the score's) and removes the finished rips
// that keep neither a project nor a score path (a recording never saved: nothing is left to
// open), except the rip `kept` (the other current rip). Queued, ripping and lost rips stay: their
// jobs still name them.
void ForgetCurrentRip(int32_t* forgotten, int32_t kept) {
  TLLockRipList();
  *forgotten = 0;
  // Removing the last rip clears the list and with it the current track (TLRemoveRip); the song
  // keeps the current track it has.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const int32_t currentTrack = g_TLCurrentTrack;
  Mutex_Unlock(&g_TLTrackLock);
  bool removed = false;
  for (int32_t i = g_TLRipCount - 1; i >= 0; --i) {
    const TLRip& rip = g_TLRips[i];
    if (TLIsRipFinished(rip.state) && rip.projectPath[0] == 0 && rip.scorePath[0] == 0 &&
        (kept == 0 || rip.id != kept)) {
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

// The index of the first rip whose score path is `path` (compared without case), or -1. Under the
// rip-list lock.
int32_t RipWithScorePath(const TCHAR* path) {
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (Str_ICompare(g_TLRips[i].scorePath, path) == 0) return i;
  }
  return -1;
}

bool IsRipWithId(int32_t rip, int32_t id) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const bool is = id != 0 && rip >= 0 && rip < g_TLRipCount && g_TLRips[rip].id == id;
  Mutex_Unlock(&g_TLRipListLock);
  return is;
}

}  // namespace

void PruneRipList() { ForgetCurrentRip(&g_CurrentProjectRipId, g_CurrentScoreRipId); }

void DetachCurrentScoreRip() { ForgetCurrentRip(&g_CurrentScoreRipId, g_CurrentProjectRipId); }

void SetCurrentScoreRip(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  int32_t rip = RipWithScorePath(path);
  if (rip < 0) rip = TLAddRip(path, false, true);
  if (rip >= 0 && rip < g_TLRipCount) g_CurrentScoreRipId = g_TLRips[rip].id;
  Mutex_Unlock(&g_TLRipListLock);
}

void FindScoreRipByPath(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = RipWithScorePath(path);
  if (rip >= 0) g_CurrentScoreRipId = g_TLRips[rip].id;
  Mutex_Unlock(&g_TLRipListLock);
}

bool StoreCurrentScorePath(const TCHAR* path) {
  if (path == nullptr) return false;
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  const int32_t rip = RipWithId(g_CurrentScoreRipId);
  if (rip >= 0) {
    Str_CopyPadded(g_TLRips[rip].scorePath, path, kTLRipPathUnits);
    TLSaveRipList(nullptr, false);
  }
  Mutex_Unlock(&g_TLRipListLock);
  return rip >= 0;
}

void ScoreRipFollowsProjectRip() {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  if (RipWithId(g_CurrentProjectRipId) >= 0) g_CurrentScoreRipId = g_CurrentProjectRipId;
  Mutex_Unlock(&g_TLRipListLock);
}

void SetCurrentProjectRipId(int32_t id) {
  TLLockRipList();
  g_CurrentProjectRipId = id;
  TLUnlockRipList();
}

void SetCurrentScoreRipId(int32_t id) {
  TLLockRipList();
  g_CurrentScoreRipId = id;
  TLUnlockRipList();
}

bool IsCurrentProjectRow(int32_t rip) { return IsRipWithId(rip, g_CurrentProjectRipId); }

bool IsCurrentScoreRow(int32_t rip) { return IsRipWithId(rip, g_CurrentScoreRipId); }
