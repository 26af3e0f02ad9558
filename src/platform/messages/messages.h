// The engine's reports to the user: message-table texts (message_tables.h, included here for
// every caller of the lookup) formatted and shown in message boxes.
//
// Global records: none of its own.
#pragma once

#include <cstdarg>

#include "platform/messages/message_tables.h"
#include "platform/text/tchar.h"

// Formats a text the caller did not write (a message table's) as `Str_VPrintf` does, and reports
// `kUnsupportedFormatText` through `ReportError` (on the main task only) when the text holds a
// conversion the formatter does not support. Returns the formatter's result.
int Msg_FormatText(TCHAR* out, unsigned size, const TCHAR* format, ...);
int Msg_VFormatText(TCHAR* out, unsigned size, const TCHAR* format, va_list args);

// On the main task: looks up `key` (512 units), formats it with the arguments (`Msg_VFormatText`,
// 512 units: the conversions of the text decide how the arguments are read; a longer result is
// cut), ends any mouse drag and shows it titled "MGS_TLmessage", informational, one OK button;
// returns when it is closed. Elsewhere: returns at once, showing nothing. The first argument is
// not used (callers pass 0).
void Msg_Report(int first, const char* key, ...);

// As `Msg_Report`, with a ready text.
void Msg_ReportText(int first, const TCHAR* text);

// On the main task: brings the program to the front, ends any mouse drag and asks the question
// `text` (a blank line divides the headline from the explanation) titled "MGS_TLerror" with Yes
// and No; 1 for Yes, 2 for anything else. Elsewhere: 2 at once. The second argument is not used.
int Msg_ReportError(const TCHAR* text, int second);

// Reports `key` without arguments. With `onMainThread` set the caller is on the main task and
// this is `Msg_Report`; otherwise the report runs on the main task while the caller waits (a
// caller that is the main task after all reports directly). The key's text must have no
// conversions but "%%"; any other is shown as it stands. Must not be called from a thread that
// the main task is waiting for.
void Msg_ReportOnMainThread(int first, const char* key, bool onMainThread);

// Would show the hint of a message key; this program has no hint line (window_glue.cpp).
void Msg_ShowHint(const char* key);
