// The clefs of the staves that score creation builds: the clefs an instrument proposes for each
// of its staves and the clef in effect at each notation part.
//
// Score creation is not built yet: src/scorebuild/scorebuild_stand_ins.cpp defines these until
// it is.
#pragma once

#include <cstdint>

struct InstrumentClefInfo;

// A clef and its octave code (0 none, 1 8 above, 2 8 below, 3 15 above, 4 15 below).
struct ClefPair {
  int32_t clef;
  int32_t octave;
};

// One staff's clef record: the clef pair in effect, followed by the staff's clef code and octave
// code as the instrument gives them.
struct StaffClefRecord {
  ClefPair inEffect;
  uint8_t clefCode;
  uint8_t octaveCode;
};

// Fills the record of staff `staff` (0 or 1) of a track from its instrument's clefs: the first
// staff takes the first clef (treble for a grand staff), the second the second clef (bass for a
// grand staff or when the instrument names only one); treble (2) when the instrument names none.
void GetInstrumentClefs(StaffClefRecord* record, int32_t track, int32_t staff, int32_t key,
                        int32_t transposition, const InstrumentClefInfo* clefs);
// The clef pair in effect at part `part` of note `note` of the staff. `state` carries the
// choice's own state across the calls of one staff (0 before the first call).
ClefPair ChooseClefForPart(StaffClefRecord* record, int32_t key, int32_t track, int32_t staff,
                           int32_t transposition, int32_t note, double timeSeconds, int32_t part,
                           int32_t program, uint32_t* state);
