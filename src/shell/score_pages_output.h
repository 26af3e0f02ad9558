// The pages of the open score written as a PDF file (one page each, fonts embedded by Cairo) and,
// when asked, as one PNG image per page, through the score window's page drawing in print mode.
// Main task only.
#pragma once

#include <string>

struct ScorePagesWritten {
  bool ok = false;
  int pages = 0;      // pages drawn
  std::string error;  // why not, when not ok
};

// Writes every page of the open score to `pdfPath` (empty: no PDF) and, with `pngFolder` not
// empty, "page-001.png"... at `dpi` into that folder (made when missing). The current page is
// put back afterwards.
ScorePagesWritten Shell_WriteScorePages(const std::string& pdfPath, const std::string& pngFolder,
                                        int dpi = 150);

// Draws every page of the open score as the headless score window would (a measuring pass, then
// the page in print mode into a recording surface), and returns how many pages were drawn. The
// current page is put back afterwards.
int Shell_DrawScorePagesHeadless();
