// Puts fuzz input in as the score document, as the score file reader of the program would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"

// Reads `size` bytes as a score file ("Backup" form with `backup`); when the reader accepts them
// they become the open score, on page 1, with no page data file behind any page. False, with the
// document untouched, when they are refused.
inline bool PutFuzzScore(const uint8_t* data, size_t size, bool backup, bool upConvert) {
  auto doc = std::make_unique<ScoreDocument>();
  ParsedScoreFile parsed;
  if (!ParseScoreFile(data, size, backup, upConvert, *doc, parsed)) {
    FreeDocumentStreams(*doc);
    return false;
  }
  ResetScoreDocumentForTests();
  SwapScoreDocument(*doc);
  for (int p = 0; p < kScoreMaxPages; ++p) g_ScorePageImages[p] = ScorePageImage();
  g_ScoreCurrentPage = 1;
  return true;
}
