// Drawing speed: 10,000 music glyphs and 10,000 styled text runs into an image surface, through
// the same calls the score drawing makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cairo_draw.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "render/glyph_table.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_zoom.h"
#include "render/text_styles.h"
#include "score/score_globals.h"

namespace {

constexpr int kItems = 10000;

// Runs its set-up once for both benchmarks, outside their timed loops. Without the score fonts the
// whole program exits with status 1.
void StartDrawing() {
  static bool started = false;
  if (started) return;
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "bench_drawing: %s\n", error.c_str());
    std::exit(1);
  }
  Gdi_Initialise();
  g_ScoreZoom.screenZoom = 1.33;
  started = true;
}

void BM_Glyphs(benchmark::State& state) {
  StartDrawing();
  host::draw::ImageTarget image(1200, 1600);
  Gdi_SetCurrentContext(&image.context());
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      const GlyphEntry& entry = g_GlyphNames.rows[i % g_GlyphNames.count];
      // A hundred glyphs to a row, 9 units apart: item 250 lands in column 50 of row 2, at x =
      // 450, y = -18.
      PlotGlyph(entry.name, 0, i % 3, (i % 100) * 9.0, -((i / 100) % 120) * 9.0);
    }
  }
  // The drawing layer was given a pointer to the local image's context, so it is cleared before
  // the image is destroyed.
  Gdi_SetCurrentContext(nullptr);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Glyphs)->Unit(benchmark::kMillisecond);

void BM_TextRuns(benchmark::State& state) {
  StartDrawing();
  host::draw::ImageTarget image(1200, 1600);
  Gdi_SetCurrentContext(&image.context());
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      // Eight columns by 90 rows fit the image. After 720 runs the positions repeat and text is
      // drawn over earlier text: item 721 is at x = 140, y = 0 again.
      DrawStyledTextRun(u"Allegro ma non troppo", 7, i % kTextStyleCount, false, false, false,
                        (i % 8) * 140.0, ((i / 8) % 90) * 17.0, true, false, true);
    }
  }
  Gdi_SetCurrentContext(nullptr);
  // Counts single text runs, so the reported rate is runs per second, not passes of 10,000.
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TextRuns)->Unit(benchmark::kMillisecond);

}  // namespace
