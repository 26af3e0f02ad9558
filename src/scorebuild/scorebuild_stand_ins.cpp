// TEMPORARY stand-ins for score creation, which is not built yet: the instrument clefs of a
// staff and the clef in effect at a part (staff_clefs.h: the instrument's clef throughout, no
// clef changes), the notated duration of a part and the tuplet length (notation_durations.h).
// Score creation's real code deletes this file; a name defined both here and there is a link
// error.
#include "export/playback_dictionary.h"
#include "scorebuild/notation_durations.h"
#include "scorebuild/staff_clefs.h"
#include "song/track_types.h"

void GetInstrumentClefs(StaffClefRecord* record, int32_t, int32_t staff, int32_t, int32_t,
                        const InstrumentClefInfo* clefs) {
  int32_t clef = 2, octave = 0;
  const bool grand = clefs != nullptr && clefs->count > 0 && clefs->clefs[0] == 12;
  if (staff <= 0) {
    if (clefs != nullptr && clefs->count > 0 && !grand) {
      clef = clefs->clefs[0];
      octave = clefs->octaves[0];
    }
  } else if (clefs != nullptr && clefs->count > 1 && clefs->clefs[1] != 12) {
    clef = clefs->clefs[1];
    octave = clefs->octaves[1];
  } else {
    clef = 8;
  }
  record->inEffect = ClefPair{clef, octave};
  record->clefCode = static_cast<uint8_t>(clef);
  record->octaveCode = static_cast<uint8_t>(octave);
}

ClefPair ChooseClefForPart(StaffClefRecord* record, int32_t, int32_t, int32_t, int32_t, int32_t, double,
                           int32_t, int32_t, uint32_t*) {
  return ClefPair{record->clefCode, record->octaveCode};
}

int32_t GetPartDuration(const TLNotationPart* part, int32_t, int32_t, int32_t) {
  const int32_t code = part->valueCode <= 8 ? part->valueCode : 8;
  int32_t ticks = 8 << code;
  int32_t added = ticks;
  for (int32_t dot = 0; dot < part->dots && dot < 3; ++dot) {
    added /= 2;
    ticks += added;
  }
  if (part->tupletActual > 0 && part->tupletNormal > 0 && part->tupletActual != part->tupletNormal) {
    ticks = ticks * part->tupletNormal / part->tupletActual;
  }
  return ticks;
}

int32_t TupletScaledValue(int32_t n, int32_t b) {
  if (n > 0 && (n & (n - 1)) == 0) return b * 3 / 2;
  int32_t power = 1;
  while (power * 2 < n && power < 128) power *= 2;
  return n > 0 ? b * power / n : b;
}
