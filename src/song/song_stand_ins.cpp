// TEMPORARY stand-ins for song topics not written yet: the rip list's current project and its pruning, under
// the names the song uses, declared in rip_list.h. The real code of each topic deletes its part of this file;
// a name defined both here and there is a link error. The current project's rip id that they read is the
// song's record (song_globals.cpp).
//
// They keep what the project files store and restore, so that save and open round-trip.
#include "song/song_stand_ins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/stand_in_log.h"
#include "song/rip_list.h"
#include "song/song_globals.h"

// ---- Rip list -----------------------------------------------------------------------------------

void RenameCurrentProjectRip(const TCHAR*) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  Mutex_Unlock(&g_TLRipListLock);
}
bool UpdateCurrentProjectRip(const TCHAR* path) {
  if (g_CurrentProjectRipId == 0) return false;
  RenameCurrentProjectRip(path);
  return true;
}
void FindProjectRipByPath(const TCHAR*) {}
void SetCurrentProjectRip(const TCHAR*) {}
void PruneRipList() {}

// ---- Tests --------------------------------------------------------------------------------------

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetSongStandInsForTests);
}  // namespace

void TLResetSongStandInsForTests() { g_CurrentProjectRipId = 0; }
