// Fuzz target for transposition over score files: spelling, staff re-spelling, the transposing
// walker (chord symbols, diagrams, TAB chords) and the staff-name abbreviation.
//
// Input: byte 0 gives the interval (bits 0-3 the diatonic distance, bit 4 down, bits 5-6 the
// quality); the rest is a "Manscrpt" score file. Whatever the reader accepts is put in as the
// score and every staff is transposed as the transpose dialog does it. Afterwards every stream
// must still be a whole stream of objects, the ordinary staves keep their lengths, and the score
// must write and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "score/theory/chord_transposer.h"
#include "score/theory/transposition.h"
#include "score/walk/niff_writer_error.h"
#include "score_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int steps = data[0] & 15;
  const bool down = (data[0] & 16) != 0;
  const int quality = (data[0] >> 5) & 3;
  if (!PutFuzzScore(data + 1, size - 1, false, false)) return 0;
  std::vector<int32_t> lengths;
  for (int staff = 0; staff < g_StaffCount; ++staff) lengths.push_back(g_ScoreDocument.staves[staff].length);
  const CInterval interval = down ? CInterval(-steps, quality - 1) : CInterval(steps, 1 - quality);
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    AbbreviateStaffName(g_ScoreDocument.staffNames[staff]);
    if (g_ScoreDocument.descriptors[staff].tabStaff == 0) {
      TransposeStaffByInterval(down, true, staff - 1, steps, quality);
      if (g_ScoreDocument.staves[staff].length != lengths[static_cast<size_t>(staff)]) std::abort();
    }
    try {
      CTransposer transposer(interval);
      transposer.SetStaff(staff);
      transposer.Run(true);
    } catch (const CNiffWriterError&) {
      // The dialog reports "ER_transpose" and goes on with the next staff.
    }
  }
  for (int staff = 0; staff < g_StaffCount; ++staff) {
    const StaffStream& s = g_ScoreDocument.staves[staff];
    if (!WalkScoreStream(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, nullptr)) std::abort();
  }
  const std::vector<uint8_t> written = EncodeScoreFile(false);
  auto again = std::make_unique<ScoreDocument>();
  ParsedScoreFile reparsed;
  if (!ParseScoreFile(written.data(), written.size(), false, false, *again, reparsed)) std::abort();
  FreeDocumentStreams(*again);
  ResetScoreDocumentForTests();
  return 0;
}
