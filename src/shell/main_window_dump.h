// The main window's state as text, for the scripted user's `dump main`: enough to compare what
// two runs show.
//
//   window main: Melograver - little-tune.wav      (or "window main: not open")
//   content: 960x663                                (the frame, when the window is open:)
//   sidebar: 0,0 320x663                            (x,y width x height in the content area)
//   score: 320,0 625x648 hidden
//   waveview: 320,0 625x648 shown
//   scroller performanceScroller: 945,34 15x397     (each scroller shown)
//   toolbar main: open(off) vl1 recordTrack(off) createTrack space preferences(off) help vl2 web
//   toolbar waveview: setTimeSig(off) ...           (the shown document window's; "(off)" disabled)
//   song: 1 track
//   track 1: 4 notes: C4 at 3, E4 at 28, G4 at 52, C5 at 77
//   score: Backup, 1 staff, 1 page, 4 bars; walk: staff 1 1 bar 1 note; 4 quarters
//
// Notes are those of each note list of the track in list order, each with its pitch name and its
// start as an analysis frame of the track (its shown start over the track's frame period). The
// score line appears when the score document has a page. Then every item of the main menu, one
// a line in menu order, as its menu shows it (validated now):
//
//   menu menuFileOpen: File > Open…: enabled
//   menu menuViewKeypad: View > Keypad: enabled, checked
//
// Global records: reads the window table, the song (under the track lock) and the score document.
// Main task only.
#pragma once

#include <string>

// The state above, one line each, every line ending in a line end.
std::string Shell_DumpMainWindow();
