// Fuzz target for the score page drawing over streams of any content.
//
// Input: as for fuzz_score_file (bit 0 of byte 0 picks the "Backup" form, bit 1 asks for the
// up-conversion of old files; the rest is the file). Whatever the score reader accepts becomes
// the score document; each of its first pages is then measured, painted on screen and drawn in
// print mode into a recording context, through the same page drawing as the score window. A
// damaged stream draws what it can; a crash, a sanitizer report, a read past a stream or a walk
// that does not end is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/font_leaks.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "score/pages/score_pages.h"
#include "score_input.h"

namespace {

constexpr int kPagesDrawn = 4;

bool FontsReady() {
  static const bool ready = [] {
    std::string error;
    return InitScoreFonts(&error);
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !FontsReady()) return 0;
  if (!PutFuzzScore(data + 1, size - 1, (data[0] & 1) != 0, (data[0] & 2) != 0)) return 0;
  host::draw::RecordingContext recording;
  Gdi_SetCurrentContext(&recording);
  static constexpr int kScreen[4] = {-1000, -1000, 4000, 4000};
  for (int page = 1; page <= g_ScorePageCount && page <= kPagesDrawn; ++page) {
    g_ScoreCurrentPage = page;
    ClearCurrentPageLayout();
    g_ScoreDraw.measuring = 1;
    DrawScorePage(0, 0, nullptr, kScreen, 0, nullptr);
    DrawScorePage(1, 1, nullptr, kScreen, 0, nullptr);
    SetScorePrinting(true);
    DrawScorePage(1, 1, &recording, kScreen, 1, nullptr);
    SetScorePrinting(false);
    recording.calls.clear();
  }
  Gdi_SetCurrentContext(nullptr);
  ResetRenderGlobals();
  ResetScoreDocumentForTests();
  return 0;
}
