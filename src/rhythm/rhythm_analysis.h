// Steps of the rhythm analysis pass over the current track: note preparation, the grid notes of
// the pass and the staff decision.
#pragma once

#include <cstdint>

#include "rhythm/transcription_style.h"
#include "rhythm/voice_assignment.h"

// Shown notes that start before the score start time start at it; a note inside the grid that
// is shorter than a thirty-second note of its bar is lengthened to one.
void ClampNoteStartsAndLengths();
// The shown notes that lie wholly inside the bar grid (staff 0, voice 255), in start order;
// every other note gets staff 0 and voice 253 (left out of the pass).
RhythmNoteSet CollectGridNotes();
// A note heard alone (no other note within a third of a sixteenth of it) inside a run of onsets
// a sixteenth apart ends at the next onset: a plucked or struck note that rings on over the next
// notes of a running line is written up to the next note, as an arpeggio is written. The run
// counts from two sixteenths before the note to three after it: at least five onsets there, none
// more than an eighth apart (a missed note leaves it a run) and at most one of them a chord.
// Changes only rhythm ends; `notes` are the grid notes in start order (CollectGridNotes).
void EndRingingRunNotes(const RhythmNoteSet& notes);
// One staff or two for `voices` voices found, by the style's staff mode (which it may settle);
// sets the track's staff count where the decision is final. An instrument written on one staff
// keeps one staff; a keyboard (`grandStaff`) keeps two, except for a single line (fewer than two
// voices) that one clef holds (no note below G3, or none above E4), which takes one staff (and
// sets `oneStaffLine`); a wider single line turns its staff mode to 3. Returns 1 or 2.
int32_t DecideStaffCount(int32_t voices, TranscriptionStyle& style);

// The analysis pass over the current track's bar grid: prepares the notes, decides one staff or
// two, voices the chords bar by bar, places the notes on the thirty-second grid (with tuplets
// and syncopations), tidies their lengths and voices them again on the quantised times. Writes
// the notes' rhythm times, staff and voice bytes, chord links and the track's staff count. On
// return the range is (0, last bar index).
void AnalyseTrackRhythm(uint32_t& firstBar, uint32_t& lastBar);
