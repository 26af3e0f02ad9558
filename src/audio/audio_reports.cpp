// Message boxes from any task, shown on the main task.
#include "audio/audio_reports.h"

#include <cstdarg>
#include <string>

#include "platform/files/files.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/text/wide_format.h"

namespace {
// Gets report text to message boxes on the main task: a caller already there shows it directly,
// any other posts a closure to the main queue. The file check turns an open error into text and
// hands it to the error reporter, so it takes the same route.
constexpr int kReportUnits = 512;
}  // namespace

void TLReportMessage(const char* key, ...) {
  TCHAR format[kReportUnits];
  Msg_Lookup(g_MsgDefaultFile, key, format, kReportUnits);
  TCHAR text[kReportUnits];
  va_list args;
  va_start(args, key);
  Msg_VFormatText(text, kReportUnits, format, args);
  va_end(args);
  if (Task_IsMainTask()) {
    Msg_ReportText(0, text);
    return;
  }
  // The closure may run after this function returns, so it carries its own string; a pointer into
  // the stack array would dangle.
  std::u16string posted(text);
  MainQueue_Post([posted]() { Msg_ReportText(0, posted.c_str()); });
}

void TLReportErrorText(const TCHAR* text) {
  if (Task_IsMainTask()) {
    ReportError(0, text, 0);
    return;
  }
  std::u16string posted(text != nullptr ? text : u"");
  MainQueue_Post([posted]() { ReportError(0, posted.c_str(), 0); });
}

bool TLReportIfUnopenable(const TCHAR* path) {
  const int error = File_OpenError(path);
  if (error == 0) return false;
  TCHAR text[kFileOpenFailureUnits];
  File_FormatOpenFailure(text, kFileOpenFailureUnits, path, error);
  TLReportErrorText(text);
  return true;
}
