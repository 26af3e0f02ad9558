// The rip list: the projects that ripping makes and the projects and scores the user opened,
// kept in memory under two locks and on disk as "RipList.riplist".
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"

inline constexpr int kTLRipNameUnits = 128;
inline constexpr int kTLRipPathUnits = 1024;
inline constexpr uint16_t kTLRipListVersion = 7;
inline constexpr uint32_t kTLRipListCommitMark = 0x01234567;
inline constexpr uint16_t kTLRipFlagSelected = 0x8;

// Rip states.
inline constexpr uint8_t kTLRipQueued = 255;
inline constexpr uint8_t kTLRipUnread = 100;
inline constexpr uint8_t kTLRipRead = 101;
// A rip whose job left the queue before it finished: not ripped, its file may be queued again.
inline constexpr uint8_t kTLRipLost = 254;

struct TLWaveFormat;  // track_types.h

struct RipCut {
  TCHAR name[kTLRipNameUnits];
  float firstFloat;
  float secondFloat;
  float thirdFloat;
  uint16_t words[2];
  int32_t values[3];
};

struct TLRip {
  TCHAR name[kTLRipNameUnits];
  float firstFloat;
  float secondFloat;
  TCHAR projectPath[kTLRipPathUnits];
  TCHAR sourcePath[kTLRipPathUnits];
  uint32_t sampleRate;
  uint16_t channelCount;
  uint16_t bitsPerSample;
  float thirdFloat;
  RipCut* cuts;
  uint8_t cutCount;
  uint8_t cutIndex;
  uint8_t state;
  uint8_t extraByte;
  uint16_t flags;
  uint16_t extraWords[4];
  int32_t extraValues[2];
  TCHAR scorePath[kTLRipPathUnits];
  int32_t id;
};

bool TLIsRipFinished(uint8_t state);
void TLLoadRipList(const TCHAR* path);
bool TLSaveRipList(const TCHAR* path, bool refresh);
int32_t TLAddRip(const TCHAR* path, bool fromQueue, bool silent);
// Removes rip `rip` (-1: the current rip; an index outside the list does nothing), with its
// ripping jobs when `cancel` is set. The current rip index follows. When it is the loaded
// project's rip, the waveform window is closed first (`TLRemoveRipWithId`).
void TLRemoveRip(int32_t rip, bool cancel);
// Removes the rip whose id is `id`, if it is still in the list. When it is the loaded project's
// rip, the waveform window is closed first (asking about unsaved audio, which may be kept; the rip
// goes either way): the caller must not hold the rip list's locks, for the question waits on the
// user and the close clears the song, which removes rips itself.
void TLRemoveRipWithId(int32_t id, bool cancel);
// The index of the rip whose id is `id` (not 0), or -1. Under the rip-list lock.
int32_t RipWithId(int32_t id);

// Removes the queue entries of rip `rip` (-1: of every rip). False when the rip is finished or
// the queue could not be read.
bool TLRemoveRipJobs(int32_t rip);
int32_t TLLoadRipInfo(int32_t rip);
void TLMakeRipOutputPath(const TCHAR* input, TCHAR* out);
// Describes a new rip (an index inside the list; nothing otherwise), under the rip list's lock:
// no first float sample yet, its source (the file before conversion) and, with `format`, the
// sample rate, channels and bits of its WAV.
void TLDescribeRip(int32_t rip, const TCHAR* sourcePath, const TLWaveFormat* format);
const TCHAR* TLMakeUniqueRipPath(const TCHAR* path);
// Opens the folder of rip `rip`'s project file in the file manager; the "Zuriva" folder for -1,
// an index outside the list or a rip without a project path. Application only.
void TLShowRipFolder(int32_t rip);
void TLClearRipList();
bool TLResizeRipList();
void TLInitRip(int32_t rip);
void TLInitRipCut(RipCut* cut);
bool TLResizeRipCuts(int32_t rip);

// Reads a rip-list image from an open stream into the list, without the lock, the summaries and
// the removal of vanished rips. For the loader and the fuzz target.
enum class RipListParse { kRead, kNotSaved, kNoMemory };
RipListParse TLParseRipList(FILE* file);

// For tests: empties the list and forgets the remembered path.
void TLResetRipListForTests();

// Takes the rip list's two locks (song_globals.h), the outer lock first, and releases them. Lock
// order everywhere: outer lock, rip-list lock, track lock.
void TLLockRipList();
void TLUnlockRipList();

// The rip the loaded project came from (`g_CurrentProjectRipId`, 0 none; current_rips.cpp). Each
// takes the rip-list lock; none may be called holding the track lock.
// When the current project rip is in the list, its project path becomes `path` and its name the
// path's leaf without extension, and the rip list is saved (a saved project); false (nothing
// changed) when there is no current project rip in the list.
bool StoreCurrentProjectPath(const TCHAR* path);
// The first rip whose project path is `path` (compared without case) becomes the current project
// rip; none found leaves it as it was.
void FindProjectRipByPath(const TCHAR* path);
// Adds or finds the rip of a just-opened file (`TLAddRip`), makes it the current project rip and
// updates its read state.
void SetCurrentProjectRip(const TCHAR* path);
// A finished current project rip becomes read (101) when the song holds note tracks, unread
// (100) when it holds none or only one track that is not a note track (kTLTrackFlagSequence).
void UpdateCurrentRipReadState();
// The song was cleared: forgets the current project rip and removes the finished rips that keep
// neither a project nor a score path (queued, ripping and lost rips stay), except the current
// score rip. The current track is left as the clear set it.
void PruneRipList();

// The rip the loaded score came from (`g_CurrentScoreRipId`, 0 none), kept as the project's is:
// each takes the rip-list lock; none may be called holding the track lock.
// Finds the rip whose score path is `path` (compared without case), or adds one for the score
// file (`TLAddRip`), and makes it the current score rip (a score just read or written).
void SetCurrentScoreRip(const TCHAR* path);
// The first rip whose score path is `path` (compared without case) becomes the current score rip;
// none found leaves it as it was.
void FindScoreRipByPath(const TCHAR* path);
// When the current score rip is in the list, its score path becomes `path` (its name stays) and
// the rip list is saved; false (nothing changed) otherwise.
bool StoreCurrentScorePath(const TCHAR* path);
// A score was created from the song: the current project rip, when it is in the list, becomes the
// current score rip too.
void ScoreRipFollowsProjectRip();
// The score was discarded: forgets the current score rip and removes the finished rips that keep
// neither a project nor a score path, except the current project rip.
void DetachCurrentScoreRip();
// Whether rip `rip` (an index of the list) is the current project (score) rip.
bool IsCurrentProjectRow(int32_t rip);
bool IsCurrentScoreRow(int32_t rip);
// Removes the lost rips (`kTLRipLost`) whose source path is `source` (compared without case):
// their file is being queued again. Takes the rip list's locks.
void TLDropLostRipsOf(const TCHAR* source);
// Sets the state of rip `rip` to `state` (100 unread, 101 read) when it is finished (100 or
// 101); other states are left alone.
void TLSetFinishedRipState(int32_t rip, uint8_t state);
// The project (score) file of rip `rip` is gone: its path is emptied and the rip list saved.
// Under the rip-list lock.
void ForgetRipProjectPath(int32_t rip);
void ForgetRipScorePath(int32_t rip);
// Marks rip `rip` selected in the view-pages list, or not; an index outside the list does
// nothing. Under the rip-list lock.
void SetRipSelected(int32_t rip, bool selected);
// The rip with id `id` (not looked up) becomes the current project (score) rip: a file of the
// view-pages list was opened. Each takes the rip list's locks.
void SetCurrentProjectRipId(int32_t id);
void SetCurrentScoreRipId(int32_t id);

// The view-pages list's services: rip ids and the order of the list.
// A non-zero id that no rip in the list has: one above the highest id in the list.
int32_t NewRipId();
// Orders the rip list for the view-pages list, under the rip-list lock: queued and ripping rips
// (state 255 or 0..99) first in their order, then the others by display name in natural order
// (`RipNameSortsAfter`; equal names keep their order). `order` is ignored. The current rip index
// follows its rip. Returns the new index of the rip that was at `rip` (-1 stays -1); asks the
// main task to redraw the view-pages list.
int32_t SortRipList(int32_t order, int32_t rip);
// The natural order of two rip names: every run of fewer than four decimal digits is padded with
// leading zeros to four, then the texts are compared without case by the collation of
// `Str_ICompare` ("Track 9" before "Track 10"). True when `first` sorts after `second`.
bool RipNameSortsAfter(const TCHAR* first, const TCHAR* second);
