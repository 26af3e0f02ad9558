// Opening one document in the running program: the open of headless_open.h, its summary line on
// the program's output (message boxes went to the user as they came), and the main window
// showing it.
//
// Global record (document_open.cpp): the program's output streams, stdout and stderr until
// `Shell_SetOutput`. Main task only.
#pragma once

#include <cstdio>
#include <string>

void Shell_SetOutput(std::FILE* out, std::FILE* err);
// The program's output stream (standard output until `Shell_SetOutput`).
std::FILE* Shell_OutputStream();
// Opens the file (UTF-8 path); true when it opened. A file that did not open is named on the
// error stream.
bool Shell_OpenDocument(const std::string& path);
