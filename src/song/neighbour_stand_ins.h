// TEMPORARY stand-ins for the services of neighbouring subsystems that the track table and the
// note operations call (audio, analysis engine, shell, waveform view, track editing, rhythm
// transcription, input, and two song topics not yet written). Each is a small function or record
// under the name the owning subsystem uses, defined weak in neighbour_stand_ins.cpp: as soon as
// the owning subsystem's library defines the same symbol, the linker takes that definition and
// this one drops out. When the owners have landed, delete this header and its .cpp and include
// the owners' headers instead.
//
// The stand-ins do the least that keeps the song consistent: hooks that only redraw or report
// do nothing; the small rules the song depends on (the level filter, frame conversion, finding
// a note in a selection, growing a selection) follow the owners' rules.
#pragma once

#include <cstdint>

#include "platform/tchar.h"
#include "song/track_types.h"

// Services that already have their owners; callers of the stand-ins get them from here.
#include "audio/input_session.h"
#include "rhythm/key_estimation.h"
#include "rhythm/note_helpers.h"
#include "rhythm/score_builder.h"
#include "song/note_effects.h"

// ---- Track editing: note selections and waveview state ------------------------------------

// A note selection: note indexes of one track and a time span. The list of selections starts
// at `g_NoteSelectionList` (the current selection, id 0).
struct NoteSelection {
  uint32_t* noteIndices;  // owned (malloc)
  uint32_t count;
  uint32_t capacity;
  float spanStart;  // seconds, -1 = none
  float spanEnd;    // seconds, -1 = none
  int16_t track;
  uint32_t trackFixed;  // non-zero: the selection refers to `track`, else the current track
  uint8_t kept;
  int32_t id;  // 0 = the current selection
  NoteSelection* next;
};

extern NoteSelection* g_NoteSelectionList;         // head: the current selection
extern NoteSelection* g_WaveviewWorkingSelection;  // the separate working selection, or null
extern int32_t g_WaveviewPointerNote;              // note under the pointer, -1 = none
extern int32_t g_WaveviewSecondNote;               // second remembered note, -1 = none
extern uint8_t g_WaveviewTimeRangeMode;            // selection = time span over marked tracks
extern int32_t g_WaveviewDragInProgress;           // 0 = no drag

// Creates the current selection (capacity 1024, id 0) when it does not exist.
void InitNoteSelections();
// The selection's track: its own when trackFixed is set, else the current track.
int32_t GetNoteSelectionTrack(const NoteSelection* selection);
// Whether `note` is in the selection (backwards scan without a cursor; forward from the cursor,
// advancing it past entries of earlier notes, with one).
bool FindNoteInSelection(const NoteSelection* selection, uint32_t note, int32_t track, uint32_t* cursor);
// Reallocates the index array to `newCapacity`; false below the present capacity or out of
// memory.
bool GrowNoteSelection(NoteSelection* selection, uint32_t newCapacity);
// True when the note's instrument entry in the current track is muted or hidden (flags 0x1E).
bool IsNoteInstrumentMuted(const TLNote* note, int32_t track);
// The ratio of the note's length to its analysed length (1.0 within 0.0001 or when unknown).
float GetNoteTimeStretch(const TLNote* note, int32_t track);
// Clears the track's frame count and partial window and deletes its working files unless kept;
// with `resetFormat` sets the default wave format (PCM 48000 Hz mono 16-bit).
void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles);
// 1 hides the waveview's time selection; 0 widens it over the selected notes and shows it.
void SetTimeSelectionFromNotes(int32_t flag);

// Frees every selection but the current one, empties it, and puts the waveview state above
// back to its start (no pointer note, no second note, no time-range mode, no drag).
void TLResetStandInsForTests();

// ---- Rhythm transcription -------------------------------------------------------------------

// Links the notes of chords from `first` on; non-zero when it changed anything.
int32_t GroupChordNotes(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t chordFlag);
// Moves note ends back to the next note's start where they overlap slightly.
void TrimLegatoOverlaps(int32_t track);
// Re-transcribes the rhythm of the current track around the span.
void RecalcRhythmForSpan(uint32_t mask, float startSeconds, float endSeconds);

// ---- Audio, analysis engine, shell, waveform view, folders ----------------------------------

// True while notes are played and the playback note index holds them.
bool TLPlaybackNoteIndexExists();
// `UpdatePlaybackForNoteSwap` on the playback note index: note `note` and the next swapped.
void TLReportNoteSwapToPlayback(uint32_t note);
// Mean fundamental (Hz) of the analysis over [first, last] (-1: whole).
float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t mode, int32_t firstFrame, int32_t lastFrame,
                             int32_t flag);
// Level of the analysis over [first, last] (-1: whole) for the harmonic mask (null: all).
float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                         const uint8_t* harmonicMask);
// Shows or hides the wave window's score preview pane.
void ShowScorePreviewPane();
// Refreshes the waveview's extent from the current track's length.
void UpdateWaveviewExtent();

// ---- Song topics not yet written: pitch edits, instrument marks -----------------------------

// Sets every component amplitude of a harmonic at an analysis frame.
void TLSetHarmonicLevel(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, int32_t component,
                        float level);
// Clears the highlight bit (0x04 of the note flags byte) of every note of the track.
void TLClearNoteMarks(int32_t track);
