// The instrument lookup for a score staff, which knows the staff's kind.
#include "score/staff/staff_instrument.h"

#include "score/score_document.h"
#include "score/score_globals.h"

// Hands the lookup the line count and TAB flag from the staff's document descriptor. An index
// outside 0 to kScoreStreamCount - 1 reads no descriptor and passes a null kind, with the index
// itself forwarded unchanged.
int32_t LookupScoreStaffInstrument(const TCHAR* name, int8_t* transposition, int32_t staff, uint8_t* pitchMap,
                                   InstrumentClefInfo* clefs, uint8_t* polyphony) {
  InstrumentStaffKind kind;
  const bool inScore = staff >= 0 && staff < kScoreStreamCount;
  if (inScore) {
    kind.lineCount = g_ScoreDocument.descriptors[staff].lineCount;
    kind.tab = g_ScoreDocument.descriptors[staff].tabStaff != 0;
  }
  return LookupInstrumentForStaff(name, transposition, staff, inScore ? &kind : nullptr, pitchMap, clefs,
                                  polyphony);
}
