// The glyph names of note values, rests, flags and accidentals.
#include "render/notation_glyphs.h"

// The lookups here share no state beyond constant tables. Only noteheads have a fallback, "chead"
// for every code but 6, 7 and 8; the other three return null outside their range, which PlotGlyph
// accepts and draws as nothing.
const char* NoteheadGlyph(int durationCode) {
  if (durationCode == 8) return "bhead";
  if (durationCode == 7) return "sbhead";
  if (durationCode == 6) return "mhead";
  return "chead";
}

const char* RestGlyph(int restCode) {
  static const char* const kRests[9] = {"shdsqrest", "hdsqrest", "dsqrest", "sqrest", "qrest",
                                        "crest",     "mrest",    "sbrest",  "brest"};
  return restCode >= 0 && restCode <= 8 ? kRests[restCode] : nullptr;
}

const char* FlagGlyph(bool stemDown, int flagCount) {
  static const char* const kUp[5] = {"flagu1", "flagu2", "flagu3", "flagu4", "flagu5"};
  static const char* const kDown[5] = {"flagd1", "flagd2", "flagd3", "flagd4", "flagd5"};
  if (flagCount < 1 || flagCount > 5) return nullptr;
  // Counts start at 1 and the tables at 0: three flags on a downward stem read kDown[2], "flagd3".
  return stemDown ? kDown[flagCount - 1] : kUp[flagCount - 1];
}

const char* AccidentalGlyph(int accidentalCode) {
  // The null entry 0 keeps each code equal to its index.
  static const char* const kAccidentals[8] = {nullptr,  "natural", "sharp",    "flat",
                                              "dsharp", "dflat",   "natsharp", "natflat"};
  return accidentalCode >= 1 && accidentalCode <= 7 ? kAccidentals[accidentalCode] : nullptr;
}
