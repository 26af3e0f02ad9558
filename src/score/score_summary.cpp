/*
 * Loads a score file into the global score document, replacing what was there, then copies the
 * figures the reader and page globals now hold into a small record and words it as one line of
 * text.
 */
#include "score/score_summary.h"

#include <string>

#include "score/score_document.h"
#include "score/score_file.h"
#include "score/score_pages.h"

bool OpenScoreFileSummary(const TCHAR* path, ScoreFileSummary* out) {
  if (!ReadScoreFile(path, false, false)) return false;
  *out = ScoreFileSummary();
  out->version = g_ScoreStreamVersion;
  // Slot 0 is the base staff, so a count of 4 gives 3.
  out->staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
  out->pages = g_ScorePageCount;
  if (g_StaffCount > 1 && g_ScoreDocument.staves[1].length > 0) {
    out->bars = CountBarNumber(1, g_ScoreDocument.staves[1].length - 1) - 1;
  }
  return true;
}

std::string FormatScoreSummary(const ScoreFileSummary& s) {
  const auto counted = [](int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "score: " + counted(s.staves, "staff", "staves") + ", " + counted(s.pages, "page", "pages") + ", " +
         counted(s.bars, "bar", "bars") + ", version " + std::to_string(s.version);
}
