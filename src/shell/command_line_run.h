// What `melograver` does with its command line:
//
//   melograver [--help] [--version] [--headless] [FILE...]
//
// The files arrive as the desktop's open-document requests would. There are no windows yet, so
// the program always runs headless (`--headless` asks for that explicitly): after start-up each
// file is opened in turn (headless_open.h), a summary line per opened file goes to `out`, and
// each message box to `err` as a line. Exit status 0 when every file opened, 1 when one or more
// did not, 2 for a refused command line (host/command_line.h).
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
