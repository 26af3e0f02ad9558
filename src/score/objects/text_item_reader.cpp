// Reading the characters of score text objects.
#include "score/objects/text_item_reader.h"

#include <algorithm>

#include "platform/files/byte_reader.h"
#include "score/objects/score_strings.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"

// Adds the style's header bytes to the version's field offset, so a Repeat Ending starts at that
// offset plus 3 and a page text at plus 4.
int TextItemCharacterOffset(const uint8_t* item, int version) {
  const int style = item[0] >> 3;
  int header = 0;
  switch (TextGroupOf(style)) {
    case TextGroup::kOffset:
      header = style == 12 ? 3 : 2;
      break;
    case TextGroup::kPage:
      header = 4;
      break;
    default:
      header = 0;
      break;
  }
  return TextFieldOffset(version) + header;
}

// Collects the text in `raw` first, bounded by the object's own length, then copies or strips it
// into `out`.
void ReadTextItem(const uint8_t* item, int version, TCHAR out[256], bool tokens, bool strip) {
  const int length = ScoreObjectLengthIn(item, 3, version);
  const int from = TextItemCharacterOffset(item, version);
  TCHAR raw[256];
  int n = 0;
  const size_t step = version >= 3 ? 2 : 1;
  ByteReader units(item, static_cast<size_t>(std::max(length, 0)));
  units.Skip(from);
  // Stopping at 255 units keeps the last slot of `raw` for the terminator.
  while (n < 255 && units.ok() && units.remaining() >= step) {
    const TCHAR unit = static_cast<TCHAR>(units.Unsigned(step));
    if (unit == 0) break;
    if (tokens && unit >= 1 && unit <= 7) {
      TCHAR token[32];
      // Unit 1 loads string 1294 and unit 7 string 1300; a token that does not fit is cut.
      Res_LoadString(token, 1293 + unit);
      for (int t = 0; token[t] != 0 && n < 255; ++t) raw[n++] = token[t];
      continue;
    }
    raw[n++] = unit;
  }
  raw[n] = 0;
  if (strip) {
    StripControlChars(raw, out);
  } else {
    for (int i = 0; i <= n; ++i) out[i] = raw[i];
  }
}
