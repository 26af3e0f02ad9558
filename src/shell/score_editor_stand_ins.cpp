// TEMPORARY stand-ins for the score editor (score/score_editor.h), which is not built yet: the score
// view hands it keys, pointer movement and clicks, and the score dialogs their creation commands. Each call
// is written to the stand-in log; the editor's real code deletes this file (a name defined both here and
// there is a link error).
#include <string>

#include "platform/stand_in_log.h"
#include "score/score_editor.h"

namespace {

void Log(const std::string& call) { TLStandInLogCall(call.c_str()); }

}  // namespace

bool KeypadHandleKey(int keypadCode) {
  Log("KeypadHandleKey(" + std::to_string(keypadCode) + ")");
  return false;
}

