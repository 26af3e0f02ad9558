// The metre template's work on notation elements: cutting a note's or a rest's span at the
// metrical grid into written values (`CMetreTemplate::SplitNote`, `SplitRest`) and beaming two
// notes across their boundary when it lies inside one beat (`JoinBeamAcrossNotes`). Apart from
// the template's building (metre_template.cpp), since the elements use the template.
#include <vector>

#include "rhythm/metre_template.h"
#include "rhythm/notation_elements.h"

int CMetreTemplate::SplitNote(INote& note) {
  const UnitSpan span = note.GetSpan();
  std::vector<UnitSpan> pieces;
  if (m_levels.SplitAtGrid(span, pieces)) {
    m_levels.MergeDottedRun(pieces, false);
    m_levels.MergeEqualNeighbours(pieces);
    for (const UnitSpan& piece : pieces) {
      note.AppendValueRun(NoteEntry(piece.length), piece);
    }
  } else {
    note.AppendValueRun(NoteEntry(span.length), span);
  }
  return 1;
}

int CMetreTemplate::SplitRest(IRest& rest) {
  const UnitSpan span = rest.GetSpan();
  std::vector<UnitSpan> pieces;
  if (m_levels.SplitAtGrid(span, pieces)) {
    m_levels.MergeDottedRun(pieces, true);
    for (const UnitSpan& piece : pieces) {
      rest.AppendValues(RestEntry(piece.length));
    }
  } else if (span.length > 0) {
    // A gap of no units is no rest (entry 0 would be the whole-bar rest).
    rest.AppendValues(RestEntry(span.length));
  }
  return 1;
}

int CMetreTemplate::JoinBeamAcrossNotes(INote& earlier, INote& later) {
  if (earlier.PartCount() == 0 || later.PartCount() == 0) {
    return 1;
  }
  const uint32_t last = earlier.PartCount() - 1;
  const TLNotationPart& lastPart = earlier.Part(last);
  const bool tuplet = lastPart.tupletNormal != lastPart.tupletActual;
  if (tuplet || SameBeat(earlier.LastPartSpan(), later.FirstPartSpan())) {
    earlier.MarkBeam(last, true);
    later.MarkBeam(0, false);
  }
  return 1;
}
