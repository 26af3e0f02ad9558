// The texts of the dialogs' controls (dialog_texts.h).
#include "dialogs/dialog_texts.h"

#include <algorithm>
#include <limits>

#include "platform/messages/message_tables.h"
#include "platform/text/text.h"

// Reads numbers out of field texts, turns numbers and message keys into display text, and fills in
// the plain parts of a form. The helpers keep no state of their own, so they can be called in any
// order. An empty text gives no value, but blanks, a lone sign or letters give 0, so a caller can
// tell an emptied field from a typed zero or junk.
std::optional<int32_t> Dialog_FieldNumber(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    // Holding the value at 2147483648, one past the int32 maximum, keeps long digit runs from
    // overflowing the int64 and still lets "-2147483648" come out exact; without the minus, the
    // clamp below gives 2147483647.
    value =
        std::min<int64_t>(value * 10 + (text[at] - u'0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::u16string Dialog_NumberText(int32_t number) { return Str_Utf8ToUtf16(std::to_string(number)); }

std::u16string Dialog_Text(const char* key) {
  constexpr int kUnits = 256;
  TCHAR text[kUnits] = {};
  Msg_LookupKey(key, text, kUnits);
  return text;
}

host::ui::DialogField Dialog_Field(const char* name, host::ui::DialogFieldKind kind, const std::string& label,
                                   const std::string& value) {
  host::ui::DialogField field;
  field.name = name;
  field.kind = kind;
  field.label = label;
  field.value = value;
  return field;
}

host::ui::DialogForm Dialog_Form(const char* name, const char* title, host::ui::DialogMode mode, int width) {
  host::ui::DialogForm form;
  form.name = name;
  form.title = title;
  form.mode = mode;
  form.width = width;
  return form;
}
