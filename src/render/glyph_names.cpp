// The glyph name table: the 86 glyph names with their character codes, and lookup by name and
// row.
#include "render/glyph_names.h"

#include <cstddef>
#include <cstring>

// Keeps the glyph names in a heap table copied from a constant list. Drawing code looks up a name
// to get an entry pointer, and the pointer's place in the table gives the row number under which
// the glyph map files its art. The table must be built before any lookup; until then, and after it
// is freed, lookups find nothing.
GlyphNameTable g_GlyphNames;

namespace {

// An entry's position here becomes its row number. Codes may repeat: "dot", "rdot" and "staccato"
// share 46 but keep separate rows, so each can have its own art. The list must fill all
// kGlyphCount places, since a place left out would have a null name and break strcmp in FindGlyph.
constexpr GlyphEntry kGlyphRows[kGlyphCount] = {
    {"chead", 65},       {"mhead", 67},        {"sbhead", 69},        {"bhead", 70},
    {"xhead", 71},       {"sharp", 35},        {"flat", 36},          {"dsharp", 37},
    {"dflat", 38},       {"natural", 39},      {"natsharp", 40},      {"natflat", 41},
    {"tclef", 93},       {"aclef", 92},        {"bclef", 91},         {"tab", 107},
    {"tabs", 108},       {"dot", 46},          {"rdot", 46},          {"staccato", 46},
    {"accent", 116},     {"tenuto", 120},      {"plus", 119},         {"upbow", 122},
    {"downbow", 121},    {"fermatau", 118},    {"fermatad", 117},     {"marcatou", 113},
    {"marcatod", 112},   {"staccatissu", 115}, {"staccatissd", 114},  {"harmonic", 111},
    {"xrest", 43},       {"brest", 44},        {"sbrest", 45},        {"mrest", 47},
    {"crest", 48},       {"qrest", 49},        {"sqrest", 50},        {"dsqrest", 51},
    {"hdsqrest", 52},    {"shdsqrest", 53},    {"flagd1", 97},        {"flagd2", 99},
    {"flagd3", 101},     {"flagd4", 103},      {"flagd5", 105},       {"flagu1", 98},
    {"flagu2", 100},     {"flagu3", 102},      {"flagu4", 104},       {"flagu5", 106},
    {"repeatdots", 125}, {"bracket1", 123},    {"clefs8", 78},        {"clefs15", 79},
    {"44", 80},          {"24", 81},           {"timecount0", 90},    {"timecount1", 89},
    {"timecount2", 88},  {"timecount3", 87},   {"timecount4", 86},    {"timecount5", 85},
    {"timecount6", 84},  {"timecount7", 83},   {"timecount8", 82},    {"ts0", 54},
    {"ts1", 55},         {"ts2", 56},          {"ts3", 57},           {"ts4", 58},
    {"ts5", 59},         {"ts6", 60},          {"ts7", 61},           {"ts8", 62},
    {"ts9", 63},         {"pedalengage", 161}, {"pedalrelease", 162}, {"trill", 168},
    {"mordentu", 169},   {"mordentl", 170},    {"coda", 176},         {"segno", 177},
    {"turn", 172},       {"turni", 174},
};

}  // namespace

void InitGlyphNames() {
  // A second call keeps the existing table, so entry pointers already handed out stay valid.
  if (g_GlyphNames.count != 0) return;
  g_GlyphNames.rows = new GlyphEntry[kGlyphCount];
  std::memcpy(g_GlyphNames.rows, kGlyphRows, sizeof kGlyphRows);
  g_GlyphNames.count = kGlyphCount;
}

// Entry pointers from FindGlyph dangle after this. A repeated call does nothing, and
// InitGlyphNames can build the table again.
void FreeGlyphNames() {
  if (!g_GlyphNames.rows) return;
  g_GlyphNames.count = 0;
  delete[] g_GlyphNames.rows;
  g_GlyphNames.rows = nullptr;
}

// Compares names exactly, case included, from the first row on; a null name gives null.
const GlyphEntry* FindGlyph(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_GlyphNames.count; ++i) {
    if (std::strcmp(g_GlyphNames.rows[i].name, name) == 0) return &g_GlyphNames.rows[i];
  }
  return nullptr;
}

int GlyphRowOf(const GlyphEntry* entry) {
  if (!entry || !g_GlyphNames.rows) return -1;
  // Pointer subtraction counts entries, not bytes: the address of rows[5] gives 5.
  std::ptrdiff_t row = entry - g_GlyphNames.rows;
  return row >= 0 && row < g_GlyphNames.count ? static_cast<int>(row) : -1;
}
