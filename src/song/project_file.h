// The project file (".qtl"): the whole song in one file, and the note analysis record that the
// project file and the track undo store use for every analysis they keep.
//
// Four users: save and open of user projects ("QTLProject"), the autosave backup
// "BackupScore.qtl" ("Backup", 13 clock bytes after the version), the track undo store (a
// "Backup" snapshot whose parts carry analysis identifiers instead of records) and the ripping
// worker, which writes each finished rip as a project. The writer writes version 75 with the
// record flags 740; the reader accepts versions 40 to 75.
//
// Locks. One order everywhere: the rip-list locks (`TLLockRipList`: the outer lock, then the
// rip-list lock), then the track lock `g_TLTrackLock`. `TLSaveProject` and `TLOpenProject` take
// the rip-list locks before the track lock and release them after it, so that the rip-list
// updates they make while the song is locked (renaming or adding the current project rip) never
// take a rip-list lock under the track lock. Snapshots take neither (the undo store holds them);
// rip mode takes the rip-list lock (never the outer lock: its callers may hold the rip-list lock
// alone) and the track lock inside it.
//
// A save leaves out the notes without parts (and, unless a snapshot, those whose first part's
// analysis has no harmonic); the chord links and group members it writes are the indexes the
// remaining notes have in the file, so they still name the same notes when it is read back.
//
// Writing is safe: the file is written to a temporary beside it, every write and the close are checked,
// and only a complete file is renamed over the target; after any failure the old file is kept,
// the temporary file is removed, the failure is reported and the save returns false.
//
// Reading is checked: every count, size and index read from the file is tested against the bytes
// left and against the song's limits before it is used; a bad file fails the open with
// "ER_TLQTLOpenError" and leaves the song valid (the tracks read so far stay, each note either
// read completely or not there).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/text/tchar.h"
#include "song/note_analysis.h"
#include "song/track_types.h"

// ---- Note analysis records ----------------------------------------------------------------

inline constexpr int32_t kTLAnalysisRecordTag = 720;
// The record flags every writer of this system uses (frequencies and amplitudes raw, pan series
// run-length coded, no old block, no dropped pairs, no reserved harmonic byte).
inline constexpr uint32_t kTLRecordFlags = 740;
// Bits of the record flags word.
inline constexpr uint32_t kTLRecordStepFrequencies = 0x001;  // relative-step frequency series
inline constexpr uint32_t kTLRecordNoSecondSeries = 0x002;   // pre-edit series not stored
inline constexpr uint32_t kTLRecordNoFramePairs = 0x004;     // no dropped pairs per frame
inline constexpr uint32_t kTLRecordPeakAmplitudes = 0x008;   // peak-scaled amplitude series
inline constexpr uint32_t kTLRecordBytePhases = 0x010;       // old phase values are bytes
inline constexpr uint32_t kTLRecordNoOldBlock = 0x020;       // no old block after identifiers
inline constexpr uint32_t kTLRecordNoHarmonicByte = 0x040;   // no reserved byte per harmonic
inline constexpr uint32_t kTLRecordNoSideSk = 0x080;         // project: no "sk" side block
inline constexpr uint32_t kTLRecordPackedSideFiles = 0x100;  // project: packed side blocks
inline constexpr uint32_t kTLRecordRunLengthPan = 0x200;     // run-length pan series

// Oldest and newest project versions read; the writer's version.
inline constexpr int32_t kTLProjectOldestVersion = 40;
inline constexpr int32_t kTLProjectVersion = 75;

// Writes the record of `analysis` (null: the tag 0 alone) under `formatFlags` (bits 0x001,
// 0x002, 0x008 and 0x040 are honoured; the pan series is always run-length coded), with the
// analysis identifier when `withId`. True when every write reached the file library.
bool TLWriteNoteAnalysis(FILE* file, const TLNoteAnalysis* analysis, uint32_t formatFlags, bool withId);

// Reads one record of a file of `version` (40..75) under `formatFlags` into a zero-filled
// `analysis`. On the tag 0 the first frame becomes -1 and the read succeeds (the caller drops the
// object). False when the record is damaged (runs past the end of the file, a harmonic count
// above 48, a frame count below 0 or beyond what the file can hold, a harmonic's stored frame
// count above the note's) or the arrays cannot be allocated; the object then owns no arrays.
bool TLReadNoteAnalysis(FILE* file, TLNoteAnalysis* analysis, int32_t version, uint32_t formatFlags,
                        bool withId);

// A frequency series: raw floats, or the relative-step coding with flag 0x001.
bool TLWritePackedFloats(FILE* file, const float* values, int32_t count, uint32_t formatFlags);
// Reads `count` entries into `values` (in constant mode every entry goes to values[0], which is
// then the only entry the array needs). False when the data end first.
bool TLReadPackedFloats(FILE* file, float* values, int32_t count, uint32_t formatFlags, bool constantMode);
// Reads and drops `count` bytes; false when the file ends first.
bool TLSkipBytes(FILE* file, int32_t count);

// ---- Project files ----------------------------------------------------------------------------

// Saves the song. `quiet`: no busy, progress or error reports and no recent-file update;
// `backup`: the "Backup" magic and its 13 clock bytes; `snapshot`: the undo form (no temporary
// file, no locks, no working-file estimate, no reports; parts carry identifiers, not records);
// `trackSelector`: -1 (all tracks; the only value any caller passes). False when the save is
// refused (recording, wave opening or MIDI recording running) or fails (disk-space estimate,
// open, any write, the close or the rename; reported as "ER_TLQTLSaveError" unless quiet or
// snapshot); the target is then as it was.
bool TLSaveProject(const TCHAR* path, bool quiet, bool backup, bool snapshot, int32_t trackSelector);

// Opens a project as the song. `backupExpected`: only "Backup" files are accepted; `keepScore`:
// passed to the song clearing and as the keep-files flag of `TLAddTrack`; `snapshot`: an undo
// step (no locks, `ClearSong`, part slots receive analysis identifiers cast to pointers for the
// undo store to re-link; after a failed snapshot read they are cleared); `ripIndex`: -1 opens
// the song, an index reads only the headers and sets that finished rip's state (100 or 101).
// Returns the first loaded track's index, -1 on failure or refusal (also for a project without
// tracks), 0 in rip mode.
int32_t TLOpenProject(const TCHAR* path, bool backupExpected, bool keepScore, bool snapshot,
                      int32_t ripIndex);

// How an open of a project as the song went.
enum class TLProjectOpenStatus {
  kOpened,  // tracks were loaded
  kEmpty,   // the whole file was read and holds no tracks: no alert
  kFailed,  // not opened: `alertKey` names the alert shown, or is null when the open was refused
            // without one (recording, an audio open or MIDI recording under way)
};

struct TLProjectOpenOutcome {
  TLProjectOpenStatus status = TLProjectOpenStatus::kFailed;
  // kFailed: "ER_noopen_" (the file does not open; the path and the system's reason),
  // "ER_TLQTLOpenError" (damaged, or not a project), "ER_TLQTLVersionTooNew",
  // "ER_TLdiscsptoolow"; null otherwise.
  const char* alertKey = nullptr;
  // True when the project was read, with or without tracks.
  bool Read() const { return status != TLProjectOpenStatus::kFailed; }
};

// `TLOpenProject` of a user's project ("QTLProject" or "Backup" files) as the song, with its
// outcome; `keepScore` as there.
TLProjectOpenOutcome TLOpenProjectOutcome(const TCHAR* path, bool keepScore = false);

// The note record and the group list of the project file on an open stream (the project writer
// and reader use them; exposed for the undo store).
bool TLWriteProjectNote(FILE* file, const TLNote* note, bool snapshot, uint32_t formatFlags);
bool TLReadProjectNote(FILE* file, TLNote* note, int32_t version, bool snapshot, uint32_t formatFlags,
                       int32_t track);
bool TLWriteNoteGroups(FILE* file, const TLTrack* track);
bool TLReadNoteGroups(FILE* file, int32_t track);

// ---- Harmonic remapping -----------------------------------------------------------------------

// Re-spreads the harmonic amplitudes of every frame whose fundamental differs from its pre-edit
// fundamental over the new harmonic series (a window of width r = f0 / pre-edit f0 around each
// new harmonic's position on the old harmonic numbers). `gain` multiplies every amplitude taken
// (0 = 1). With `copyBack` each remapped frame's pre-edit fundamental becomes its fundamental.
void TLRemapHarmonicsForPitch(TLNoteAnalysis* analysis, bool copyBack, float gain);

// ---- Diagnostics ------------------------------------------------------------------------------

// The message keys the project files reported (through `Msg_Report`): how many, and the last.
struct TLProjectDiagnostics {
  uint32_t reportCount;
  char lastKey[48];
};

// Clears the diagnostics and the write-failure test seam (tests, program start).
void TLResetProjectFileGlobals();

// Test seam: project writes fail once `bytes` bytes have been written since this call
// (-1 = never).
void TLSetProjectWriteFailAfter(int64_t bytes);
