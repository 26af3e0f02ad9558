// Plotting a glyph's art at a document point, and the music font sizes in use.
#include "render/glyph_table.h"

#include <cmath>
#include <memory>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/graphics_objects.h"
#include "platform/platform_globals.h"
#include "render/glyph_map.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_font_cache.h"
#include "score/view/score_view.h"

namespace {

// Draws glyph art from the glyph map and looks after the music font sizes. Plotting finds an
// entry's art by its row, converts the document point to view coordinates and draws the components
// one after another at the current font's size. The font must therefore be selected before a glyph
// is plotted. The cached sizes are rebuilt together when the view scale changes.
host::draw::ColourF ColourOf(RGBColor c) {
  // The high byte of each channel is used: 65535 becomes 255 and then 1.0.
  return host::draw::ColourF{(c.red >> 8) / 255.0f, (c.green >> 8) / 255.0f, (c.blue >> 8) / 255.0f, 1.0f};
}

// Draws a glyph's components with its origin at the view point (x, y), the music font at
// `points` device units.
void DrawArt(host::draw::Context* context, const GlyphArt& art, int codeOffset, double x, double y,
             double points, RGBColor colour) {
  double em = points * GlyphMapScale() * art.factor;
  // Leaves out the art's factor, so changing a glyph's size does not move its offsets. At 72
  // points and scale 0.2639 the em is about 19 and the space about 4.75.
  double space = points * GlyphMapScale() / 4;  // a staff space of the drawn size
  double penX = x + art.dx * space;
  double baseY = y - art.dy * space;
  for (std::size_t i = 0; i < art.components.size(); ++i) {
    const GlyphComponent& c = art.components[i];
    std::uint32_t index = c.glyphIndex;
    // Only the first component is moved on, and the loop ends after it.
    if (i == 0 && codeOffset != 0) index = static_cast<std::uint32_t>(index + codeOffset);
    // A placed component is measured from the glyph's origin, not from the pen, but the pen still
    // continues from its end.
    double gx = c.placed ? x + (art.dx + c.x) * space : penX;
    // Offsets count upwards while y grows downwards here, hence the subtraction.
    double gy = c.placed ? baseY - c.y * space : baseY;
    context->DrawMusicGlyph(index, gx, gy, em, ColourOf(colour));
    penX = gx + c.advance * em;
    if (codeOffset != 0) break;  // a neighbouring glyph stands alone
  }
}

}  // namespace

void PlotGlyphChar(const GlyphEntry* entry, int codeOffset, double x, double y) {
  const GlyphArt* art = GlyphArtForRow(GlyphRowOf(entry));
  // Covers an unknown entry as well as fonts that are not set up yet.
  if (!art) return;
  RGBColor saved;
  Gdi_GetForeColour(&saved);
  // Draws in the score colour; the previous fore colour is put back at the end, even when nothing
  // was drawn.
  RGBColor ink = g_Gdi.colour;
  Gdi_SetForeColour(&ink);
  host::draw::Context* context = Gdi_GetCurrentContext();
  if (IsScoreDrawingOn() && context) {
    DrawArt(context, *art, codeOffset, ScoreToDeviceX(x), -ScoreToDeviceY(y), Font_CurrentFace().size, ink);
  }
  Gdi_SetForeColour(&saved);
}

// Takes x and y as they are and uses the current fore colour, unlike PlotGlyphChar.
int DrawGlyphChar(const GlyphEntry* entry, host::draw::Context* context, int x, int y, void*) {
  const GlyphArt* art = GlyphArtForRow(GlyphRowOf(entry));
  if (!art || !context) return 0;
  RGBColor ink;
  Gdi_GetForeColour(&ink);
  DrawArt(context, *art, 0, x, y, Font_CurrentFace().size, ink);
  return 0;
}

void SetMusicFont(double size, bool direct) {
  // The fraction is cut off after scaling, so the font gets a whole size.
  Font_SetFont(u"Glyphanote Extra", 0, std::trunc(ScaleMusicFontSize(direct, size)));
}

void SelectMusicFontSize(int index, bool direct) {
  // A size index out of range is clamped: -1 gives 72 points and 5 gives 32.
  double points = direct ? index : MusicFontSizeTable[index < 0 ? 0 : index > 2 ? 2 : index];
  SetMusicFont(points, direct);
  if (CScoreFontCache* cache = CScoreFontCache::Get()) cache->SetCurrentMusicSizeIndex(index);
}

void RefreshMusicFontSizes(host::draw::Context*, bool force) {
  CScoreFontCache* cache = CScoreFontCache::Get();
  if (!cache) return;
  double scale = GetViewScale();
  // Size 0 stands for all three, as they are built together. The scale is cast to float to match
  // the stored value; a plain double could differ on each call and force a rebuild.
  if (cache->IsMusicSizeBuilt(0) && cache->musicViewScale == static_cast<float>(scale) && !force) {
    return;
  }
  // The old sizes are released before new ones are built in their place.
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
