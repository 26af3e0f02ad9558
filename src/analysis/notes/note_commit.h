// Notes from committed partials: the commit tables that the analysis workers fill, block after
// block and in block order, with the notes sounding in every frame (per frame up to 24 entries of
// 48 harmonics); the chains of linked entries turned into TLNoteAnalysis objects and TLNote
// records of the current track; the join of a new note to the note it continues; the join of
// notes across the seams between concurrently analysed sections; and the live refresh test.
//
// The tables and the note building are guarded by the commit lock (TLAnalysisCommitLock); the current
// track's note list is changed under the track lock inside it.
#pragma once

#include <cstdint>

#include "analysis/partials/partial_tracks.h"

inline constexpr int kTLCommitEntries = 24;
inline constexpr int kTLCommitHarmonics = 48;

// Entry flags.
inline constexpr uint16_t kTLEntryTaken = 0x0001;
inline constexpr uint16_t kTLEntryEnds = 0x0400;
inline constexpr uint16_t kTLEntryPercussive = 0x8000;

struct TLCommitHarmonic {
  TLCommitComponent components[kTLComponentSlots];
  uint8_t componentCount = 0;
  uint8_t number = 0;
};

struct TLCommitEntry {
  float fundamental = 0.0f;
  uint16_t flags = 0;
  TLCommitHarmonic harmonics[kTLCommitHarmonics];
  float inharmonicity = 0.0f;
  int16_t pan = 0;
  uint8_t harmonicCount = 0;
  uint8_t kind = 1;
  int32_t linkId = -1;
};

struct TLCommitFrame {
  TLCommitEntry entries[kTLCommitEntries];
  uint8_t entryCount = 0;
};

// The table frames (allocated by TLAllocPartialTables); null when none.
TLCommitFrame* TLCommitTable();
int32_t TLCommitTableCapacity();
// The current track's table range [first, end).
int32_t TLTableFirst();
int32_t TLTableEnd();
void TLSetTableRange(int32_t first, int32_t end);

// The block number of the next block of the sequential road: 0 on the first call after each
// TLAllocPartialTables, then one more on every call (TLPostNextBlock posts under it).
int32_t TLNextSequentialBlock();
void TLClearEntryFlag(uint16_t mask, int32_t firstFrame, int32_t endFrame);
// The next chain of linked entries from *resumeFrame on: returns its first table frame, or -1.
int32_t TLCollectEntryChain(TLCommitEntry** entries, int32_t* count, int32_t capacity, int32_t* resumeFrame);
int32_t TLLongestFilledRun(TLCommitEntry* const* entries, int32_t count);
// Turns every chain of the current tables into a note of the current track; join: a chain
// starting at the first table frame may continue the note its link id names. True.
bool TLBuildNotesFromEntries(bool join);
// Joins or trims the current track's notes crossing track frame `seam`; *noteIndex: in, the
// note to start from; out, the lowest note changed.
void TLJoinNotesAtSeam(int32_t seam, int32_t* noteIndex);

// Puts the note level maxima back to zero (tests).
void TLResetNoteLevelMaximaForTests();
