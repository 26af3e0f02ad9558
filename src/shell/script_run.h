// The scripted user: one action per line, carried out through the same paths a person's actions
// take in the main window.
//
//   open PATH         open a document, as the desktop's open request does
//   drop PATH...      drop files on the main window (through the drag's path)
//   scroll PART       act on the main window's horizontal bar: left, right, page-left,
//                     page-right
//   wait MS           let the main loop run for MS milliseconds (at most 10000)
//   screenshot PATH   write what the main window shows as a PNG image
//   answer BUTTON     answer the next alert with the button of that title (Yes, No, Cancel...)
//   quit              quit as the user does: the program's questions are asked (answered by
//                     `answer`); when one cancels, a line says so and the script goes on
//
// Empty lines and lines starting with "#" are skipped. Paths may contain spaces (the rest of the
// line); `drop` takes one path a line.
//
// Global records: none of its own. Main task only, after the main window is open.
#pragma once

#include <cstdio>
#include <string>

// Runs the script file; 0 when every action succeeded, 1 when one failed (named on `err`, the
// script goes on), 2 when the file cannot be read or a line is not an action (the script stops).
int Shell_RunScript(const std::string& path, std::FILE* err);
