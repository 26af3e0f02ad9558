// The song subsystem's process-wide records, declared together, each in the section of the file that
// defines it (its type and the calls over it stay in that file's topic header), and the song's
// resets. The track table with its count, the current track, the track marks and the track lock
// lead: every subsystem reads them directly; whoever may run beside another thread holds
// `g_TLTrackLock` (recursive, always taken with an unbounded wait).
//
// Owner of the track records: the track store (track_table.cpp, note_list.cpp, note_operations.cpp).
// Other subsystems change tracks through the track store's operations; the analysis and rhythm
// passes write the notes of the track they were handed (through `CurrentTrack()`).
// The record types are forward-declared here; the array limits that the declarations need are
// defined here too. This header includes no topic header of the song, so that any of them may
// include it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"
#include "song/instrument_slot.h"
#include "song/track_types.h"
#include "song/undo_records.h"

struct TLInputSession;        // audio_records.h
struct TLSongWaveState;       // audio_records.h
struct InputMeterHistory;     // audio_records.h
struct TLInstrumentModel;     // instrument_models.h
struct TLTimbreGroup;         // instrument_models.h
struct TLTimbreDescription;   // instrument_models.h
struct NoteSelection;         // note_selections.h
struct OpenQueueRecord;       // open_queue_record.h
struct TLProjectDiagnostics;  // project_file.h
struct TLRip;                 // rip_list.h
struct ZurivaEntry;           // rip_queue_file.h
struct TLTimeBaseServices;    // time_base.h
struct TLSongDiagnostics;     // track_table.h
struct TLPreferenceSettings;  // app_settings.h

// ---- The track store (song_globals.cpp)

// The song's tracks; slots at and above `g_TLTrackCount` are free.
extern TLTrack g_TLTracks[kTLTrackCapacity];
// Tracks in use (0 .. TLMaxTracks()).
extern uint32_t g_TLTrackCount;
// The current track; negative when there is none. A track argument of -1 means this track.
extern int32_t g_TLCurrentTrack;
// The settings the track table reads from memory (read at start-up by the settings readers):
// "TL Default Instrument" (default "Piano", 128 units with the terminator), copied into each new
// track's instrument name; "TL Metronome state" (default 1; 0, 1 or 2), which gives a new
// track's grid flags; "TL Metronome tempo" (default 120; values below 30 read as 120), the song
// tempo of a song without bar lines.
extern TCHAR g_TLDefaultInstrument[kTLNameUnits];
extern uint8_t g_TLMetronomeState;
extern int32_t g_TLMetronomeTempo;
// The song's tempo in beats per minute (default 120), stored in projects.
extern int32_t g_TLSongTempo;
// One byte per track: non-zero when the track is marked in the track list; moves with its record.
extern uint8_t g_TLTrackMarks[kTLTrackCapacity];
// When non-zero every note-list operation uses list 0 whatever list it is asked for.
extern uint8_t g_TLMergedNoteLists;
// The track lock (recursive). Take it with `Mutex_Lock(&g_TLTrackLock, kWaitForever)`.
extern MutexHandle g_TLTrackLock;

// The ten edit copies kept by the last pitch or level edit (freed by `TLFreeEditNoteCopies`).
inline constexpr int kTLEditNoteCopies = 10;
extern TLNoteAnalysis* g_TLEditNoteCopies[kTLEditNoteCopies];

// Frees every note, notation array, analysis, group and edit copy of the song and puts all the
// records above back to their start-up state (no tracks, no current track, no marks, lists not
// merged, default instrument "Piano", tempo 120), with the last assigned instrument, the kept timbre
// colour range (unset, tracking on), the fingerprinting job limit (none) and the diagnostics. Working files
// are left alone. For tests and program start.
void TLResetSongForTests();

// Track-wide editing settings. The song's level threshold (0..200; 200 lets every note through; start value
// 100), saved in projects; `NotePassesLevelFilter` reads it for a threshold of -1.
extern float g_TLNoteLevelThreshold;
extern uint8_t g_TLAutoRhythmUpdate;    // on at start
extern uint8_t g_TLKeySetForAllTracks;  // set by SetKeySignatureAllTracks
// Non-zero once the song's metre was chosen (a dialog, an undo, a project or a MIDI file set it
// through `TLSetTrackTimeSignature` or `TLSetTimeSignatureAllTracks`); 0 at start and while the
// current track holds the metre remembered from the last session or the 4/4 a new track takes
// (`TLSetDefaultTrackTimeSignature`). The rhythm detection may then read a compound metre from
// the notes.
extern uint8_t g_TLMetreChosen;

// ---- Settings (app_settings.cpp, app_settings.h)

// Non-zero while MIDI drives the input (start 0): the engine's copy of the shell's MIDI-driver
// active flag (`MidiDriverActiveFlag`, shell/input_modes.h), set and cleared with it.
extern uint8_t g_TLMidiDriverMode;
// Non-zero while a plug-in host feeds the input; nothing sets it in this program (start 0).
extern uint8_t PluginModeFlag;
// The mode-changed mark: set when the input mode changes; the next wave recording clears the
// whole song first and then clears the mark (start 0).
extern uint8_t g_TLClearSongPending;
// Non-zero when every track takes the same instrument (start 1); an open into an empty song
// clears it.
extern uint8_t g_TLSameInstrumentAllTracks;
// The save panel's track choice: 0 the current track, 1 the selected tracks, 2 all tracks.
extern int32_t g_TLSaveTrackChoice;
// The preferences window's settings (drag mode, quick requests, autosave period, meter window).
extern TLPreferenceSettings g_TLPreferences;

// ---- Audio records (audio_records.cpp, audio_records.h)

// Analysis channels the block buffers have room for (the worker's build reads up to three).
inline constexpr int kTLMaxAnalysisChannels = 3;
extern TLInputSession g_TLInputSession;
// The one stop signal of recording, opening, the open task and the analysis workers.
extern std::atomic<uint8_t> g_TLStopRequest;
// 1 while a file is being opened (from the start of the open task until its end).
extern std::atomic<uint8_t> TLOpeningFile;
// 0 idle, 1 reading and analysing, 8 instrument fingerprints, 10 finishing; and its progress.
extern std::atomic<uint32_t> TLOpenStage;
extern std::atomic<uint8_t> TLOpenStageProgress;
// Per-channel block buffers of the current block (16-bit signed or 8-bit unsigned samples), each
// `g_TLChannelBlockBytes[i]` long; the analysis reads them when a block is posted.
extern void* g_TLChannelBlockBuffers[kTLMaxAnalysisChannels];
extern uint32_t g_TLChannelBlockBytes[kTLMaxAnalysisChannels];
// Non-zero while a wave recording, a wave file opening or a MIDI recording runs.
extern uint8_t g_TLRecording;
extern uint8_t g_TLOpeningWave;
extern uint8_t g_TLRecordingMidi;
// The song's recording wave state, stored in the project trailer as it is.
extern TLSongWaveState g_TLSongWaveState;
// The playback format: one channel, 16 bits, format tag 1 and the played track's sample rate
// (44,100 Hz at start-up), set by playback control before every play (`TLSetPlaybackFormat`);
// the synthesiser and the analysis' effect copies read its rate (`TLGetPlaybackSampleRate`).
extern TLWaveFormat g_TLPlaybackFormat;
// The input level meter's history (written by the capture task, drawn by the meter window).
extern InputMeterHistory g_TLInputMeter;
// The name of the input device of the last take (empty: the default device), for the meter's title.
extern char16_t g_TLInputSourceName[256];

// ---- The document record (document_record.cpp, document_record.h)

inline constexpr int kTLDocumentNameCount = 11;
inline constexpr int kTLRecentFiles = 5;
inline constexpr int kTLRecentFileUnits = 2048;
extern TCHAR g_TLProjectPath[kFolderPathUnits];
extern TCHAR g_TLProjectName[kFolderPathUnits];
// The eleven further default document names (the project name without extension).
extern TCHAR g_TLDocumentNames[kTLDocumentNameCount][kFolderPathUnits];
// Newest first; a path already listed moves to the top instead of being listed twice.
extern TCHAR g_TLRecentFiles[kTLRecentFiles][kTLRecentFileUnits];
extern uint8_t g_TLProjectSaved;  // the project's saved-state flag: 1 saved, 0 unsaved changes
extern uint8_t AutoSaveFlag;      // nonzero: the project is saved after each open

// ---- Dynamics words (dynamics_words.cpp, dynamics_words.h)

inline constexpr int kDynamicsElementCount = 19;
// Each entry points at a program-constant string; the table owns nothing. Null until filled.
extern const TCHAR* DynamicsElementNames[kDynamicsElementCount];

// ---- Instrument fingerprinting (fingerprinting.cpp, fingerprinting.h)

// Test seam: when above 0, the number of fingerprinting jobs is at most this (else the rule of
// `TLFingerprintJobCount`).
extern std::atomic<int32_t> g_TLFingerprintJobLimit;

// ---- Instrument assignment (instrument_assignment.cpp, instrument_assignment.h)

// While set (at start), each timbre colour widens the kept range of cepstral values.
extern bool g_TLTimbreRangeTracking;
extern float g_TLTimbreRangeLow;   // -100000 = unset
extern float g_TLTimbreRangeHigh;  // -100000 = unset
// The last instrument assigned (65535 = none yet) and the notes that got an instrument while the
// song had a single track.
extern uint16_t g_TLLastAssignedInstrument;
extern int32_t g_TLInstrumentAssignments;

// ---- Instrument models (instrument_models.cpp, instrument_models.h)

inline constexpr int kTLInstrumentIds = 512;
inline constexpr int kTLMaxTimbreGroups = 2048;
inline constexpr int kTLMaxTimbreDescriptions = 16384;
// Models by id (null = none), and the timbre tables (pointers owned, counts in use).
extern TLInstrumentModel* g_TLInstrumentModels[kTLInstrumentIds];
extern TLTimbreGroup* g_TLTimbreGroups[kTLMaxTimbreGroups];
extern int32_t g_TLTimbreGroupCount;
extern TLTimbreDescription* g_TLTimbreDescriptions[kTLMaxTimbreDescriptions];
extern int32_t g_TLTimbreDescriptionCount;

// ---- Instrument store (instrument_store.cpp, instrument_store.h; the slot in instrument_slot.h)

extern TLInstrument g_TLInstruments[kTLInstrumentIds];

// ---- Note analyses (note_analysis.cpp, note_analysis.h)

// g_TLNextAnalysisId: the id the next new analysis takes (1 at start; the project open may set it
// to 0, which TLTakeAnalysisId skips). g_TLPhaseArraysOn / g_TLFrequencyArraysOn: whether new and
// resized analyses get a phase and a frequency block (both on; readers treat absent blocks as 0).
extern std::atomic<int32_t> g_TLNextAnalysisId;
extern std::atomic<uint8_t> g_TLPhaseArraysOn;
extern std::atomic<uint8_t> g_TLFrequencyArraysOn;

// ---- Note groups (note_groups.cpp, note_groups.h)

// The suspend flag (process-wide): while set, groups that become empty are kept.
extern uint8_t g_TLGroupCleanupSuspended;

// ---- The open queue (open_queue_record.cpp, open_queue_record.h)

extern OpenQueueRecord OpenQueue;
// Set by a request that queued more than one file; cleared by the ripping front end when at
// most one file is left.
extern uint8_t MultipleFilesQueuedFlag;

// ---- Project files (project_writer.cpp, project_file.h)

extern TLProjectDiagnostics g_TLProjectDiagnostics;

// ---- The rip list (rip_list.cpp, rip_list.h)

// The list, exactly `g_TLRipCount` long, and the current rip (-1 none). Guarded by the rip-list
// lock.
extern TLRip* g_TLRips;
extern int32_t g_TLRipCount;
extern int32_t g_TLCurrentRip;
// The rip list's two locks: the outer lock, then the rip-list lock. Lock order everywhere:
// outer lock, rip-list lock, track lock.
extern MutexHandle g_TLRipListOuterLock;
extern MutexHandle g_TLRipListLock;
// The rips (ids, 0 none) that the loaded project and the loaded score came from (current_rips.cpp).
extern int32_t g_CurrentProjectRipId;
extern int32_t g_CurrentScoreRipId;

// ---- Rip options (rip_options.cpp, rip_options.h)

// The chosen row of the max-notes preset table (0 to 6); setting "FD Zuriva Max Notes Choice".
extern uint8_t RipMaxNotesChoice;
// Non-zero when rips are mixed down to mono first; setting "FD Zuriva Downmix to Mono".
extern uint8_t RipDownmixToMono;

// ---- The ripping queue file (rip_queue_file.cpp, rip_queue_file.h)

// The entries of the queue, exactly `g_ZurivaEntryCount` long (null at 0). Only read or changed
// between a successful TLReadZurivaFiles and the matching write or close.
extern ZurivaEntry* g_ZurivaEntries;
extern int32_t g_ZurivaEntryCount;
// For tests: called after the entries are written and before the commit mark (null: nothing).
extern void (*g_TLZurivaBeforeCommitForTests)();
// How many times a read found the queue damaged and wrote back what it could read; the
// application's rip poll reports each and takes the count back to 0. Any thread.
extern std::atomic<int32_t> g_TLZurivaDamageCount;

// ---- Ripping jobs (ripping_jobs.cpp, ripping_jobs.h)

// Set by queueing and resuming: several workers run side by side, each in one thread.
extern bool g_TLParallelRipping;
// Whether analysis threads are sized to leave cores free ("FD Zuriva Reduce Threads").
extern bool g_TLReduceThreads;

// ---- The time base (time_base.cpp, time_base.h)

// Process-wide analysis parameters (hold the values of the track initialised last).
extern float g_TLAnalysisWindowTime;        // seconds; 1/64 once set, 0 at start
extern float g_TLLowestAnalysisFrequency;   // Hz, 20.6
extern float TLUpperAnalysisFrequency;      // Hz: min(rate / 2, 24000); 22050 without a track
extern int32_t g_TLShownFrequencyRange[2];  // Hz, the waveform view's scale: 20 and 4434
extern float g_TLNoteFrequencyRange[2];     // Hz, limits of pitch edits: 21 and 4186
extern float g_TLNotePitchRange[2];         // MIDI pitch of those limits (about 16.33 and 108.0)
extern int32_t g_TLFramesPerBlock;          // frames of one analysis block (a power of two)
extern int32_t g_TLExtraFrames;             // frames read beyond a block; equal to frames per block
extern int32_t g_TLBlockExponent;           // log2(frames per block) + 1
extern int32_t g_TLAnalysisClearedWord;     // cleared by every initialisation
// Level tables (built once by TLBuildLevelTables before any task starts; read-only after).
inline constexpr int kTLLevelDbEntries = 32768;
inline constexpr int kTLDbGainEntries = 23041;
inline constexpr int kTLLoudnessRows = 91;        // level 90 - row dB above the -90 dB floor
inline constexpr int kTLLoudnessColumns = 15000;  // frequency in Hz; columns below 20 are 0
// Entry i = 20 log10(i / 32768) dB; entry 0 = -90.
extern float g_TLLevelDbTable[kTLLevelDbEntries];
// Entry d = 32767 x 10^(-d / 128 / 20) for d = 0..11520; the rest 0.
extern float g_TLDbGainTable[kTLDbGainEntries];
// Row r, column f: loudness weighting factor of a level of 90 - r dB at f Hz (1 at 1000 Hz).
extern float g_TLLoudnessTable[kTLLoudnessRows][kTLLoudnessColumns];
// The services of the neighbouring subsystems that the time base reads (installed at start-up).
extern TLTimeBaseServices g_TLTimeBaseServices;

// ---- The track store's diagnostics (track_table.cpp, track_table.h)

extern TLSongDiagnostics g_TLSongDiagnostics;

// ---- Note selections (song_globals.cpp; note_selections.h)

extern NoteSelection* g_NoteSelectionList;         // head: the current selection
extern NoteSelection* g_WaveviewWorkingSelection;  // the separate working selection, or null
extern int32_t g_NextNoteSelectionId;              // new selections take their ids from here up

// ---- The waveform view's shared records (waveview_records.cpp, waveview_records.h)

extern int32_t g_WaveviewPointerNote;      // note under the pointer, -1 = none
extern int32_t g_WaveviewSecondNote;       // second remembered note, -1 = none
extern uint8_t TimeRangeMode;              // selection = time span over marked tracks
extern uint8_t g_TimeSelectionShown;       // `timeSelectionShown`: the selection's span is shown
extern int32_t g_WaveviewDragInProgress;   // pointer mode: 0 idle, 9 row drag, 10 level-slider drag
extern float g_WaveviewZoom;               // horizontal zoom: pixels per second = zoom x 32 (4 = 100 %)
extern float g_WaveviewTimeScroll;         // time-axis pixel shown at the window's left edge
extern int32_t g_WaveviewFreqScroll;       // vertical scroll of the performance pane, pixels
extern int32_t g_WaveviewFreqScrollRange;  // largest performance scroll
extern int32_t g_WaveviewPlaybackMode;     // `PlaybackMode` (1)
extern int32_t g_WaveviewScaleMode;        // `ScaleMode`: 16 staff positions, 32 log frequency
extern int32_t g_WaveviewNoteMode;         // `NoteMode`: 4 notes, 8 pitch bend
extern uint8_t LevelFilterShown;           // the level-filter slider is shown (`CheckNoteLevelsPresent`)

// ---- The track undo store (undo_store.cpp, undo_store.h); main thread only

extern TLUndoRing g_TLUndoRing;

// The song's one reset for tests (song_reset.cpp): `TLResetSongForTests`, the instrument models
// and store freed (none until start-up builds them), and the resets of the time base, note analysis and group
// globals, project file diagnostics, document record, ripping queue files, rip list, ripping jobs, the
// settings and rip options, the track-editing stand-ins, the waveform view's shared records and the
// song's stand-ins. Main thread, no rip running.
void ResetSongGlobals();
