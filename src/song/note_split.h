// Cutting notes together with their analyses: splitting a note into pieces, trimming whole frames
// from a note's start or end, cropping copied notes to a selection's span, cutting selected
// notes at the span's edges, making a synthetic analysis for a note drawn by hand, and
// continuing the phases of the harmonic components across notes that join in time.
//
// A note's frame period is its duration over its part-0 analysis' frame count (the track's frame
// period without one). Every insertion and deletion of notes keeps note-index references in step
// (TLShiftNoteReferences, TLDeleteNote). Track arguments: -1 means the current track; invalid
// tracks and note indexes are refused without change. Main thread; `TLSplitNote` takes the track
// lock with its lock flag, `TLDeleteSelectedRange` while it works on the current selection, the
// others run inside an edit that holds it.
#pragma once

#include <cstdint>

#include "song/track_types.h"

struct NoteSelection;

// The most pieces one split makes.
inline constexpr int32_t kTLMaxSplitPieces = 8;

// Splits note `note` (-1: the one note of the current selection, an interactive split: refused
// while input is busy, for a track without frames or a selection not holding exactly one note;
// stores an undo step, selects the new pieces and re-sorts) into `parts` pieces (at most 8; 2
// pieces at the waveview pointer time or the middle) or, with `splitSeconds` >= 0, into 2 pieces
// at that time. Split times are cut to whole multiples of the frame period; a piece shorter than
// the frame period less 1 ms refuses the whole split. The new pieces follow the note at the next
// indexes, each with its own analysis, and join the note's group. parts < 2 splits nothing
// (true). True when split.
bool TLSplitNote(int32_t parts, int32_t note, uint8_t lockFlag, int32_t track, double splitSeconds);

// Trims the note's part-0 analysis by the amount (seconds, rounded to whole frames, limited to
// the frames present) from its end or its start, moving the note's times (detected times by the
// unstretched amount). Frames removed; 0 when nothing; -1 when the analysis could not be resized
// (the times are already moved then).
int32_t TLTrimNote(int32_t note, uint8_t fromEnd, int32_t track, double amountSeconds);
// The same on a note record outside the track's list (a clipboard copy); `track` gives the time
// stretch and the frame period without analysis frames.
int32_t TLTrimNoteRecord(TLNote* note, uint8_t fromEnd, int32_t track, double amountSeconds);
// `TLTrimNote` with the amount in frames.
int32_t TLTrimNoteFrames(int32_t note, int32_t frames, uint8_t fromEnd, int32_t track);
// Trims a (copied) note record to the selection's time span; true when frames were removed.
bool TLCropNoteToSelection(TLNote* note, const NoteSelection* selection, int32_t track);
// Cuts note `note` of the track (-1: the current track) and its analysis to the selection's time
// span (`TLCropNoteToSelection` on the track's record); false for a missing note.
bool TLTrimNoteToSpan(int32_t note, const NoteSelection* selection, int32_t track);

// Splits the selected notes (null: the current selection) at the span's edges and keeps only
// the inner pieces in the selection; with `deleteFlag` the outer pieces (and notes wholly
// outside the span) are deleted. True unless the selection's track is invalid.
bool TLDeleteSelectedRange(NoteSelection* selection, uint8_t cutAtStart, uint8_t cutAtEnd,
                           uint8_t deleteFlag);

// `TLTrimQuietNoteTail`: drops the trailing part-0 analysis frames (and the note's end with them)
// that lie more than 5 dB below the loudest frame of the note's first 0.05 s; the opening stays.
// A percussive analysis or one of a single frame is left alone. For a note record of the current
// track (or a copy of one).
void TLTrimQuietNoteTail(TLNote* note);
// Creates (or clears and re-makes) the analysis of part `part` of the note: one frame per frame
// of the note (unstretched, at least 1), the template's harmonic layout (48 single-component
// harmonics without one), the part's frequency in every frame, the part's level on harmonic 1
// when the note spans frames, no instrument. False when allocation fails.
bool TLCreateNoteAnalysis(TLNote* note, int32_t part, const TLNoteAnalysis* templateAnalysis, int32_t track);

// Divides the pre-edit fundamental series by 1.059463094^semitones / by the divisor (a divisor of
// 0 does nothing). Nothing for a percussive analysis.
void TLTransposePreEditFundamental(TLNoteAnalysis* analysis, float semitones);
void TLDividePreEditFundamental(TLNoteAnalysis* analysis, float divisor);

// ---- Phase continuation -------------------------------------------------------------------------

// After a pitch edit of note `note`: re-phases its part-0 analysis from `phaseSource` (a copy
// taken before the edit, with `sourceNote` its note; null: none) continuing the best joined
// predecessor (a note ending where it starts within 1 ms with a fundamental gap below
// max(6 Hz, f / 25.97573), notes of the selection preferred). With `follow` the joined successors
// outside the selection are re-phased in turn. `direction` 0 searches the sorted neighbourhood
// (30 s back), else every note; `limitIndex` >= 0 makes that note the only predecessor considered.
void TLAdjustJoinedNotes(int32_t note, uint8_t reestimate, const TLNoteAnalysis* phaseSource,
                         const TLNote* sourceNote, uint8_t follow, int32_t track, uint8_t direction,
                         NoteSelection* selection, int32_t limitIndex);

// Re-phases every component of the analysis (not percussive; with a phase source only when the
// first frame is 0). With `reestimate` the inharmonicity is re-estimated first. Frame periods in
// seconds: own, phase source's, predecessor's.
void TLRephaseNoteAnalysis(TLNoteAnalysis* analysis, uint8_t reestimate, const TLNoteAnalysis* phaseSource,
                           const TLNoteAnalysis* predecessor, int32_t track, double ownPeriod,
                           double sourcePeriod, double predecessorPeriod);
// Re-phases row `component` of harmonic record `harmonic` over `frameCount` frames from
// `firstFrame`: the predecessor's last phases advanced by one frame start the first frame, and
// the offset so made (plus, with a phase source, the phase its frequency change gathers) is added
// to the stored phases (the source's, when given, from `sourceFrame` on).
void TLRephaseHarmonicComponent(TLNoteAnalysis* analysis, int32_t harmonic, int32_t component,
                                int32_t firstFrame, int32_t frameCount, const TLNoteAnalysis* phaseSource,
                                double ownPeriod, double sourcePeriod, double predecessorPeriod,
                                int32_t sourceFrame, const TLNoteAnalysis* predecessor, int32_t track);
