// The waveform window's title. The waveform window is the main window's document area, so its
// title is shown in the main window's title after the program's name (`UpdateWaveviewTitle`,
// main_window.cpp): "Melograver - little-tune.wav - at 100% *".
#include "shell/waveview_title.h"

#include <string>

#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

namespace {

// A text of the string tables, cut to `units` - 1 units; "%%" stands for a percent sign.
std::u16string Text(const char* key, int units) {
  TCHAR text[64] = {};
  Msg_Lookup(g_MsgDefaultFile, key, text, units);
  std::u16string plain = text;
  for (std::size_t at = plain.find(u"%%"); at != std::u16string::npos; at = plain.find(u"%%", at + 1))
    plain.erase(at, 1);
  return plain;
}

}  // namespace

std::u16string FormatWaveviewTitle(const TCHAR* documentPath, double zoom, bool saved, const TCHAR* extra) {
  std::u16string title = Str_LeafName(documentPath != nullptr ? documentPath : u"");
  title += Text("MGS_spacedhyphen", 16) + Text("MGS_at", 6) + Text("MGS_space", 6);
  title += Str_Utf8ToUtf16(std::to_string(static_cast<long long>(zoom * 100 / 4)));
  title += Text("MGS_percent", 8);
  if (!saved) title += Text("MGS_spacestar", 8);
  if (extra != nullptr) title += extra;
  return title;
}
