// The start-up contents of the editor's eight per-kind template buffers (`g_ScoreEditor.templates`,
// score_edit_state.h): a single barline, a treble clef, one flat, 4/4 as common time, an empty
// quarter chord, a quarter rest, a triplet (3 in the time of 2) and an empty miscellaneous text.
// The creation commands (score_create_commands.h) and the attach operations (note_placing.h)
// overwrite them; a command whose index is outside its table places what its buffer holds.
// Main thread only.
#pragma once

// Fills the template buffers with their defaults, then empties the undo ring; called once at
// start-up.
void InitObjectTemplates();
