// Writing the open score's pages to PDF and PNG.
#include "shell/score_pages_output.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/cairo_draw.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "render/page_output.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "score/pages/score_page_switch.h"
#include "score/score_document.h"

namespace {

// Draws the open score page by page, either into PDF and PNG targets or into a recording surface
// used only to count the pages drawn. Drawing works on the current page, so both entry points
// remember it, step through the pages with GoToScorePage and switch back at the end. Every page
// goes through DrawPage, which scales the context around the actual drawing.
bool DrawPage(host::draw::Context& context, double unitsPerPoint) {
  context.Scale(1 / kPrintTextScale, 1 / kPrintTextScale);
  const bool drawn = DrawCurrentPageInto(&context, unitsPerPoint);
  // Undoes the scale above, because the PDF and recording contexts are used again for the next
  // page and would otherwise shrink further each time.
  context.Scale(kPrintTextScale, kPrintTextScale);
  return drawn;
}

}  // namespace

ScorePagesWritten Shell_WriteScorePages(const std::string& pdfPath, const std::string& pngFolder, int dpi) {
  ScorePagesWritten result;
  if (g_ScorePageCount <= 0) {
    result.error = "the score has no pages";
    return result;
  }
  const int startPage = g_ScoreCurrentPage;
  if (!pngFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(pngFolder, error);
    // A folder that already exists is no error. Returning here is fine because no page has been
    // switched yet.
    if (error) {
      result.error = "cannot make " + pngFolder;
      return result;
    }
  }
  std::unique_ptr<host::draw::PdfTarget> pdf;
  bool ok = true;
  for (int page = 1; page <= g_ScorePageCount && ok; ++page) {
    if (page != g_ScoreCurrentPage) GoToScorePage(page, false, false, false);
    const double widthPt = ScorePageWidthPoints(), heightPt = ScorePageHeightPoints();
    if (!pdfPath.empty()) {
      // Made on the first pass because it needs a page size, which is known only once a page is
      // current.
      if (!pdf) pdf = std::make_unique<host::draw::PdfTarget>(pdfPath, widthPt, heightPt);
      if (!pdf->ok()) {
        result.error = "cannot write " + pdfPath;
        ok = false;
        // Leaves the loop instead of returning, so that the PDF is still finished and the starting
        // page put back.
        break;
      }
      DrawPage(pdf->context(), 1);
      pdf->NextPage();
    }
    if (!pngFolder.empty()) {
      const double unitsPerPoint = dpi / 72.0;
      // Adding 0.5 rounds to the nearest pixel: 595 points at 150 dpi is 1239.58, which becomes
      // 1240.
      host::draw::ImageTarget image(static_cast<int>(widthPt * unitsPerPoint + 0.5),
                                    static_cast<int>(heightPt * unitsPerPoint + 0.5));
      DrawPage(image.context(), unitsPerPoint);
      char name[32];
      std::snprintf(name, sizeof name, "page-%03d.png", page);
      const std::string path = (std::filesystem::path(pngFolder) / name).string();
      if (!image.WritePng(path)) {
        result.error = "cannot write " + path;
        ok = false;
        break;
      }
    }
    // Counts a page only after every requested output of it has succeeded.
    ++result.pages;
  }
  // Finish runs even after a failure, since `ok` is tested last; that test keeps the earlier error
  // from being overwritten.
  if (pdf && !pdf->Finish() && ok) {
    result.error = "cannot write " + pdfPath;
    ok = false;
  }
  if (startPage >= 1 && startPage != g_ScoreCurrentPage) GoToScorePage(startPage, false, false, false);
  result.ok = ok;
  return result;
}

int Shell_DrawScorePagesHeadless() {
  if (!ScoreFontsReady()) {
    std::string error;
    InitScoreFonts(&error);  // without the font the pages are laid out and drawn without glyphs
  }
  const int startPage = g_ScoreCurrentPage;
  host::draw::RecordingContext recording;
  int drawn = 0;
  for (int page = 1; page <= g_ScorePageCount; ++page) {
    if (page != g_ScoreCurrentPage) GoToScorePage(page, false, false, false);
    SetScoreMeasuring(true);
    static constexpr int kRect[4] = {0, 0, 100, 100};
    DrawScorePage(0, 0, nullptr, kRect, 0, nullptr);
    if (DrawPage(recording, 1)) ++drawn;
    // Only the count matters, so the recorded calls are dropped before they pile up over a long
    // score.
    recording.calls.clear();
  }
  if (startPage >= 1 && startPage != g_ScoreCurrentPage) GoToScorePage(startPage, false, false, false);
  return drawn;
}
