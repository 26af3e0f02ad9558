// TEMPORARY stand-ins for the services of neighbouring subsystems that the project writer and
// reader call: the shell (project identity, recent files, busy and progress hooks, song
// clearing), the waveform view (zoom, scrolls, modes, windows), track editing (note mode, track
// selection, key-set flag, level threshold, rhythm update), audio (busy flags, song wave state,
// playback), the pitch analysis engine (stored stereo, silent harmonics, partial frequencies),
// instruments (the instrument store) and the rip list (its locks, the current project rip and
// the state of finished rips).
//
// Every definition in project_stand_ins.cpp is weak: as soon as the owning subsystem defines the
// same symbol, the linker takes that one. Hooks that only redraw do nothing; the state the
// project file stores and restores is kept in the globals below so that save and open round-trip.
// When the owners have landed, delete this header and its .cpp and include theirs.
#pragma once

#include <cstdint>

#include "platform/folders.h"
#include "platform/rgb_colour.h"
#include "platform/tasks.h"
#include "platform/tchar.h"
#include "song/track_types.h"

// Services that already have their owners.
#include "analysis/spectra.h"
#include "audio/input_session.h"

// ---- Audio --------------------------------------------------------------------------------

// Non-zero while a wave recording, a wave file opening or a MIDI recording runs.
extern uint8_t g_TLRecording;
extern uint8_t g_TLOpeningWave;
extern uint8_t g_TLRecordingMidi;

// The song's recording wave state, stored in the project trailer as it is.
struct TLSongWaveState {
  TLWaveFormat* format;  // malloc'd 20-byte record, null when none
  int32_t counters[6];
  int32_t words[3];  // cleared by the project open
  float value;
  int32_t values[4];
};
extern TLSongWaveState g_TLSongWaveState;

// True while the wave playback runs or keeps a pause position.
bool TLIsWavePlaying(int32_t modeRequest, int32_t* mode, int32_t* selection);
int32_t TLNotifyWaveChanged();

// ---- Shell --------------------------------------------------------------------------------

inline constexpr int kTLDocumentNameCount = 11;
extern TCHAR g_TLProjectPath[kFolderPathUnits];
extern TCHAR g_TLProjectName[kFolderPathUnits];
// The eleven further default document names (the project name without extension).
extern TCHAR g_TLDocumentNames[kTLDocumentNameCount][kFolderPathUnits];
inline constexpr int kTLRecentFiles = 5;
inline constexpr int kTLRecentFileUnits = 2048;
extern TCHAR g_TLRecentFiles[kTLRecentFiles][kTLRecentFileUnits];

void Busy_Begin();
void Busy_End();
int32_t Progress_Begin(const TCHAR* title);
void Progress_Set(int32_t percent);
void Progress_End();
void AddRecentFile(const TCHAR* path);
// Clears every track; 1 (the user never cancels here).
int32_t StartNewSong(int32_t unused, uint8_t keepScore);
void ClearSong(uint8_t keepScore, uint8_t all, int32_t unused, int32_t track);

// ---- Track editing and the waveform view -------------------------------------------------

extern float g_WaveviewZoom;        // default 4.0
extern float g_WaveviewTimeScroll;  // seconds
extern int32_t g_WaveviewFreqScroll;
extern int32_t g_WaveviewFreqScrollRange;
extern int32_t g_WaveviewPlaybackMode;
extern int32_t g_WaveviewScaleMode;
extern int32_t g_WaveviewNoteMode;      // 4 notes, 8 pitch bend
extern float g_TLNoteLevelThreshold;    // out of 200, start value 100
extern uint8_t g_TLAutoRhythmUpdate;    // on at start
extern uint8_t g_TLKeySetForAllTracks;  // set by SetKeySignatureAllTracks
extern int32_t g_TLSongTempo;           // beats per minute, default 120
extern uint8_t g_TLProjectSaved;        // the project's saved-state flag

void SetProjectModified(uint8_t state, int32_t track);
void SetNoteMode(int32_t mode, int32_t unused);
void SelectCurrentTrack(int32_t track, int32_t unused);
int32_t CheckNoteLevelsPresent();
void TLSetTrackInstrument(const TCHAR* name, int32_t a, int32_t b);
void OpenWaveviewWindows();
void ScrollFrequencyToNoteAt(int32_t position, int32_t unused);

// ---- Pitch analysis engine ----------------------------------------------------------------

void TLApplyStoredStereo(int32_t track);
void TLTrimSilentHarmonics(int32_t track);
void TLResetTrackInstrumentLevels(int32_t track);

// ---- Instruments --------------------------------------------------------------------------

// The id of the instrument of that name, added to the store when new; 0xFFFF when the store is
// full.
uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor colour, int32_t size, uint32_t optionBits);
RGBColor TLDefaultInstrumentColour(int32_t position);
int32_t TLDefaultInstrumentSize(uint16_t id);
// True when the instrument store has an entry for the id.
bool TLInstrumentHasStoreEntry(uint16_t id);
// The name of the built-in instrument at a position of the built-in table, or null.
const TCHAR* TLBuiltInInstrumentName(int32_t position);
// The display name of an entry of a track's instrument list.
const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry);

// ---- Rip list -----------------------------------------------------------------------------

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

// ---- Tests --------------------------------------------------------------------------------

// What the stand-ins saw, for tests: the rip states set (64 rips), the recent-file count.
inline constexpr int kTLStandInRips = 64;
extern uint8_t g_TLStandInRipStates[kTLStandInRips];

// Puts every global above back to its start (frees the wave-format record).
void TLResetProjectStandInsForTests();
