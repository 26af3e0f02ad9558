// The song's global records and their reset.
#include "song/song_globals.h"

#include <cstring>

// Holds the track table, its settings and the note-selection heads as plain data whose start
// values describe an empty song.
TLTrack g_TLTracks[kTLTrackCapacity];
uint32_t g_TLTrackCount = 0;
// ClearSong leaves 0 here even with every track removed, so an index of 0 or more doesn't prove a
// track exists; compare it with g_TLTrackCount.
int32_t g_TLCurrentTrack = -1;
uint8_t g_TLTrackMarks[kTLTrackCapacity];
uint8_t g_TLMergedNoteLists = 0;
MutexHandle g_TLTrackLock = nullptr;
TLNoteAnalysis* g_TLEditNoteCopies[kTLEditNoteCopies];
TCHAR g_TLDefaultInstrument[kTLNameUnits] = u"Piano";
uint8_t g_TLMetronomeState = 1;
int32_t g_TLMetronomeTempo = 120;
int32_t g_TLSongTempo = 120;
float g_TLNoteLevelThreshold = 100.0f;
uint8_t g_TLAutoRhythmUpdate = 1;
uint8_t g_TLKeySetForAllTracks = 0;
uint8_t g_TLMetreChosen = 0;
NoteSelection* g_NoteSelectionList = nullptr;
NoteSelection* g_WaveviewWorkingSelection = nullptr;
int32_t g_NextNoteSelectionId = 0;
