// Fuzz target for the score file reader ("Manscrpt" and "Backup" forms).
//
// Input: bit 0 of byte 0 picks the form ("Backup" when set), bit 1 asks for the up-conversion of
// old files. The rest is the file. Whatever the reader accepts is put in as the score, walked by
// the page and bar counting, written again and read back: the reader must accept what the writer
// produces from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "score/score_closing.h"
#include "score/score_document.h"
#include "score/score_file.h"
#include "score/score_globals.h"
#include "score/score_pages.h"
#include "score_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool backup = (data[0] & 1) != 0;
  const bool upConvert = (data[0] & 2) != 0;
  // No page data files are touched: every page is without one.
  if (!PutFuzzScore(data + 1, size - 1, backup, upConvert)) return 0;
  for (int i = 0; i < g_StaffCount; ++i) {
    const int32_t last = g_ScoreDocument.staves[i].length - 1;
    if (CountBarNumber(i, last) < 1) std::abort();
    int32_t bars = 0;
    int32_t systems = 0;
    CountBarsTo(g_ScorePageCount - 1, i, last, &bars, &systems);
  }
  FindPageStartTimeSignature();
  const std::vector<uint8_t> written = EncodeScoreFile(backup);
  auto again = std::make_unique<ScoreDocument>();
  ParsedScoreFile reparsed;
  if (!ParseScoreFile(written.data(), written.size(), backup, false, *again, reparsed)) std::abort();
  FreeDocumentStreams(*again);
  ResetScoreDocumentForTests();
  return 0;
}
