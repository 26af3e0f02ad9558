#include "score/score_summary.h"

#include <cstdio>

#include "score/score_document.h"
#include "score/score_file.h"
#include "score/score_pages.h"

bool OpenScoreFileSummary(const TCHAR* path, ScoreFileSummary* out) {
  if (!ReadScoreFile(path, false, false)) return false;
  *out = ScoreFileSummary();
  out->version = g_ScoreStreamVersion;
  out->staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
  out->pages = g_ScorePageCount;
  if (g_StaffCount > 1 && g_ScoreDocument.staves[1].length > 0) {
    out->bars = CountBarNumber(1, g_ScoreDocument.staves[1].length - 1) - 1;
  }
  return true;
}

std::string FormatScoreSummary(const ScoreFileSummary& s) {
  char line[128];
  std::snprintf(line, sizeof line, "score: %d staves, %d pages, %d bars, version %d", s.staves, s.pages,
                s.bars, s.version);
  return line;
}
