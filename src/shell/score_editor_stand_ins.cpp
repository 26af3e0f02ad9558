// TEMPORARY stand-ins for the score editor (score/score_editor.h), which is not built yet: the score
// view hands it keys, pointer movement and clicks, and the score dialogs their creation commands. Each call
// is written to the stand-in log; the editor's real code deletes this file (a name defined both here and
// there is a link error).
#include <string>

#include "platform/stand_in_log.h"
#include "platform/text.h"
#include "score/score_editor.h"

namespace {

void Log(const std::string& call) { TLStandInLogCall(call.c_str()); }

}  // namespace


// What the score dialogs read and store of the caret object: none; a stored text is noted.
bool GetTextItemText(std::u16string*) { return false; }
bool StoreTextItem(const char16_t* text, int style, bool replacing) {
  std::string units;
  for (const char16_t* at = text; *at != 0; ++at)
    units +=
        *at < 32 || *at == 126 ? "<" + std::to_string(*at) + ">" : Str_Utf16ToUtf8(std::u16string(1, *at));
  Log("StoreTextItem \"" + units + "\" " + std::to_string(style) + " " + std::to_string(replacing ? 1 : 0));
  return true;
}
