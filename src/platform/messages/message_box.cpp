// Message boxes: the engine's style numbers and results mapped onto a host alert.
#include "platform/messages/message_box.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/input/drag_state.h"
#include "platform/messages/message_tables.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"

namespace {

// Translates a numeric style into a host alert and the chosen button back into a result number.
// ShowMessageBox picks the thread: on the main task it runs ShowOnMainTask directly, elsewhere it
// posts the same call and waits. ReportError sits on top with a fixed critical style and a
// looked-up title, and drops the report off the main task.
constexpr int kTitleUnits = 512;

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\f' || unit == u'\v';
}

// The second loop stops at `first`, so a text of blanks alone gives an empty string instead of
// running below zero.
std::u16string Trimmed(std::u16string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) {
    ++first;
  }
  while (last > first && IsBlank(text[last - 1])) {
    --last;
  }
  return std::u16string(text.substr(first, last - first));
}

// The buttons of a style and the result of each, in order.
struct ButtonSet {
  // Both lists must have the same length and order, since the index of the chosen title picks the
  // result.
  std::vector<std::u16string> titles;
  std::vector<int> results;
};

ButtonSet ButtonsFor(int style, const MessageBoxButtonTitles* custom) {
  // Only the low four bits count: style 36 (0x24) gives 4, Yes and No, while 64 (0x40) gives 0 and
  // lands on the single OK button.
  switch (style & 0x0F) {
    case kMBOkCancel: {
      std::u16string first = u"OK";
      std::u16string second = u"Cancel";
      if (custom != nullptr && custom->first != nullptr) {
        first = custom->first;
      }
      if (custom != nullptr && custom->second != nullptr) {
        second = custom->second;
      }
      // Custom titles change the wording only; the results stay 1 and 2 by position.
      return {{first, second}, {1, 2}};
    }
    case kMBYesNoCancel:
      return {{u"Yes", u"No", u"Cancel"}, {kIDYes, kIDNo, kIDCancel}};
    case kMBYesNo:
      return {{u"Yes", u"No"}, {kIDYes, kIDNo}};
    default:
      return {{u"OK"}, {kIDOk}};
  }
}

host::ui::AlertKind KindFor(int style) {
  // Tested first, so these bits win over the critical one: 0x30 is informational, 0x10 critical.
  if ((style & 0x60) != 0) {
    return host::ui::AlertKind::Informational;
  }
  return (style & kMBIconCritical) != 0 ? host::ui::AlertKind::Critical : host::ui::AlertKind::Informational;
}

int ShowOnMainTask(const TCHAR* text, const TCHAR* title, int style, const MessageBoxButtonTitles* custom) {
  host::ui::Alert alert;
  const std::u16string_view whole =
      text != nullptr ? std::u16string_view(text, Str_Length(text)) : std::u16string_view();
  const std::size_t blankLine = whole.find(u"\n\n");
  if (blankLine == std::u16string_view::npos) {
    alert.message = std::u16string(whole);
  } else {
    alert.message = std::u16string(whole.substr(0, blankLine));
    // For "Quit?\n\n\nUnsaved work." the break is found at 5 and the rest starts at 7; trimming
    // removes the third line end.
    alert.informativeText = Trimmed(whole.substr(blankLine + 2));
  }
  if (title != nullptr) {
    alert.title = title;
  }
  alert.kind = KindFor(style);
  const ButtonSet buttons = ButtonsFor(style, custom);
  alert.buttons = buttons.titles;
  // Closed without a button, the box answers as its last button: No or Cancel, never Yes or OK
  // where the user had another choice.
  alert.closeAnswer = static_cast<int>(buttons.titles.size()) - 1;
  const int chosen = host::ui::RunAlert(alert);
  return buttons.results[static_cast<std::size_t>(chosen)];
}

}  // namespace

int ShowMessageBox(const TCHAR* text, const TCHAR* title, int style, const MessageBoxButtonTitles* buttons) {
  if (Task_IsMainTask()) {
    return ShowOnMainTask(text, title, style, buttons);
  }
  int result = kIDOk;
  // The references to the arguments and to `result` stay valid because this call does not return
  // before the posted work is done.
  host::MainLoop_PostAndWait([&]() { result = ShowOnMainTask(text, title, style, buttons); });
  return result;
}

void ReportError(int first, const TCHAR* errorText, int third) {
  static_cast<void>(first);
  static_cast<void>(third);
  // Checked here because ShowMessageBox would otherwise block this thread until the main task had
  // shown the box.
  if (!Task_IsMainTask()) {
    return;
  }
  // The alert takes the pointer: a drag in progress ends here.
  Mouse_ResetDragState();
  TCHAR title[kTitleUnits];
  Msg_LookupKey("MGS_TLerror", title, kTitleUnits);
  ShowMessageBox(errorText, title, kMBIconCritical | kMBOk);
}

void Err_BeforeReportHook() {}
