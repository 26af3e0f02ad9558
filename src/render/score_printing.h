// Printing the open score: `PrintScore` (the File menu's Print and the score toolbar's Print)
// asks for the pages in the print panel and draws each page of the range through `DrawScorePage`
// in print mode; the print geometry fits the score page with its margins onto the paper.
//
// Global records (score_printing.cpp): `g_PrintMargins` (the General settings' page margins) and
// the screen zoom saved while a page is printed. Main task only.
#pragma once

#include <cstdint>

#include "platform/windows/print_jobs.h"
#include "render/render_globals.h"

namespace host::draw {
class Context;
}

// Page margins in page pixels at the page's resolution.
struct PrintMargins {
  int32_t top = 185;
  int32_t left = 145;
  int32_t bottom = 130;
  int32_t right = 145;
};

// The print's text scale: positions on the printer are sixteen times finer than points.
inline constexpr int kPrintScale = 16;

// Where a page lands on the paper (`GetPrintPageMetrics`).
struct PrintPageMetrics {
  int contentWidth = 0;  // the page less its margins, document units x kPrintScale
  int contentHeight = 0;
  int printedWidth = 0;  // the fitted content on the paper, points
  int printedHeight = 0;
  int offsetX = 0;  // added to document positions before scaling, document units
  int offsetY = 0;
};

// The print geometry of a page of `pageWidthPx` by `pageHeightPx` page pixels, `unitsPerPixel`
// document units each, with `margins`, on `paper`: the content (page less margins) is fitted to
// the printable area keeping its proportions, shrunk until the margins fit on the paper too, and
// centred across. A paper without printable area gives all zeros.
PrintPageMetrics GetPrintPageMetrics(const PrintPaper& paper, const PrintMargins& margins, double pageWidthPx,
                                     double pageHeightPx, double unitsPerPixel);

// The screen zoom that puts one document unit on the paper at the printed size:
// kPrintScale x printed height / content height.
double PrintZoom(const PrintPageMetrics& metrics);

// Scales `context` by 1 / kPrintScale, saves the screen zoom and sets it to PrintZoom(metrics).
void ScalePrintContext(host::draw::Context& context, const PrintPageMetrics& metrics);
// Puts the saved screen zoom back (and the context's scale, when given).
void RestoreScreenZoom(host::draw::Context* context);

// Draws the current page into `context` (points, y downwards) on `paper` in print mode.
void PrintPage(host::draw::Context& context, const PrintPaper& paper);

// Prints the open score: writes the current page's data, runs the print panel with the score's
// page count and prints the chosen pages (clamped to 1..page count). Afterwards the page shown
// before is current again and its staff-name labels are rebuilt. Reports "ER_noprinter" when no
// printer (or PDF file) could be reached; a cancelled panel prints nothing. The outcome.
PrintOutcome PrintScore();

void ResetScorePrintingForTests();
