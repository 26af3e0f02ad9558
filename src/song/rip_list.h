// The rip list: its two locks, the rip of the current project and the state of finished rips.
//
// Not written yet: src/song/song_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

#include "platform/tasks.h"
#include "platform/tchar.h"

// The rip list's two locks: the outer lock, then the rip-list lock. Lock order everywhere:
// outer lock, rip-list lock, track lock.
extern MutexHandle g_TLRipListOuterLock;
extern MutexHandle g_TLRipListLock;
void TLLockRipList();
void TLUnlockRipList();

extern int32_t g_CurrentProjectRipId;
void RenameCurrentProjectRip(const TCHAR* path);
bool UpdateCurrentProjectRip(const TCHAR* path);
void FindProjectRipByPath(const TCHAR* path);
void SetCurrentProjectRip(const TCHAR* path);
// Sets the state of rip `rip` to `state` (100 unread, 101 read) when it is finished (100 or
// 101); other states are left alone.
void TLSetFinishedRipState(int32_t rip, uint8_t state);
