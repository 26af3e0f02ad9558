// The left gutter of the performance view beside the pitch axis: in the log form a piano
// keyboard strip whose keys light while their notes sound (drawn by the notes, held on a MIDI
// input), in the staff form the staff lines again with the track's clef (two staves and a brace
// for the grand staff).
//
// Global records: none. Main task only, inside the paint (the song's lock held).
#pragma once

#include <cstdint>

#include "waveview/performance_paint.h"

// The keyboard strip of the log form: from origin - 2 x StaffSpace - 28 to origin - 27 over the
// frequency area; octave k spans the notes 12k - t .. 12k + 11 - t (t the display
// transposition); keys whose `soundingKeys` entry (indexed by note + t) is set are lit.
void DrawGutterKeyboard(const PerformancePaint& paint);
// The staff form's gutter: the staff lines over the staff strip and the clef glyph(s).
void DrawGutterStaff(const PerformancePaint& paint);
