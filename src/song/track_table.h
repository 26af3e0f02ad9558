// The track table and the note lists: inserting, removing, moving and clearing tracks with their
// working files, and growing and shrinking note lists. Records and globals: track_types.h and
// song_globals.h.
//
// Locking: only `TLFreeTrackNotes` (and through it `TLClearTrack`, `TLRemoveTrack` and
// `TLRemoveAllTracks`) takes `g_TLTrackLock` itself; callers of the other operations hold it
// whenever another thread may touch the song.
//
// Diagnostics: the refusals that name their function ("TLAddTrack() - Too many tracks" and the
// others) are reported through `ReportError` (an alert on the main task only) and change nothing.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/track_types.h"

// ---- Tracks ---------------------------------------------------------------------------------

// True when `track` is the index of one of the song's tracks (0 .. g_TLTrackCount - 1).
bool TLIsTrackIndex(int32_t track);

// Makes track `position` a new empty track. With `shift` set and a position below the count, the
// tracks from `position` on move up by one (records, marks, working files, wave-source links);
// a position equal to the count appends; a position below the count without `shift`
// re-initialises that record in place. `listCount` (1 or 2) lists are cleared. The time
// signature comes from `templateTrack` (negative: the current track, or 0 when there is none),
// and, when the position differs from it and two or more tracks exist, the time base too.
// `keepLink` keeps the record's wave-source link; `resetFormat` and `keepFiles` go to
// `TLResetTrackWaveFormat`. Returns the position, or kTLTrackRefused (reported: "Track position
// past end" when position > count, "Too many tracks" when the table is full).
uint32_t TLAddTrack(uint32_t position, uint8_t listCount, uint8_t resetFormat, uint8_t keepFiles,
                    uint8_t shift, uint8_t keepLink, int32_t templateTrack);

// Clears track `track` (notes, notation arrays, analyses, groups, instrument list) and deletes its
// working files. Without `compact` the slot stays (its wave source becomes 255); with it the
// later tracks move down and wave-source links are fixed (links to it become 255). A track at or
// above the count is reported ("Track does not exist") and nothing changes.
void TLRemoveTrack(uint32_t track, uint8_t compact);

// Frees the notes of every track (keeping the analyses with `keepAnalyses`), empties their
// instrument lists and marks, deletes their working files unless either flag is set, and sets
// the count to 0. The current track index is left as it is.
void TLRemoveAllTracks(uint8_t keepFiles, uint8_t keepAnalyses);

// Moves track `from` to position `to`, the tracks between moving one step towards `from`, each
// with its mark and working files; the current track and every wave-source link follow their
// records. Nothing when from == to or either is not a track in use.
void TLMoveTrack(int32_t from, int32_t to);

// `TLFreeTrackNotes` without keeping analyses, then empties the instrument list.
void TLClearTrack(TLTrack* track);

// Under the track lock: frees the track's note groups, the notation arrays of every note and
// (unless `keepAnalyses`) every note's analyses, then frees each list's block (count and
// capacity 0, pointer null).
void TLFreeTrackNotes(TLTrack* track, uint8_t keepAnalyses);

// ---- Note lists -----------------------------------------------------------------------------

// The list that note-list operations use for (track, list): list 0 when `g_TLMergedNoteLists`
// is set; null for a track at or above the count or a list index above 1.
TLNoteList* TLGetNoteList(uint32_t track, uint32_t list);

// Appends a zeroed note (staff byte = `list`, the list asked for) at index count - 1. False,
// silently, for a bad track, a list already holding 100,000 notes or exhausted memory; a failed
// allocation leaves the list as it was.
bool TLAddNote(uint32_t track, uint8_t list);

// Empties `count` note slots at `index` of the current track's list 0 (fresh records,
// `TLInitNote`), moving the later notes up and every stored note index with them
// (`TLShiftNoteReferences`). False, with the list as it was, when it cannot grow.
bool TLOpenNoteSlots(uint32_t index, uint32_t count);

// Drops the last note record (its arrays are the caller's). Frees the block when the list
// empties; shrinks it by 128 records when at least 160 are free (when that reallocation fails
// the list keeps its larger block and the note is still dropped). False (reported) for a bad
// track or an empty list.
bool TLRemoveNote(uint32_t track, uint32_t list);

// Sets the note count of a list: the same count does nothing; 0 frees the block; otherwise the
// block becomes count + 32 records. Gained records are not cleared. False (reported) for a bad
// track, false for a count above 100,000 or when memory runs out (the list is then unchanged).
bool TLSetNumNotes(uint32_t track, uint32_t list, uint32_t count);

// Clears a note's fields for a fresh note (chord link 100.0; notation and rest entries, cleared
// fields, level, flags, staff, voice, group id cleared); its six times stay. With partCount > 0
// (at most 10) the part count becomes partCount and those parts are cleared. Arrays the note
// owned are not freed: call `TLFreeNoteNotation`/`TLFreeNoteAnalyses` first.
void TLInitNote(TLNote* note, int32_t partCount);

// ---- Note record setters ---------------------------------------------------------------------
//
// How other subsystems change a note of list 0 of a track: a track of -1 is the current track;
// nothing changes for a track or note that does not exist. None takes the track lock: a caller
// beside another task holds it.

// Appends a fresh one-part note (`TLAddNote`, `TLInitNote`) that takes `analysis` as its part 0:
// start, chord start and detected start at `startSeconds`, end, chord end and detected end at
// `endSeconds`; the analysis gets a new id and its frames are moved to start at 0; the part's
// summary is measured. False, with the analysis left to the caller, when no note can be added.
bool TLAppendAnalysedNote(int32_t track, TLNoteAnalysis* analysis, double startSeconds, double endSeconds);
// Fills an opened slot (`TLOpenNoteSlots`) as a placeholder note of the track: one part at `pitch`
// (its frequency from it), start and end (with the chord and detected times) as given, no chord
// link (-1), one notation entry of value `valueCode` in bar `bar` (no tuplet), and an analysis
// made for it and filled at `velocity` (`SetNoteVelocityLevel`), its level read from it; staff 0.
void TLMakePlaceholderNote(int32_t track, uint32_t note, float start, float end, float pitch,
                           uint8_t valueCode, uint32_t bar, int32_t velocity);
// Part 0's pitch (fractional note number) and frequency (Hz), as they are given.
void TLSetNotePartPitch(int32_t track, uint32_t note, float pitch, float frequency);
// Part 0's level, as it is given.
void TLSetNotePartLevel(int32_t track, uint32_t note, int32_t level);
// Clears the bits `bits` of the note's flag byte, or of its flag word.
void TLClearNoteFlagBits(int32_t track, uint32_t note, uint8_t bits);
void TLClearNoteFlagWordBits(int32_t track, uint32_t note, uint32_t bits);
// The note's masking rating: its level byte `level`, its cleared word 0 and the flag bits
// `ratedBits` set.
void TLRateNote(int32_t track, uint32_t note, uint8_t level, uint8_t ratedBits);
// The export's scratch field (`exportScratch`) of every note of the track 0, or of one note `value`.
void TLClearExportScratch(int32_t track);
void TLSetNoteExportScratch(int32_t track, uint32_t note, uint32_t value);

// Frees the analysis of part `part` of the note (every part in use when negative) and clears
// the pointers. The analysis records are deleted (they are made with operator new).
void TLFreeNoteAnalyses(TLNote* note, int32_t part);

// Frees the two arrays of every notation and rest entry in use of note `note` of the list.
void TLFreeNoteNotation(TLTrack* track, uint32_t list, uint32_t note);

// Frees the arrays of every notation and rest entry in use of one note record.
void TLFreeNoteRecordNotation(TLNote* note);

// ---- Working files --------------------------------------------------------------------------

// The working-file name of a track: "%04x" of the number ("ffff" above 0xFFFF), ".", the type
// ("fw" or "ssk") and, when the channel is not 0, the channel in decimal: track 3 gives
// "0003.fw", channel 2 of it "0003.fw2". Returns a shared buffer: use it at once.
const TCHAR* TLGetTrackFileName(uint32_t number, const TCHAR* type, uint8_t channel);

// The full path of a working file of a track, in the shared support folder, into `out`
// (`outUnits` units with the terminator). False when it does not fit.
bool TLGetTrackFilePath(TCHAR* out, uint32_t outUnits, uint32_t number, const TCHAR* type, uint8_t channel);

// Deletes the "fw" and "ssk" working files of a track number when they exist.
void TLDeleteTrackFiles(uint32_t number);

// Renames both working files of track `from` to the names of track `to`.
void TLRenameTrackFiles(uint32_t from, uint32_t to);

// Empties a track's audio: clears its frame count and partial window and deletes its working
// files unless `keepFiles`; with `resetFormat` sets the default wave format (PCM 48000 Hz mono
// 16-bit). A track outside the table is left alone.
void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles);

// Writes the number as four lower-case hex digits ("ffff" above 0xFFFF) with the terminator
// into `buffer` (at least 5 units).
void TLFormatTrackNumber(TCHAR* buffer, uint32_t number);

// ---- Track record setters --------------------------------------------------------------------
//
// How other subsystems change a track's record: each takes `g_TLTrackLock`, resolves -1 to the
// current track and does nothing for a track that does not exist.

// The track's wave format (the format of its working wave file).
void TLSetTrackWaveFormat(int32_t track, const TLWaveFormat& format);
// The track's analysed frame count.
void TLSetTrackFrameCount(int32_t track, uint32_t frames);
// The frames held by the analysis's partial tables: from `first`, `count` frames.
void TLSetTrackPartialWindow(int32_t track, int32_t first, int32_t count);
// Empties slot `track`'s partial window (first frame and count 0), without the lock and whether
// or not the slot holds a track: for the engine's start, before the locks exist. Nothing for a
// slot outside the table.
void TLEmptyPartialWindowAtStart(int32_t track);
// Sets the track flag bits `bits` (kTLTrackFlag...), leaving the others.
void TLSetTrackFlagBits(int32_t track, uint8_t bits);
// Clears the track flag bits `bits`, leaving the others.
void TLClearTrackFlagBits(int32_t track, uint8_t bits);
// Every track's record at once, without taking the lock (a caller that needs it holds it):
// the flag bits `bits` set on each track; each track's time signature; each track t's key byte
// from `keys[t]`.
void TLSetTrackFlagBitsAllTracks(uint8_t bits);
void TLSetTimeSignatureAllTracks(uint16_t numerator, uint16_t denominator, uint8_t type);
void TLSetTrackKeySignatures(const int8_t* keys);
// Marks the track (`g_TLTrackMarks`), as a click on its row does.
void TLMarkTrack(int32_t track);
// Clears every slot's mark.
void TLClearTrackMarks();
// Every slot's mark from `marks` (kTLTrackCapacity entries): marks saved or worked out beforehand.
void TLSetTrackMarks(const uint8_t* marks);
// Sets the frame count of the slot's partial window to 0 (the first frame stays), without the
// lock and whether or not the slot holds a track: for the track an undo leaves.
void TLClearPartialFrameCount(int32_t track);
// True when track `track` (below kTLTrackCapacity) holds notes that a score is made from: its
// sequence flag (kTLTrackFlagSequence) is clear. Reads `g_TLTracks`.
bool IsNoteModeTrack(uint32_t track);
// The track's own name (cut to kTLNameUnits - 1 units).
void TLSetTrackName(int32_t track, const TCHAR* name);
// The track's bar grid: its first `count` bars (at most kTLMaxBars) end at `times`, each with its
// value cleared (kTLBarValueClear), and the grid starts at `origin`.
void TLSetTrackBarGrid(int32_t track, float origin, const float* times, uint32_t count);
// Track `track` set up as the follower of track `source` (a track made from part of it): the
// source's time signature (numbers and type), its shared-grid flag (kTLTrackFlagSharedGrid) and
// its whole name field, the last unit made 0.
void TLSetFollowerTrack(int32_t track, int32_t source);
// The track whose working wave holds the track's audio (255: its own).
void TLSetTrackWaveSource(int32_t track, uint8_t source);
// The track's key byte (sharps positive, flats negative).
void TLSetTrackKeySignature(int32_t track, int8_t key);
// The id of the note selection saved with the track (0: none).
void TLSetTrackSavedSelection(int32_t track, int32_t selectionId);

// ---- Diagnostics and test seams ------------------------------------------------------------

// The refusals the track store reported through `ReportError`: how many, and the last text.
struct TLSongDiagnostics {
  uint32_t reportCount;
  TCHAR lastText[96];
};

// Reports a refusal of the track store: counts it, keeps the text and shows it through
// `ReportError` (an alert on the main task only).
void TLReportSongError(const TCHAR* text);

// Test seam: the next `count` note-block allocations succeed and the one after fails
// (-1 = never fail).
void TLSetNoteAllocFailAfter(int32_t count);

// The spare track number that `TLMoveTrack` parks the moved track's files under.
inline constexpr uint32_t kTLSpareTrackNumber = 0xFEEE;
