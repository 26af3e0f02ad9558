// The desktop's requests to open documents: the paths on the command line of a windowed run and a
// desktop file's "%F" paths (resources/melograver.desktop) reach the program as these requests.
// Each path goes to the queue of documents to open (shell/open_queue.h); the queue is opened once
// per request, and only once start-up has finished: paths handed over before that stay queued and
// open with the next request.
//
// A request that arrives while the queue is being opened (a message box of an open lets the main
// loop run) is kept aside and opened as a request of its own as soon as the running one is done,
// so that it neither reaches into the queue being worked through nor is lost with it.
//
// Global records (open_requests.cpp): the requests kept aside; reads and sets `isRunning` of
// `g_AppDelegate` (app_delegate.h). Main task only.
#pragma once

#include <string>
#include <vector>

// One path (UTF-16): queued when of a kind the program opens; then, while running and with a file
// queued, the queue is opened. True whether or not the file was queued.
bool applicationOpenFile(const std::u16string& path);
// Several paths: each queued in turn until the queue reports itself full (the rest are dropped);
// `MultipleFilesQueuedFlag` tells whether more than one file is queued; then, while running and
// with a file queued, the queue is opened.
void applicationOpenFiles(const std::vector<std::u16string>& paths);

// Marks start-up as finished (`isRunning`). Files already queued stay for the next request.
void Shell_NoteStartUpFinished();

// Puts `isRunning` back to false, with no request kept aside. For the shell's reset.
void ResetOpenRequestsForTests();
