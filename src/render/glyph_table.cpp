// The glyph name table with its character codes, lookup by name, plotting a glyph's art at a
// document point, and the music font sizes in use.
#include "render/glyph_table.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "host/draw_context.h"
#include "platform/drawing.h"
#include "platform/font_layer.h"
#include "platform/platform_globals.h"
#include "render/glyph_map.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_font_cache.h"
#include "score/score_view.h"

GlyphNameTable g_GlyphNames;

namespace {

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

host::draw::ColourF ColourOf(RGBColor c) {
  return host::draw::ColourF{(c.red >> 8) / 255.0f, (c.green >> 8) / 255.0f, (c.blue >> 8) / 255.0f, 1.0f};
}

// Draws a glyph's components with its origin at the view point (x, y), the music font at
// `points` device units.
void DrawArt(host::draw::Context* context, const GlyphArt& art, int codeOffset, double x, double y,
             double points, RGBColor colour) {
  double em = points * GlyphMapScale() * art.factor;
  double space = points * GlyphMapScale() / 4;  // a staff space of the drawn size
  double penX = x + art.dx * space;
  double baseY = y - art.dy * space;
  for (std::size_t i = 0; i < art.components.size(); ++i) {
    const GlyphComponent& c = art.components[i];
    std::uint32_t index = c.glyphIndex;
    if (i == 0 && codeOffset != 0) index = static_cast<std::uint32_t>(index + codeOffset);
    double gx = c.placed ? x + (art.dx + c.x) * space : penX;
    double gy = c.placed ? baseY - c.y * space : baseY;
    context->DrawMusicGlyph(index, gx, gy, em, ColourOf(colour));
    penX = gx + c.advance * em;
    if (codeOffset != 0) break;  // a neighbouring glyph stands alone
  }
}

}  // namespace

void InitGlyphNames() {
  if (g_GlyphNames.count != 0) return;
  g_GlyphNames.rows = new GlyphEntry[kGlyphCount];
  std::memcpy(g_GlyphNames.rows, kGlyphRows, sizeof kGlyphRows);
  g_GlyphNames.count = kGlyphCount;
}

void FreeGlyphNames() {
  if (!g_GlyphNames.rows) return;
  g_GlyphNames.count = 0;
  delete[] g_GlyphNames.rows;
  g_GlyphNames.rows = nullptr;
}

const GlyphEntry* FindGlyph(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_GlyphNames.count; ++i) {
    if (std::strcmp(g_GlyphNames.rows[i].name, name) == 0) return &g_GlyphNames.rows[i];
  }
  return nullptr;
}

int GlyphRowOf(const GlyphEntry* entry) {
  if (!entry || !g_GlyphNames.rows) return -1;
  std::ptrdiff_t row = entry - g_GlyphNames.rows;
  return row >= 0 && row < g_GlyphNames.count ? static_cast<int>(row) : -1;
}

void PlotGlyphChar(const GlyphEntry* entry, int codeOffset, double x, double y) {
  const GlyphArt* art = GlyphArtForRow(GlyphRowOf(entry));
  if (!art) return;
  RGBColor saved;
  Gdi_GetForeColour(&saved);
  RGBColor ink = g_Gdi.colour;
  Gdi_SetForeColour(&ink);
  host::draw::Context* context = Gdi_GetCurrentContext();
  if (IsScoreDrawingOn() && context) {
    DrawArt(context, *art, codeOffset, ScoreToDeviceX(x), -ScoreToDeviceY(y), Font_CurrentFace().size, ink);
  }
  Gdi_SetForeColour(&saved);
}

int DrawGlyphChar(const GlyphEntry* entry, host::draw::Context* context, int x, int y, void*) {
  const GlyphArt* art = GlyphArtForRow(GlyphRowOf(entry));
  if (!art || !context) return 0;
  RGBColor ink;
  Gdi_GetForeColour(&ink);
  DrawArt(context, *art, 0, x, y, Font_CurrentFace().size, ink);
  return 0;
}

void SetMusicFont(double size, bool direct) {
  Font_SetFont(u"Glyphanote Extra", 0, std::trunc(ScaleMusicFontSize(direct, size)));
}

void SelectMusicFontSize(int index, bool direct) {
  double points = direct ? index : MusicFontSizeTable[index < 0 ? 0 : index > 2 ? 2 : index];
  SetMusicFont(points, direct);
  if (CScoreFontCache* cache = CScoreFontCache::Get()) cache->SetCurrentMusicSizeIndex(index);
}

void RefreshMusicFontSizes(host::draw::Context*, bool force) {
  CScoreFontCache* cache = CScoreFontCache::Get();
  if (!cache) return;
  double scale = GetViewScale();
  if (cache->IsMusicSizeBuilt(0) && cache->musicViewScale == static_cast<float>(scale) && !force) {
    return;
  }
  if (cache->IsMusicSizeBuilt(0)) ReleaseMusicFontSizes();
  for (int index = 0; index < 3; ++index) cache->RefreshMusicSize(index, scale);
}

void ReleaseMusicFontSizes() {
  CScoreFontCache* cache = CScoreFontCache::Get();
  if (!cache) return;
  for (int index = 0; index < 3; ++index) {
    if (cache->IsMusicSizeBuilt(index)) cache->ReleaseMusicSize(index);
  }
}
