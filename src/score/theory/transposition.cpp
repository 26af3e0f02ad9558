// TransposeStaffByInterval: re-spelling an ordinary staff's notes and key signatures in place
// for a transposition.
#include "score/theory/transposition.h"

#include <cstdint>

#include "platform/windows/windows.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_instrument.h"
#include "score/theory/pitch_spelling.h"
#include "score/theory/staff_respelling.h"
#include "score/view/score_zoom_state.h"

// Transposes a staff as if its instrument had changed: the instrument's own transposition, less
// the interval, becomes the target, and RespellStaffFrom rewrites the stream from offset 0 towards
// it.
void TransposeStaffByInterval(bool down, bool transposeKeys, int staffIndex, int diatonicDistance,
                              int quality) {
  const int stream = staffIndex + 1;
  // Stream 0 is out of reach here, since staffIndex 0 maps to stream 1.
  if (staffIndex < 0 || stream >= g_StaffCount || stream >= kScoreStreamCount) return;
  const int semitones = IntervalSemitones(down, diatonicDistance, quality);
  int8_t transposition = 0;
  LookupScoreStaffInstrument(g_ScoreDocument.staffNames[stream], &transposition, stream, nullptr, nullptr,
                             nullptr);
  // Subtracting moves the written notes by the interval: an own transposition of 0 and an interval
  // of 2 semitones give a target of -2.
  const auto newTransposition = static_cast<int8_t>(transposition - semitones);
  RespellStaffFrom(stream, 0, true, transposeKeys, newTransposition, kRespellKeep, kRespellKeep,
                   transposeKeys ? kRespellTransposeKeys : kRespellKeep);
  Window_Invalidate(g_ScoreZoom.scoreWindow);
}
