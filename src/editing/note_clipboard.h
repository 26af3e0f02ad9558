// The waveview's note clipboard: copying the notes of a time range of the current track into
// `g_NoteClipboard` (each with its own analysis, times relative to the range start), pasting them
// into the current track at a time (with their note groups re-linked and the rhythm re-transcribed
// around the paste), inserting empty time through the same path, pasting one note record into a
// track, and moving the clipboard in pitch.
//
// Global records: `g_NoteClipboard` and `g_ClipboardKind` (editing_globals.h); reads and changes
// the current track (`g_TLTracks`, `g_TLCurrentTrack`) and the current selection. Main thread;
// pasting and inserting take the track lock, copying runs under the caller's hold.
#pragma once

#include <cstdint>

#include "editing/editing_globals.h"

struct NoteSelection;
struct TLGroupMapEntry;
struct TLNote;

// Frees the clipboard's notes (their analyses and notation arrays first) and empties it; its
// length and pitch shift stay.
void FreeNoteClipboard(NoteClipboard* clipboard);

// `TLCopyTimeRange`: copies the notes of start..start+length (seconds) of the current track into
// the clipboard: with `quiet` every shown note, else the selected ones (with `ClipboardKind` 1
// the notes overlapping the time selection's span). False while input is busy, for a range
// empty in whole frames, or when the temporary selection could not be made (reported).
bool TLCopyTimeRange(uint8_t quiet, float start, float length);
// `CopyNotesToClipboard`: fills `target` (null: the global clipboard) with the current track's
// shown notes overlapping start..start+length (seconds), all of them with `allShown`, else those
// in `selection` (cut to its span); percussive ones left out with `skipPercussive`.
void CopyNotesToClipboard(uint8_t allShown, NoteClipboard* target, uint8_t skipPercussive,
                          const NoteSelection* selection, float start, float length);
// `TLPasteClipboard`: pastes the clipboard (null: the global one) into the current track at
// `time` (seconds), times scaled by `timeScale`; with `clearSelection` the selection and the
// time selection are emptied first. Re-transcribes around the paste unless a live input mode is
// set. False when the note list could not grow.
bool TLPasteClipboard(uint8_t quiet, NoteClipboard* clipboard, uint8_t clearSelection, float time,
                      float timeScale);
// `TLPasteNotesIntoTrack`: pastes one note record into the current track at `index` (-1: the
// end; with `slotReady` the slot exists already), its times x `timeScale` + `offset`, with its
// own copies of the analyses and notation, its group given through the map (without a map it
// joins no group), its instrument registered from `sourceTrack`. With `trimTail` the quiet tail
// of its analysis is dropped. The pasted note's end time; `offset` when nothing was pasted (a
// note starting within 1.5 frame periods of the track end or later, or a failed addition).
float TLPasteNotesIntoTrack(const TLNote* note, uint8_t quiet, int32_t sourceTrack, uint8_t trimTail,
                            int32_t index, uint8_t slotReady, float offset, float timeScale,
                            uint8_t cutAtScoreStart, const TLGroupMapEntry* map, int32_t mapCount);
// `TLInsertOrPasteAtTime`: with `length` > 0 inserts that much time (whole frames) at `time`
// into the current track, opening a gap when `ClipboardKind` is 1; with 0 pastes the clipboard
// there. False when `ClipboardKind` is 0, the time lies outside the track, or (unless quiet)
// input is busy.
bool TLInsertOrPasteAtTime(uint8_t quiet, float time, float length);
// `TransposeClipboard`: 0 resets the pitch shift; otherwise moves every part of every clipboard
// note (and its analysed fundamental) so that the clipboard's mean pitch lands on `targetPitch`.
void TransposeClipboard(float targetPitch);
