// The table of built-in numbered notation strings and Res_LoadString, which copies one into
// a buffer.
#include "score/objects/score_strings.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps numeric ids to fixed UTF-16 strings and copies the chosen one into the caller's buffer.
// `Res_LoadString` scans the table from the front, so entries need no particular order, and the
// first would win if an id appeared twice. An unknown id yields an empty string instead of an
// error.
struct NumberedString {
  int id;
  const char16_t* text;
};

// Several ids share one text, so an id cannot be recovered from its string.
constexpr NumberedString kStrings[] = {
    {396, u"Expression"},
    {397, u"Technique"},
    {398, u"Tempo"},
    {399, u"Lyrics"},
    {400, u"Rehearsal Mark"},
    {401, u"Miscellaneous (Staff)"},
    {402, u"Coda"},
    {403, u"Segno"},
    {404, u"Repeat Ending"},
    {1156, u"-line percussion staff"},
    {1157, u"-line percussion staff"},
    {1158, u"-line percussion staff"},
    {1159, u"-line bass TAB staff"},
    {1160, u"-line staff"},
    {1161, u"-line TAB staff"},
    {1162, u"-line staff"},
    {1163, u"-line staff"},
    {1164, u"-line staff"},
    {1229, u"Title"},
    {1230, u"Subtitle"},
    {1231, u"Composer"},
    {1232, u"Lyricist"},
    {1233, u"Copyright"},
    {1234, u"Miscellaneous (Page)"},
    {1271, u"Letter"},
    {1272, u"Tabloid (11 x 17)"},
    {1273, u"A5"},
    {1274, u"B5"},
    {1275, u"A4"},
    {1276, u"B4"},
    {1277, u"A3"},
    {1278, u"Band (5 x 7)"},
    {1279, u"Statement (5.5 x 8.5)"},
    {1280, u"Hymn (5.75 x 8.25)"},
    {1281, u"Octavo (6.75 x 10.5)"},
    {1282, u"Executive (7.25 x 10.5)"},
    {1283, u"Quarto"},
    {1284, u"Concert (9 x 12)"},
    {1285, u"Folio (8.5 x 13)"},
    {1286, u"Legal (8.5 x 14)"},
    {1287, u"Part (9.5 x 12.5)"},
    {1288, u"Part (10 x 13)"},
    {1293, u"Reserved"},
    {1294, u"<32nd>"},
    {1295, u"<16th>"},
    {1296, u"<Eighth>"},
    {1297, u"<Quarter>"},
    {1298, u"<Half>"},
    {1299, u"<Whole>"},
    {1300, u"<Dotted>"},
    {1301, u"Reserved"},
};

}  // namespace

void Res_LoadString(TCHAR* buffer, int id) {
  const auto* found = std::find_if(std::begin(kStrings), std::end(kStrings),
                                   [id](const NumberedString& s) { return s.id == id; });
  const char16_t* text = found == std::end(kStrings) ? u"" : found->text;
  // No buffer size is passed in, so the caller must provide room for the text and its closing
  // zero: 24 units for the longest entry here, "Executive (7.25 x 10.5)".
  size_t n = 0;
  for (; text[n] != 0; ++n) buffer[n] = text[n];
  buffer[n] = 0;
}
