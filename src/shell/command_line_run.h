// What `melograver` does with its command line:
//
//   melograver [--help] [--version] [--headless] [--script SCRIPT] [FILE...]
//
// With a display (X11) and without `--headless` the main window opens (main_window.h) and the
// program runs until it is closed; the files (a desktop file's "%F") then arrive as one of the
// desktop's open requests (open_requests.h). Otherwise it runs headless and each message box goes
// to `err` as a line; headless or scripted, each file is opened in turn (document_open.h) with a
// summary line on `out`. A script (script_run.h) plays
// the user in the main window, headless or not, and ends the program. Exit status 0 when every
// file opened, 1 when one or more did not (or a script action failed), 2 for a refused command
// line (host/command_line.h) or a script that is not understood.
//
// Global records: the song and the program's folders, as start-up and the opens change them.
// Main task only.
#pragma once

#include <cstdio>

#include "host/command_line.h"

// The command line `melograver` accepts.
const host::CommandLineSpec& Shell_CommandLineSpec();

// Runs the program for argv; the exit status.
int Shell_RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
