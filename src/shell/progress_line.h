// The progress line of the program without windows: the analysis percentage of an audio open, as
// the waveform window's status bar shows it, on one line of standard error rewritten in place
// (carriage return, no line end until `ProgressLine_End`), and only when standard error is a
// terminal and no window is shown, so that scripts, pipes and tests see nothing.
//
// Global record (progress_line.cpp): the line (its title, last percentage, whether it is open and
// the stream it goes to); `ProgressLine_ResetForTests` puts it back. Any thread; the line is
// written under a lock.
#pragma once

#include <cstdio>
#include <string>

// Starts the line with `title`, ending a line still open.
void ProgressLine_Begin(const std::string& title);
// Shows `percent`, limited to 0..100, on the open line; without an open line, or at the
// percentage already shown, it writes nothing.
void ProgressLine_Set(int percent);
// Ends the open line with a line end; without one it does nothing.
void ProgressLine_End();

// The stream the line goes to (standard error unless set); whether it is a terminal is tested on
// it. For tests: null puts standard error back.
void ProgressLine_SetStreamForTests(std::FILE* stream);
// Forgets the line and the stream set for tests.
void ProgressLine_ResetForTests();
