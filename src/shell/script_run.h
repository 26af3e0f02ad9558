// The scripted user: one action per line, carried out through the same paths a person's actions
// take in the main window.
//
//   open PATH         open a document, as the desktop's open request does
//   drop PATH...      drop files on the main window (through the drag's path)
//   scroll PART       act on the main window's horizontal bar: left, right, page-left,
//                     page-right
//   wait MS           let the main loop run for MS milliseconds (at most 10000)
//   screenshot PATH   write what the main window shows as a PNG image
//   answer BUTTON     answer the next message box with the button of that title (Yes, No,
//                     Cancel...); the answers at the top of the script, before any other action,
//                     answer the questions of the program's start-up (`Shell_QueueStartUpAnswers`)
//   panel PATH [FORMAT]  answer the next open or save panel: choose PATH, with the save panel's
//                     "Format:" pop-up set to FORMAT (an extension: mid, xml, qtl, opt) first;
//                     the last word is taken as FORMAT when it is at most four letters or digits
//   option NAME VALUE click an option button of the next save panel (its outlet name, such as
//                     allTracks or optimizeForPlayback) to VALUE (on or off); a button not shown
//                     or disabled is named on the error stream and not clicked
//   dump main         write the main window's state as text on the program's output
//                     (main_window_dump.h)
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
#include <string_view>
#include <vector>

// Queues the answers at the top of the script file (the `answer` lines before any other action)
// for the message boxes of the start-up; `Shell_RunScript` then passes over them. A file that
// cannot be read queues nothing.
void Shell_QueueStartUpAnswers(const std::string& path);

// Runs the script file; 0 when every action succeeded, 1 when one failed (named on `err`, the
// script goes on), 2 when the file cannot be read or a line is not an action (the script stops).
int Shell_RunScript(const std::string& path, std::FILE* err);

// The words of the script's actions, one each, as `Shell_RunScript` knows them.
std::vector<std::string_view> Shell_ScriptActionWords();
