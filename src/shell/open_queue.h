// The queue of documents to open (its record: song/open_queue_record.h): every open request (the
// command line, the open panel, dropped files) appends its paths here, and the opening takes the
// audio files out for ripping before it opens the rest in order.
//
// The queue itself (`OpenQueue`, `MultipleFilesQueuedFlag`) is the song's record
// (song/open_queue_record.h); `OpenQueueBusyFlag` (open_queue.cpp) is set while the queue is
// opened. Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"
#include "shell/shell_globals.h"
#include "song/open_queue_record.h"

// Appends a path of a kind the program opens (platform/files/openable_files.h) and sets *queued; sets
// *full once the queue holds its 400 paths (a path that no longer fits is not queued). A file of
// another kind is not queued and "ER_TLnotopenable" names it; a path longer than 1,023 units is
// not queued and "ER_TLpathtoolong" names it with the limit.
void QueueFileToOpen(const TCHAR* path, bool* queued, bool* full);
// Records whether more than one file was queued by one request (`MultipleFilesQueuedFlag`).
void NoteMultipleFilesQueued(bool several);
// With a file queued: turns the application mode on when it is off (`ToggleApplicationMode`),
// sorts the queue by name (`Str_ICompare`, equal names in queued order), hands its audio files to
// the ripping queue (`TLQueueFilesForRipping`, which may empty the queue), then opens every other
// path in that order (by the opener below: its summary line and the main window), writing the
// score's backup after each (`AutoSaveScore`, forced, without the page data). Escape or
// Command-period held stops after the current file. The queue is empty afterwards.
void OpenFileQueue();

// Who opens one queued document (its UTF-8 path; true when it opened). The document opening
// (document_open.cpp) registers `Shell_OpenDocument` as the program loads: the main window, which
// shows what it opens, hands its dropped files to this queue.
using QueuedDocumentOpener = bool (*)(const std::string& path);
void SetQueuedDocumentOpener(QueuedDocumentOpener opener);

// Clears `OpenQueueBusyFlag` (tests; the queue itself is emptied by the song's reset).
void ResetOpenQueueForTests();
