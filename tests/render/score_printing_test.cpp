// Printing the score: where a page lands on the paper, the range of pages printed, what the print
// leaves behind, and the print that cannot be made.
#include "render/score_printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "host/cairo_draw.h"
#include "host/print.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "render/render_fixture.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/files/score_closing.h"
#include "score/pages/score_page_switch.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

namespace {

const PrintMargins kGeneralMargins;  // top 185, left 145, bottom 130, right 145

TEST(PrintGeometry, ThePageWithItsMarginsIsFittedOntoThePaper) {
  struct Case {
    const char* what;
    PrintPaper paper;
    PrintMargins margins;
    double pageWidthPx, pageHeightPx;
    PrintPageMetrics expected;  // content w, h; printed w, h; offset x, y
  } const kCases[] = {
      // An A4 page on A4 paper printed to its edges: nearly its own size, a point from the top.
      {"A4 on A4", {595, 842, 0, 0, 595, 842}, kGeneralMargins, 2480, 3508, {8987, 12918, 559, 804, 0, -1}},
      // Letter paper with a printable area 18 points in: the page is taller in proportion, so
      // it fills the printable height and is centred across.
      {"A4 on letter",
       {612, 792, 18, 18, 576, 756},
       kGeneralMargins,
       2480,
       3508,
       {8987, 12918, 524, 753, 10, -20}},
      // A landscape page on portrait paper fills the width.
      {"landscape page",
       {595, 842, 0, 0, 595, 842},
       kGeneralMargins,
       3508,
       2480,
       {12934, 8971, 570, 396, -1, -1}},
      // A portrait page on landscape paper fills the height and stands in the middle.
      {"landscape paper",
       {842, 595, 0, 0, 842, 595},
       kGeneralMargins,
       2480,
       3508,
       {8987, 12918, 395, 568, 298, -1}},
      // Without margins the page fills the paper.
      {"no margins", {595, 842, 0, 0, 595, 842}, {0, 0, 0, 0}, 2480, 3508, {9531, 13526, 593, 842, 1, 0}},
      // Paper without a printable area prints nothing.
      {"no printable area", {595, 842, 0, 0, 0, 0}, kGeneralMargins, 2480, 3508, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const PrintPageMetrics m = GetPrintPageMetrics(c.paper, c.margins, c.pageWidthPx, c.pageHeightPx, 0.24);
    EXPECT_EQ(m.contentWidth, c.expected.contentWidth);
    EXPECT_EQ(m.contentHeight, c.expected.contentHeight);
    EXPECT_EQ(m.printedWidth, c.expected.printedWidth);
    EXPECT_EQ(m.printedHeight, c.expected.printedHeight);
    EXPECT_EQ(m.offsetX, c.expected.offsetX);
    EXPECT_EQ(m.offsetY, c.expected.offsetY);
    // The printed content never spills over the printable area.
    EXPECT_LE(m.printedWidth, c.paper.printableWidth);
    EXPECT_LE(m.printedHeight, c.paper.printableHeight);
  }
  EXPECT_NEAR(PrintZoom(GetPrintPageMetrics({595, 842, 0, 0, 595, 842}, kGeneralMargins, 2480, 3508, 0.24)),
              16.0 * 804 / 12918, 1e-12);
  EXPECT_EQ(PrintZoom(PrintPageMetrics{}), 0);
}

// A three-page score with a page layout on each page.
class ScorePrinting : public ScoreDrawing {
 protected:
  void SetUp() override {
    ScoreDrawing::SetUp();
    score_test::ScoreFixture()
        .Staff(u"A", "q:16 | / // q:17 | / // q:18 | / //")
        .Staff(u"B", "w:9 | / // w:9 | / // w:9 | / //")
        .PageData()
        .Apply();
    ASSERT_EQ(g_ScorePageCount, 3);
    folder_ = melo_test::TestHome() / "printed";
    std::filesystem::create_directories(folder_);
    pdf_ = (folder_ / "score.pdf").string();
    std::filesystem::remove(pdf_);
  }

  // Number of pages of a PDF file that Cairo wrote.
  static int PdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1)) {
      pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    }
    return pages;
  }

  std::filesystem::path folder_;
  std::string pdf_;
};

TEST_F(ScorePrinting, TheChosenRangeIsClampedToThePagesAndTheShownPageComesBack) {
  struct Case {
    int first, last;
    int pages;
    std::vector<int> progress;  // percentages shown
  } const kCases[] = {
      {2, 99, 2, {50, 100}},     // beyond the page count: up to the last page
      {0, 2, 2, {50, 100}},      // a range starting at 0 starts at 1
      {0, 0, 3, {33, 66, 100}},  // no range: every page
      {3, 3, 1, {100}},
  };
  static std::vector<int> shown;
  static int bars = 0;
  g_Hooks.progressBegin = [](const TCHAR*) {
    ++bars;
    return 1;
  };
  g_Hooks.progressSet = [](int32_t percent) { shown.push_back(percent); };
  g_Hooks.progressEnd = [] { --bars; };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    shown.clear();
    if (g_ScoreCurrentPage != 2) {
      ASSERT_TRUE(GoToScorePage(2, false, false, false));
    }
    const double zoom = g_ScoreZoom.screenZoom;
    host::print::Headless_QueuePrintAnswer(pdf_, c.first, c.last);
    EXPECT_EQ(PrintScore(), PrintOutcome::Printed);
    EXPECT_EQ(PdfPages(pdf_), c.pages);
    EXPECT_FALSE(std::filesystem::exists(pdf_ + ".tmp"));
    EXPECT_EQ(g_ScoreCurrentPage, 2);
    EXPECT_EQ(g_ScoreDraw.printing, 0);
    EXPECT_EQ(g_ScoreZoom.screenZoom, zoom);
    EXPECT_EQ(shown, c.progress);
    EXPECT_EQ(bars, 0);  // the bar was taken down
  }
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

TEST_F(ScorePrinting, ACancelledPanelPrintsNothingAndAnUnwritableFileIsReported) {
  // No answer: the panel was cancelled.
  EXPECT_EQ(PrintScore(), PrintOutcome::Cancelled);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());

  // A file that cannot be made: reported, and an older file of that name stays as it was.
  const std::string blocked = (folder_ / "no-such-folder" / "score.pdf").string();
  host::print::Headless_QueuePrintAnswer(blocked, 1, 3);
  EXPECT_EQ(PrintScore(), PrintOutcome::NoPrinter);
  ASSERT_EQ(host::ui::Headless_Alerts().size(), 1u);
  TCHAR text[256];
  Msg_LookupKey("ER_noprinter", text, 256);
  EXPECT_EQ(host::ui::Headless_Alerts()[0].alert.message, std::u16string(text));
  EXPECT_FALSE(std::filesystem::exists(blocked));
  EXPECT_EQ(g_ScoreDraw.printing, 0);

  // No score: nothing to print, no panel.
  ResetScoreDocumentForTests();
  host::print::Headless_QueuePrintAnswer(pdf_, 1, 1);
  EXPECT_EQ(PrintScore(), PrintOutcome::Cancelled);
  EXPECT_EQ(host::print::Headless_QueuedPrintAnswers(), 1u);
}

// The print replaces its file only when the whole PDF is written: a link planted at the name
// beside it is never written through, and a write that fails (a file-size limit: a full disk)
// is reported with the older file kept and no temporary left.
TEST_F(ScorePrinting, APrintReplacesItsFileOnlyWhenWholeAndNeverThroughALink) {
  const std::filesystem::path victim = folder_ / "victim";
  std::ofstream(victim) << "victim";
  std::filesystem::remove(pdf_ + ".tmp");
  std::filesystem::create_symlink(victim, pdf_ + ".tmp");
  TCHAR noPrinter[256];
  Msg_LookupKey("ER_noprinter", noPrinter, 256);
  struct Case {
    const char* name;
    rlim_t sizeLimit;  // 0: none
    PrintOutcome outcome;
  };
  for (const Case& c :
       {Case{"written", 0, PrintOutcome::Printed}, Case{"the disk is full", 4096, PrintOutcome::NoPrinter}}) {
    SCOPED_TRACE(c.name);
    std::ofstream(pdf_, std::ios::trunc) << "older";
    const size_t alertsBefore = host::ui::Headless_Alerts().size();
    host::print::Headless_QueuePrintAnswer(pdf_, 1, 3);
    PrintOutcome outcome = PrintOutcome::Cancelled;
    if (c.sizeLimit != 0) {
      const melo_test::FileSizeLimit limit(c.sizeLimit);
      ASSERT_TRUE(limit.Set());
      outcome = PrintScore();
    } else {
      outcome = PrintScore();
    }
    EXPECT_EQ(outcome, c.outcome);
    const auto alerts = host::ui::Headless_Alerts();
    if (c.outcome == PrintOutcome::Printed) {
      EXPECT_EQ(PdfPages(pdf_), 3);
      EXPECT_EQ(alerts.size(), alertsBefore);
    } else {
      EXPECT_EQ(PdfPages(pdf_), 0);
      std::ifstream in(pdf_);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "older");
      ASSERT_EQ(alerts.size(), alertsBefore + 1);
      EXPECT_EQ(alerts.back().alert.message, std::u16string(noPrinter));
    }
    EXPECT_EQ(std::filesystem::file_size(victim), 6u);
    EXPECT_TRUE(std::filesystem::is_symlink(pdf_ + ".tmp"));
    EXPECT_TRUE(melo_test::TemporariesIn(folder_).empty());
    EXPECT_EQ(g_ScoreDraw.printing, 0);
  }
}

// The top left corner of the ink in an image, or (-1, -1) without ink.
std::pair<int, int> InkCorner(host::draw::ImageTarget& image) {
  int left = -1, top = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.Pixel(x, y) & 0xffffff) == 0xffffff) continue;
      if (left < 0 || x < left) left = x;
      if (top < 0) top = y;
    }
  }
  return {left, top};
}

TEST_F(ScorePrinting, ThePrintableAreaMovesThePageRightAndDown) {
  const PrintPaper whole{595, 842, 0, 0, 595, 842};
  const PrintPaper inset{595, 842, 40, 60, 515, 722};
  host::draw::ImageTarget plain(595, 842), moved(595, 842);
  SetScorePrinting(true);
  PrintPage(plain.context(), whole);
  PrintPage(moved.context(), inset);
  SetScorePrinting(false);
  const auto [plainX, plainY] = InkCorner(plain);
  const auto [movedX, movedY] = InkCorner(moved);
  ASSERT_GE(plainX, 0);
  ASSERT_GE(movedX, 0);
  EXPECT_GT(movedX, plainX + 20);
  EXPECT_GT(movedY, plainY + 20);
}

}  // namespace
