// The transposing score walker: rewrites the chord symbols (root and bass), chord diagrams and
// TAB chords of one staff by an interval. The notes and key signatures of ordinary staves are
// re-spelled by `TransposeStaffByInterval` (transposition.h) instead.
//
// Use: construct with the interval, point it at a staff with `CGPReader::SetStaff`, `Run` once.
// Only staves whose clef is pitched (a G, F, C or TAB clef on a TAB staff or a five-line staff)
// are changed. Internal errors throw `CNiffWriterError`, which ends the walk of that staff; the
// transpose dialog catches it and reports "ER_transpose". Main thread only.
#pragma once

#include "score/theory/note_arithmetic.h"
#include "score/walk/score_walker.h"

class CTransposer : public CGPReader {
 public:
  explicit CTransposer(const CInterval& interval);

  // Walks the staff set by `SetStaff` from its start to the end of its stream. With
  // `notesElsewhere` (the only form this program uses) clefs and key signatures are left to the
  // staff re-spelling.
  void Run(bool notesElsewhere);

  void OnItemStart() override;
  void OnClef(int shape, int lineOffset, int octave) override;
  void OnKey(int code) override;
  // The walk goes on over staff ends, system ends and page starts to the end of the stream.
  void OnStaffEnd() override {}
  void OnSystemEnd() override {}
  void OnPageStart() override {}
  // TAB chords are re-fingered; other chords keep their heads.
  void OnChord(const ChordRecord& chord) override;
  void OnChordSymbol(const uint8_t* item) override;
  void OnChordGrid(const uint8_t* item) override;
  bool KeepOpenBar() const override { return true; }

  const CInterval& Interval() const { return interval_; }

 private:
  CInterval interval_;
  bool notesElsewhere_ = true;
};
