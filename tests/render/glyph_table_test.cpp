/*
 * Tests the path from a glyph's name to ink on the page: the lookup in the name table, the choice
 * and caching of font sizes under the screen zoom, and the drawing itself, read back from a
 * recording or counted as pixels. The last two tests cover the text file that maps names to glyphs
 * of the installed music font, first its parser and then the start-up that loads it. That start-up
 * changes state shared by the whole program, so its test has to load the shipped map again at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/run_folder.h"
#include "host/cairo_draw.h"
#include "render/render_globals.h"
#include "render_fixture.h"
#include "score/score_globals.h"

namespace {

using Glyphs = ScoreDrawing;

TEST_F(Glyphs, LookupIsExactAndTheTableIsBuiltOnce) {
  ASSERT_EQ(g_GlyphNames.count, kGlyphCount);
  const GlyphEntry* dot = FindGlyph("dot");
  const GlyphEntry* rdot = FindGlyph("rdot");
  const GlyphEntry* staccato = FindGlyph("staccato");
  ASSERT_TRUE(dot && rdot && staccato);
  // The three names share code 46 yet have rows of their own, so a glyph is identified by its name
  // and not by its code.
  EXPECT_NE(dot, rdot);
  EXPECT_NE(rdot, staccato);
  EXPECT_EQ(dot->code, 46);
  EXPECT_EQ(rdot->code, 46);
  EXPECT_EQ(staccato->code, 46);
  // The case of letters counts: the table's name is "chead".
  EXPECT_EQ(FindGlyph("Chead"), nullptr);
  EXPECT_EQ(FindGlyph(""), nullptr);
  EXPECT_EQ(FindGlyph(nullptr), nullptr);
  EXPECT_EQ(FindGlyph("timecount8")->code, 82);
  EXPECT_EQ(FindGlyph("ts9")->code, 63);
  EXPECT_EQ(FindGlyph("flagu5")->code, 106);
  GlyphEntry* rows = g_GlyphNames.rows;
  // A second call must keep the same array, or entries already handed out by FindGlyph would no
  // longer point into the table.
  InitGlyphNames();
  EXPECT_EQ(g_GlyphNames.rows, rows);
  EXPECT_EQ(g_GlyphNames.count, kGlyphCount);
}

TEST_F(Glyphs, MusicFontSizes) {
  g_ScoreZoom.screenZoom = 1.5;
  SelectMusicFontSize(1, false);
  // The zoom is applied before the fraction is cut off: 48 x 24 / 19 x 1.5 = 90.9 gives 90. With
  // true, as below, the zoom is left out: 60 x 24 / 19 = 75.8 gives 75.
  EXPECT_EQ(Font_CurrentFace().size, std::trunc(48 * 24.0 / 19 * 1.5));
  EXPECT_EQ(Font_CurrentFace().family, "Glyphanote Extra");
  SelectMusicFontSize(60, true);
  EXPECT_EQ(Font_CurrentFace().size, std::trunc(60 * 24.0 / 19));
  EXPECT_EQ(CScoreFontCache::Get()->currentMusicSizeIndex, 60);
}

TEST_F(Glyphs, AZoomChangeRebuildsTheMusicSizesOnce) {
  CScoreFontCache* cache = CScoreFontCache::Get();
  ASSERT_NE(cache, nullptr);
  // This first plot brings the cache up to the current zoom, so that the count taken next is a
  // steady starting point.
  PlotGlyph("chead", 0, -1, 0, 0);
  int builds = cache->musicBuilds;
  PlotGlyph("chead", 0, -1, 10, 0);
  EXPECT_EQ(cache->musicBuilds, builds);
  g_ScoreZoom.screenZoom = 2;
  PlotGlyph("chead", 0, -1, 0, 0);
  PlotGlyph("sharp", 0, -1, 0, 0);
  // Two plots after the zoom change add three builds in total, so the sizes are not built again
  // for each glyph.
  EXPECT_EQ(cache->musicBuilds, builds + 3);
  // The cached size is 48 x 2, without the factor 24 / 19 that the selected face gets.
  EXPECT_NEAR(cache->musicSizes[1], 96, 1e-9);
  EXPECT_EQ(cache->ReadSize(-2), 16);
  EXPECT_EQ(cache->FileName(-3), "Tangerine_Regular_DeKerned.ttf");
  EXPECT_EQ(cache->ReadSize(5), 12);
}

TEST_F(Glyphs, GlyphIsDrawnAtTheFlippedDevicePointInTheCurrentColour) {
  g_ScoreZoom.screenZoom = 2;
  Gdi_SelectTableColour(11);
  // The text colour is made different from the table colour, to show that PlotGlyph draws in the
  // table colour and leaves the text colour as it was.
  RGBColor text = g_ColourGreen;
  Gdi_SetForeColour(&text);
  PlotGlyph("chead", 0, 0, 10, -20);
  ASSERT_EQ(recording.calls.size(), 1u);
  // 72 x 24/19 x 2 = 181 points; Emmentaler at 0.2639 of that.
  double em = 181 * GlyphMapScale();
  // At zoom 2 the point (10, -20) becomes (20, 40): both values are doubled and y changes sign,
  // since score heights grow upwards and device heights downwards.
  EXPECT_EQ(recording.calls[0], "glyph 262 20,40 " + host::draw::FormatNumber(em) + " 0.87,0,0,1");
  RGBColor after;
  Gdi_GetForeColour(&after);
  EXPECT_TRUE(Gdi_SameColour(after, g_ColourGreen));
  // The neighbouring glyph of the font: the crossed head's circled form.
  PlotGlyph("xhead", 1, 0, 0, 0);
  EXPECT_EQ(recording.calls[1].rfind("glyph 275 ", 0), 0u) << recording.calls[1];
}

// Every glyph of the table puts ink on the page at every size.
TEST_F(Glyphs, EveryGlyphHasInk) {
  g_ScoreZoom.screenZoom = 2;  // above 1.5, so that a "dot" is the font's glyph
  for (int row = 0; row < g_GlyphNames.count; ++row) {
    for (int size = 0; size < 3; ++size) {
      // A new image for each glyph and size keeps the ink of one from being counted for the next.
      // At zoom 2 the point (40, -60) lands on pixel (80, 120), well inside the image.
      host::draw::ImageTarget fresh(300, 300);
      Gdi_SetCurrentContext(&fresh.context());
      PlotGlyph(g_GlyphNames.rows[row].name, 0, size, 40, -60);
      EXPECT_GT(fresh.CountInk(0, 0, 300, 300), 4) << g_GlyphNames.rows[row].name << " " << size;
    }
  }
}

TEST(GlyphMap, ParsesEntriesAndRefusesDamage) {
  GlyphMapFile map;
  std::string error;
  // The entry reads as offsets 0 and 0.5, factor 1, then the glyphs; g2@1,-1 carries a position of
  // its own. The text after # is skipped.
  ASSERT_TRUE(ParseGlyphMap("font a.otf\nscale 0.25 # staff\nx 0 0.5 1 g1 g2@1,-1\n", &map, &error)) << error;
  ASSERT_EQ(map.entries.size(), 1u);
  EXPECT_EQ(map.entries[0].dy, 0.5);
  EXPECT_TRUE(map.entries[0].components[1].placed);
  EXPECT_EQ(map.entries[0].components[1].y, -1);
  struct Case {
    const char* text;
    const char* why;
  } const table[] = {
      {"scale 1\nx 0 0 1 g\n", "no \"font\" line"},
      {"font a\nx 0 0 1 g\n", "no \"scale\" line"},
      {"font a\nscale 0\n", "\"scale\" takes"},
      {"font a\nscale 1\nx 0 0 1\n", "an entry needs"},
      {"font a\nscale 1\nx 0 0 nan g\n", "bad offset or factor"},
      {"font a\nscale 1\nx 1e9 0 1 g\n", "bad offset or factor"},
      {"font a\nscale 1\nx 0 0 1 g@1\n", "bad glyph"},
      {"font a\nscale 1\nx 0 0 1 a b c d e f g h i\n", "too many glyphs"},
  };
  // Each text breaks one rule, and the message must name that rule. "nan" and 1e9 are refused
  // although both can be read as floating-point numbers.
  for (const Case& c : table) {
    GlyphMapFile out;
    EXPECT_FALSE(ParseGlyphMap(c.text, &out, &error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(GlyphMap, AMissingGlyphOrFontIsAClearStartUpError) {
  std::string path = (melo_test::RunFolder("melo-test") / "melo-glyphmap-test.txt").string();
  {
    // The inner block closes the stream, so the text is on disk before the map is loaded.
    std::ofstream out(path);
    out << "font emmentaler-20.otf\nscale 0.25\nchead 0 0 1 noteheads.nosuch\n";
  }
  std::string error;
  EXPECT_FALSE(InitScoreFontsFrom(path, &error));
  // One message reports both the glyph the font lacks and a table name, "sharp", that has no entry
  // in the map, so loading does not stop at the first problem.
  EXPECT_NE(error.find("chead=noteheads.nosuch"), std::string::npos) << error;
  EXPECT_NE(error.find("sharp=(none)"), std::string::npos) << error;
  {
    std::ofstream out(path);
    out << "font no-such-music-font.otf\nscale 0.25\n";
  }
  EXPECT_FALSE(InitScoreFontsFrom(path, &error));
  EXPECT_NE(error.find("is not installed"), std::string::npos) << error;
  EXPECT_FALSE(InitScoreFontsFrom(path + ".missing", &error));
  EXPECT_NE(error.find("is missing"), std::string::npos) << error;
  std::filesystem::remove(path);
  ASSERT_TRUE(InitScoreFonts(&error)) << error;  // the shipped map again for later tests
}

}  // namespace
