// The reports built on the message lookup: formatted texts shown in message boxes.
#include "platform/messages/messages.h"

#include <cstdarg>
#include <string>

#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/messages/message_box.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

// Turns message keys or ready texts into message boxes: a text is looked up, formatted or stripped
// of its doubled percent signs, and shown under a title that is itself looked up. The reports test
// for the main task first and give up at once elsewhere; only Msg_ReportOnMainThread carries its
// work over to that task and waits for it. Looked-up and formatted texts pass through fixed stack
// buffers, so nothing is shared between calls.
constexpr int kReportUnits = 512;

// Styles used by the reports.
constexpr int kStyleMessage = kMBIconInformation | kMBOk;   // 64
constexpr int kStyleQuestion = kMBIconQuestion | kMBYesNo;  // 36

// The text with "%%" made a single '%' and every other conversion left as it stands.
std::u16string WithoutConversions(const TCHAR* text) {
  std::u16string result;
  for (const TCHAR* unit = text; *unit != 0; ++unit) {
    result.push_back(*unit);
    // "50%% done" comes out as "50% done", while "%d" passes through unchanged. For a '%' that
    // ends the text, unit[1] is the terminator, so the test stays inside the string.
    if (unit[0] == u'%' && unit[1] == u'%') {
      ++unit;
    }
  }
  return result;
}

// Steps shared by the reports: end any drag, title "MGS_TLmessage", one OK button.
void ShowReport(const TCHAR* text) {
  TCHAR title[kReportUnits];
  Msg_LookupKey("MGS_TLmessage", title, kReportUnits);
  ShowMessageBox(text, title, kStyleMessage);
}

void ReportKeyWithoutArguments(const char* key) {
  if (!Task_IsMainTask()) {
    return;
  }
  TCHAR text[kReportUnits];
  Msg_LookupKey(key, text, kReportUnits);
  ShowReport(WithoutConversions(text).c_str());
}

}  // namespace

void Msg_Report(int first, const char* key, ...) {
  static_cast<void>(first);
  if (!Task_IsMainTask()) {
    return;
  }
  TCHAR text[kReportUnits];
  Msg_LookupKey(key, text, kReportUnits);
  TCHAR formatted[kReportUnits];
  va_list args;
  va_start(args, key);
  Msg_VFormatText(formatted, kReportUnits, text, args);
  va_end(args);
  ShowReport(formatted);
}

int Msg_VFormatText(TCHAR* out, unsigned size, const TCHAR* format, va_list args) {
  const int status = Str_VPrintf(out, size, format, args);
  // The report comes in addition to the result: the status still goes back to the caller
  // unchanged.
  if (status == kStrFormatUnsupported) {
    ReportError(0, kUnsupportedFormatText, 0);
  }
  return status;
}

int Msg_FormatText(TCHAR* out, unsigned size, const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int status = Msg_VFormatText(out, size, format, args);
  va_end(args);
  return status;
}

void Msg_ReportText(int first, const TCHAR* text) {
  static_cast<void>(first);
  if (!Task_IsMainTask()) {
    return;
  }
  ShowReport(text);
}

int Msg_ReportError(const TCHAR* text, int second) {
  static_cast<void>(second);
  if (!Task_IsMainTask()) {
    return 2;
  }
  host::ui::ActivateApplication();
  TCHAR title[kReportUnits];
  Msg_LookupKey("MGS_TLerror", title, kReportUnits);
  return ShowMessageBox(text, title, kStyleQuestion) == kIDYes ? 1 : 2;
}

void Msg_ReportOnMainThread(int first, const char* key, bool onMainThread) {
  static_cast<void>(first);
  if (onMainThread || Task_IsMainTask()) {
    ReportKeyWithoutArguments(key);
    return;
  }
  // A std::string cannot be built from a null pointer, so a null key becomes an empty one. The
  // callback may hold the copy by reference because this call does not return until it has run.
  const std::string keyCopy = key != nullptr ? key : "";
  host::MainLoop_PostAndWait([&keyCopy]() { ReportKeyWithoutArguments(keyCopy.c_str()); });
}
