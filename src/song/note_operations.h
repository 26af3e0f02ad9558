// Operations on the notes of a track: reading and changing a note part through its analysis at a
// track frame, the current note selection, deleting notes and keeping every reference to note
// indexes in step, sorting a note list, and track-level measures (tempo, frame count, time text).
//
// Note indexes are the identity of notes everywhere: the waveview's pointer note and second note,
// every note selection of the track, the track's note groups and the notes' chord links. Every
// insertion, deletion, sort or swap of note records goes through `TLShiftNoteReferences`,
// `TLRemapNoteReferences` or `TLSwapNoteIndexes`, which keep all of them in step. All of them
// work on list 0 of a track (the list that editing, selections and groups index).
//
// Main thread only, inside an edit or commit that holds `g_TLTrackLock`; none takes it itself.
// A track argument of -1 means the current track; invalid tracks and note or part indexes are
// refused (false, 0, -1 or nothing) without changing anything.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/track_types.h"

struct NoteSelection;

// ---- Note parts ---------------------------------------------------------------------------------
// Unless stated otherwise these return 0 or do nothing when the part index is not below the
// note's part count or the part has no analysis. Track frames are frames of the current track;
// a part's analysis frame is the track frame minus the frame of the note's start.

// The part's analysis, and in `analysisFrame` (optional) the analysis frame of `trackFrame`.
TLNoteAnalysis* TLResolveNotePart(const TLNote* note, int32_t part, int32_t trackFrame,
                                  int32_t* analysisFrame);
// Fundamental in Hz at the track frame.
float TLGetNotePartFrequencyAt(const TLNote* note, int32_t part, int32_t trackFrame);
// Amplitude of one harmonic (all components) at the track frame.
float TLGetNotePartLevelAt(const TLNote* note, int32_t part, int32_t harmonic, int32_t trackFrame);
// Sum of the amplitudes of harmonics [firstHarmonic, endHarmonic) (0, 0 = all) of one component
// (`component`, -1 = all) at the track frame, also stored into `out` (optional).
float TLSumNotePartHarmonicsAt(const TLNote* note, int32_t part, int32_t trackFrame, int32_t firstHarmonic,
                               int32_t endHarmonic, int32_t component, float* out);
// Sets the fundamental at the track frame (with its harmonics when `scaleHarmonics`).
bool TLSetNotePartFrequencyAt(TLNote* note, int32_t part, int32_t trackFrame, uint8_t scaleHarmonics,
                              float frequencyHz);
// Sets every component amplitude of a harmonic at the track frame to `level`.
void TLSetNotePartHarmonicLevels(TLNote* note, int32_t part, int32_t harmonic, int32_t trackFrame,
                                 float level);
// Multiplies the fundamental at an analysis frame by `factor`, clamped to the note frequency
// range (21..4186 Hz), the harmonics alike. Factor 1: true, nothing changes; fundamental 0 or a
// frame outside the analysis: false.
bool TLScaleNoteFrequency(TLNoteAnalysis* analysis, int32_t analysisFrame, float factor);
// Mean fundamental (Hz) of part 0 over the analysis frames (-1, -1: whole note); the stored
// frequency of part 0 when it has no analysis; 0 without parts.
float TLGetNotePartFrequency(const TLNote* note, int32_t firstFrame, int32_t lastFrame, int32_t flag);
// Level of part 0 from its analysis over the frames; 255.0 when it has none.
float TLGetNoteLevel(const TLNote* note, int32_t firstFrame, int32_t lastFrame, const uint8_t* harmonicMask);
// Level of part 0 from its analysis over the frames (-1, -1: every frame); 0 when it has none.
float TLGetNotePartLevel(const TLNote* note, int32_t firstFrame, int32_t lastFrame);
// Measures part 0 over the whole note and stores frequency, pitch (A = 440 Hz) and level into
// part slot `part`; the level and frequency are also returned through the optional outputs.
void TLUpdateNotePartSummary(TLNote* note, int32_t part, float* outLevel, float* outFrequency);
// The part-0 pitch + 0.5 truncated, low 8 bits; 0 for a note without parts or a bad index.
uint8_t TLGetNoteMidiPitch(int32_t track, int32_t note);
// The track frames of a part: first = S + analysis first frame, end = S + analysis end frame
// (times the note's time stretch, to the nearest integer, with `stretch`), S = max(0, frame of
// the note's start). Both 0 without analysis.
void TLGetNotePartFrames(const TLNote* note, int32_t part, int32_t* first, int32_t* end, uint8_t stretch,
                         int32_t track);
// The note and part whose part slot lies at `slot` in list 0 of the track; -1 and -1 otherwise.
void TLFindNotePartSlot(int32_t track, const TLNotePart* slot, int32_t* note, int32_t* part);

// ---- Selection ---------------------------------------------------------------------------------
// The current selection is the head of the selection list (track editing). `cursor` (optional)
// speeds up walks over sorted notes (see FindNoteInSelection).

// Whether a note is selected: in time-range mode, whether its start lies in the current
// selection's span (and its track is marked when any track is); otherwise whether it is in the
// current selection (false for a track other than the current one). False for negative indexes.
bool TLIsNoteSelected(int32_t track, int32_t note, int32_t second, uint32_t* cursor);
bool TLIsCurrentTrackNoteSelected(int32_t note, int32_t second, uint32_t* cursor);
bool TLIsCurrentNoteSelected(int32_t note, uint32_t* cursor);
bool TLIsTrackNoteSelected(int32_t track, int32_t note, uint32_t* cursor);
bool TLIsNotePartSelected(int32_t track, const TLNotePart* slot, uint32_t* cursor);

// Adds a note of the current track (with its whole top group unless the Option key is held) to
// the current selection, widening the span outputs (seconds, optional; start < 0 = unset), or,
// without outputs, the selection's own span. Refused for hidden, muted or selected notes.
// The selection stays sorted ascending.
bool TLAddNoteToSelection(int32_t note, int32_t second, float* spanStart, float* spanEnd);
bool TLSelectNote(int32_t note, float* spanStart, float* spanEnd);
// Removes the note from the current selection (order kept); an emptied selection gets the span
// (-1, -1); unless Option is held, the notes of its top group leave too. True when it was there.
bool TLRemoveNoteFromSelection(int32_t note);
bool TLDeselectNote(int32_t note);
bool TLToggleNoteSelection(int32_t note);
// Empties the current selection (with `clearSpan` also its span, hiding the time selection) and
// clears the highlight bit of every note of the current track.
void TLClearNoteSelection(uint8_t clearSpan);
// Selects every note of the current track, or with either flag the notes whose percussive test
// equals `percussiveOnly`.
void TLSelectAllNotes(uint8_t pitchedOnly, uint8_t percussiveOnly);
// Selects (`TLSelectNote`) every note of the current track whose flag byte has the mark 0x04.
void TLSelectFlaggedNotes();
// The current selection when `track` is the current track, else null.
NoteSelection* TLGetTrackSelection(int32_t track);

// ---- Note list changes -------------------------------------------------------------------------

// Deletes note `note` of list 0: unless `keep`, frees its notation arrays and analyses and
// shifts the references (TLShiftNoteReferences from note + 1 by -1); then moves the later
// records down and drops the last one. With `keep` the caller has taken the arrays and fixes
// references itself.
void TLDeleteNote(uint32_t note, int32_t track, uint8_t keep);

// Adds `delta` to every reference of the track at or above `from`: the pointer and second note
// (current track), group members, every selection of the track, and the chord links of the
// track's notes. With a negative delta the references to the removed notes [from + delta, from)
// are dropped: selection entries and group members leave, the pointer and second note become -1,
// chord links become -1 (no chord).
void TLShiftNoteReferences(int32_t track, uint32_t from, int32_t delta);

// Re-sorts list 0 from note `first` on by (start, end), equal keys keeping their order, with
// every reference remapped; resets each note's chord times; and, unless the track has flag
// 0x80, with `rhythmFlag` re-groups chords, aligns chord mates and orders them by (chord start,
// chord end). True when it re-transcribed the rhythm (after a change of the chord grouping).
bool TLSortTrackNotes(uint8_t chordFlag, int32_t track, uint8_t rhythmFlag, uint32_t first,
                      uint8_t playbackFlag, uint8_t quickFlag);

// Sorts a whole note array by (start, end), equal keys keeping their order, moving each record
// once. With a track (>= 0) every reference of that track is remapped (the array is then its
// list 0). Always sorts completely; true.
bool TLQuickSortNotes(TLNote* notes, uint32_t count, int32_t track);

// After the records of list 0 were permuted: `permutation[i]` is the old index of the note now
// at i (a permutation of 0..count-1). Every reference of the track follows its note.
void TLRemapNoteReferences(int32_t track, const uint32_t* permutation, uint32_t count);
// The same for a permutation of the records first..first+count-1 only: `permutation[i]` is the
// old index of the note now at first + i. References to notes outside the range stay.
void TLRemapNoteRangeReferences(int32_t track, uint32_t first, const uint32_t* permutation, uint32_t count);

// After notes a and b of the track exchanged records: exchanges a and b in the pointer and
// second note (current track), the track's groups, every selection of the track and the chord
// links of its notes.
void TLSwapNoteIndexes(int32_t track, uint32_t a, uint32_t b);

// ---- Track-level measures ----------------------------------------------------------------------

// Beats per minute: (numerator x 4 / denominator) x 60 / mean bar length; 120 without bar lines
// (or without a usable time signature or bar length).
float TLGetTrackTempo(int32_t track);
// The tempo (rounded) of the first track with bar lines that is the only track or lacks flag
// 0x80; otherwise the "TL Metronome tempo" setting.
int32_t TLGetSongTempo();
// The track with the most bar lines (on equal counts a later track with more frames); 0 when
// there are no tracks.
int32_t TLGetLongestTrack();
// Stores the time signature in the current track (track 0 when there is none) as the song's
// chosen metre (sets `g_TLMetreChosen`).
void TLSetTrackTimeSignature(uint16_t numerator, uint16_t denominator);
// Stores the time signature in the current track as a default that nobody chose (clears
// `g_TLMetreChosen`): the metre remembered from the last session, or a new track's 4/4.
void TLSetDefaultTrackTimeSignature(uint16_t numerator, uint16_t denominator);
// Grows the frame count to the notes' last part-0 end frame, or shrinks it there when it lies at
// least one second beyond and no waveview drag runs.
void TLFitFrameCountToNotes(int32_t track);
void TLFitCurrentFrameCount();
// Frame count := frame of the last bar line (of the grid origin without bar lines).
void TLUpdateLastBarFrame(int32_t track);
// First note at or after `note` of the current track that the display filter shows; the note
// count when none.
int32_t TLNextShownNote(int32_t note);
// The index of the first note of `track` (-1: the current track) at or after `note` that passes
// the level filter; the track's note count when none (0 for a missing track).
int32_t TLNextShownNoteInTrack(int32_t track, int32_t note);
// Last note at or before `note` that the filter shows; -1 when none.
int32_t TLPrevShownNote(int32_t note);
// "%d:%05.2f" of minutes and seconds into `buffer` (64 units); negative times print as 0.
void TLFormatTime(TCHAR* buffer, float seconds);
// Frees the ten edit copies and clears their pointers.
void TLFreeEditNoteCopies();
// Keeps `copy` as the edit copy of part `part` (below kTLEditNoteCopies).
void SetEditNoteCopy(int part, TLNoteAnalysis* copy);
