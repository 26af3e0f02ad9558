// The texts of the dialogs' controls: numbers read from text fields and shown in them (decimal, as
// the dialogs' fields give them: an empty field is no value, text that is not a number reads as
// 0), the message texts of labels and button titles, and the plain pieces of a dialog's form (an
// empty form, a field).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/windows/dialog_windows.h"

// The decimal value at the start of `text` (leading blanks and a sign allowed, the digits up to
// the first other character; 0 when there are none, limited to the int32 range); no value for an
// empty text.
std::optional<int32_t> Dialog_FieldNumber(const std::u16string& text);
// `number` as "%d" gives it.
std::u16string Dialog_NumberText(int32_t number);
// The message text of `key` (`Msg_LookupKey`, at most 255 units).
std::u16string Dialog_Text(const char* key);

// A control of a dialog's form with its name, kind, label and value (the rest as a field starts).
host::ui::DialogField Dialog_Field(const char* name, host::ui::DialogFieldKind kind, const std::string& label,
                                   const std::string& value);
// An empty form: the dialog's name (its nib name), title, mode and content width in pixels.
host::ui::DialogForm Dialog_Form(const char* name, const char* title, host::ui::DialogMode mode, int width);
