// Reports of the audio subsystem that may be raised on a background task (the open task, a
// conversion run by the ripping queue). Message boxes show only on the main task, so a report
// raised elsewhere is formatted at once and posted to the main queue (host/main_loop.h), where
// it is shown at the next iteration; on the main task it is shown directly.
#pragma once

#include "platform/text/tchar.h"

// `Msg_Report` of the key formatted with the arguments, on the main task.
void TLReportMessage(const char* key, ...);

// `ReportError` of a ready text (shown verbatim, titled "MGS_TLerror"), on the main task.
void TLReportErrorText(const TCHAR* text);

// When the audio file at `path` does not open for reading (missing, unreadable, a folder):
// reports why, as the file library reports a failed open (the path and the system's reason),
// and returns true. False, with nothing reported, when it opens. The openers call it first so
// that a file that is not there is never reported as a file of an unsupported format.
bool TLReportIfUnopenable(const TCHAR* path);
