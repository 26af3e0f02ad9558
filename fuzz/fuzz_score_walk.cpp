// Fuzz target for the score walkers over streams of any content.
//
// Input: as for fuzz_score_file (bit 0 of byte 0 picks the "Backup" form, bit 1 asks for the
// up-conversion of old files; the rest is the file). Whatever the score reader accepts becomes
// the score document; the bar index is built and every staff walked as the exports walk it, once
// plainly and once by a walker that asks every look-ahead. A walker may refuse a stream with its
// error record; anything else (a crash, a sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/walk/bar_index.h"
#include "score/walk/niff_writer_error.h"
#include "score/walk/score_walker.h"
#include "score/walk/staff_events.h"

namespace {

// Reads a whole staff with every detail the decoders can ask for.
class DetailWalker : public CGPReader {
 public:
  bool WantsDetails() const override { return true; }
  void OnSystemEnd() override {}
  void OnPageStart() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool backup = (data[0] & 1) != 0;
  const bool upConvert = (data[0] & 2) != 0;
  auto doc = std::make_unique<ScoreDocument>();
  ParsedScoreFile parsed;
  if (!ParseScoreFile(data + 1, size - 1, backup, upConvert, *doc, parsed)) {
    FreeDocumentStreams(*doc);
    return 0;
  }
  ResetScoreDocumentForTests();
  SwapScoreDocument(*doc);
  WalkScoreDocument();
  for (int staff = 0; staff < g_StaffCount; ++staff) {
    try {
      DetailWalker walker;
      walker.Reset(TimeSigList());
      walker.SetStaff(staff);
      walker.ReadItems();
    } catch (const CNiffWriterError&) {
      // A refused stream.
    }
  }
  ResetScoreDocumentForTests();
  return 0;
}
