// Modal message boxes of the application shell: the alert behind every `Msg_*` report, and the
// error report with a ready text.
//
// No global record: nothing survives from one box to the next. Threads: as each function says.
#pragma once

#include "platform/text/tchar.h"

// Button sets, the low four bits of a message-box style.
inline constexpr int kMBOk = 0;           // one OK button
inline constexpr int kMBOkCancel = 1;     // OK and Cancel, or the two custom titles
inline constexpr int kMBYesNoCancel = 3;  // Yes, No and Cancel
inline constexpr int kMBYesNo = 4;        // Yes and No
// Alert kinds: bits 0x60 give an informational alert; otherwise bit 0x10 a critical one;
// otherwise informational.
inline constexpr int kMBIconCritical = 0x10;
inline constexpr int kMBIconQuestion = 0x20;
inline constexpr int kMBIconInformation = 0x40;

// Results.
inline constexpr int kIDOk = 1;
inline constexpr int kIDCancel = 2;
inline constexpr int kIDYes = 6;
inline constexpr int kIDNo = 7;

// Custom titles of the two buttons of style `kMBOkCancel`, in their order; a null title keeps
// that button's usual title.
struct MessageBoxButtonTitles {
  const TCHAR* first = nullptr;
  const TCHAR* second = nullptr;
};

// Shows a modal alert on the main task (from another thread the call waits while the main task
// shows it) and returns when it is closed. `text` (may be null) is split at its first blank
// line ("\n\n"): the part before is the message, the rest, trimmed of white space and line ends,
// the informative text. `title` (may be null) is the window's title. Buttons by the low four
// bits of `style` (`kMB...`; any other value: one OK button); `buttons` gives custom titles for
// `kMBOkCancel`. Result: for `kMBOkCancel` 1 for the first button and 2 for the second; for
// `kMBYesNoCancel` 6 Yes, 7 No, 2 Cancel; for `kMBYesNo` 6 Yes, 7 No; otherwise 1. An alert
// closed without a button (its close box, Escape) answers as its last button: 7 for Yes/No, 2 for
// the sets with Cancel, 1 for OK.
int ShowMessageBox(const TCHAR* text, const TCHAR* title, int style,
                   const MessageBoxButtonTitles* buttons = nullptr);

// Shows `errorText` as a critical alert with one OK button, titled with the text of
// "MGS_TLerror", ending any mouse drag first. On the main task only: elsewhere it returns at once.
// The first and third arguments are not used.
void ReportError(int first, const TCHAR* errorText, int third);

// Called right before the wave-file open task reports that it cannot wait for its start signal;
// it does nothing. Any thread.
void Err_BeforeReportHook();
