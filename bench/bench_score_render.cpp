// Score page drawing over a 40-page orchestral score made here: 16 staves, four systems of four
// 4/4 bars a page, with chords and accidentals, two voices, beamed eighths, rests and a bar rest.
// Each page is drawn as the printed page draws it (one pass into a recording context), and as the
// score window measures it; the rate is pages per second on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "common/run_folder_home.h"
#include "common/score_fixture.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"

namespace {

constexpr int kStaves = 16;
constexpr int kPages = 40;

std::string StaffObjects() {
  const std::string beamed =
      "raw:0c,10,00,00,c0,10 raw:0c,10,00,00,40,12 raw:0c,10,00,00,40,14 raw:0c,10,00,00,40,12";
  const std::string system =
      "q:16 q:18/2,22 e:16:v1& e:17:v1 q:20:v1 h:12,14,16 | e:16/3 e:17 e:18 r:q h:14 | " + beamed +
      " h:.12 r:e | R:1 | / ";
  std::string objects = "clef:treble key:+2 time:4/4 ";
  for (int page = 0; page < kPages; ++page) {
    for (int s = 0; s < 4; ++s) objects += system;
    objects += "// ";
  }
  return objects;
}

class OrchestralScore {
 public:
  OrchestralScore() {
    melo_test::UseRunFolderAsHome("melo-bench-render");
    std::string error;
    InitScoreFonts(&error);
    score_test::ScoreFixture fixture;
    const std::string objects = StaffObjects();
    for (int s = 0; s < kStaves; ++s) fixture.Staff(u"Violin", objects);
    fixture.Apply();
  }
};

const OrchestralScore& Score() {
  static OrchestralScore score;
  return score;
}

void DrawEveryPage(benchmark::State& state, bool print) {
  Score();
  host::draw::RecordingContext recording;
  Gdi_SetCurrentContext(&recording);
  static constexpr int kRect[4] = {-1000, -1000, 4000, 4000};
  int pages = 0;
  for (auto _ : state) {
    for (int page = 1; page <= g_ScorePageCount; ++page) {
      g_ScoreCurrentPage = page;
      if (print) {
        SetScorePrinting(true);
        DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
        SetScorePrinting(false);
      } else {
        g_ScoreDraw.measuring = 1;
        DrawScorePage(0, 0, nullptr, kRect, 0, nullptr);
      }
      recording.calls.clear();
      ++pages;
    }
  }
  Gdi_SetCurrentContext(nullptr);
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

void BM_PrintPages(benchmark::State& state) { DrawEveryPage(state, true); }
void BM_MeasurePages(benchmark::State& state) { DrawEveryPage(state, false); }

BENCHMARK(BM_PrintPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasurePages)->Unit(benchmark::kMillisecond);

}  // namespace
