// Fuzz target for the score file reader ("Manscrpt" and "Backup" forms).
//
// Input: bit 0 of byte 0 picks the form ("Backup" when set), bit 1 asks for the up-conversion of
// old files. The rest is the file. Whatever the reader accepts is put in as the score, walked by
// the page and bar counting (no count may be negative), written, and the written file is read
// back as the score: the reader must accept it, and from then on the score must stay the same,
// that is, written, read and written again it gives the same bytes (the backup form's clock bytes
// aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score_input.h"

namespace {

void CheckCounts() {
  for (int i = 0; i < g_StaffCount; ++i) {
    const int32_t last = g_ScoreDocument.staves[i].length - 1;
    if (CountBarNumber(i, last) < 1 || CountScoreBars(i) < 0) std::abort();
    int32_t bars = 0;
    int32_t systems = 0;
    CountBarsTo(g_ScorePageCount - 1, i, last, &bars, &systems);
    if (bars < 0 || systems < 0) std::abort();
  }
  if (g_ScoreDocument.pageWidth <= 0 || g_ScoreDocument.pageHeight <= 0) std::abort();
}

// The written file with the backup form's 13 clock bytes (after magic, creator and version)
// cleared.
std::vector<uint8_t> WithoutClock(std::vector<uint8_t> bytes, bool backup) {
  if (!backup) return bytes;
  size_t at = 0;
  for (int zeros = 0; at < bytes.size() && zeros < 2; ++at) zeros += bytes[at] == 0;
  ++at;  // the version
  for (size_t k = 0; k < kScoreBackupExtensionBytes && at + k < bytes.size(); ++k) bytes[at + k] = 0;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool backup = (data[0] & 1) != 0;
  const bool upConvert = (data[0] & 2) != 0;
  // No page data files are touched: every page is without one.
  if (!PutFuzzScore(data + 1, size - 1, backup, upConvert)) return 0;
  CheckCounts();
  FindPageStartTimeSignature();
  // A save may lose what the format cannot hold (a name is written to 31 units), so the first
  // written file is the score as saved: read and written again it stays as it is.
  const std::vector<uint8_t> saved = WithoutClock(EncodeScoreFile(backup), backup);
  if (!PutFuzzScore(saved.data(), saved.size(), backup, false)) std::abort();
  CheckCounts();
  const std::vector<uint8_t> written = WithoutClock(EncodeScoreFile(backup), backup);
  if (!PutFuzzScore(written.data(), written.size(), backup, false)) std::abort();
  if (WithoutClock(EncodeScoreFile(backup), backup) != written) std::abort();
  ResetScoreDocumentForTests();
  return 0;
}
