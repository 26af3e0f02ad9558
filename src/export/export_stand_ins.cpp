// TEMPORARY stand-ins for the export subsystem's General MIDI list, under the names the engine
// uses, declared in playback_dictionary.h. The list's real reader deletes this file; a name
// defined both here and there is a link error. It knows only the few instruments below, with
// the values the list gives them.

#include <cstddef>

#include "export/playback_dictionary.h"

namespace {

struct KnownInstrument {
  const char* name;
  InstrumentStaffing staffing;
};

constexpr KnownInstrument kKnown[] = {
    {"Acoustic Grand Piano", {0, InstrumentPolyphony::kMany, true}},
    {"Church Organ", {19, InstrumentPolyphony::kMany, true}},
    {"Acoustic Guitar (nylon)", {24, InstrumentPolyphony::kSome, false}},
    {"Violin", {40, InstrumentPolyphony::kSome, false}},
    {"String Ensemble 1", {48, InstrumentPolyphony::kMany, false}},
    {"Flute", {73, InstrumentPolyphony::kNone, false}},
};

bool SameName(const TCHAR* wide, const char* narrow) {
  size_t i = 0;
  for (; narrow[i] != 0; ++i) {
    if (wide[i] != static_cast<TCHAR>(static_cast<unsigned char>(narrow[i]))) return false;
  }
  return wide[i] == 0;
}

}  // namespace

bool LookupInstrumentStaffing(const TCHAR* instrumentName, InstrumentStaffing* out) {
  if (instrumentName == nullptr || out == nullptr) return false;
  for (const KnownInstrument& known : kKnown) {
    if (SameName(instrumentName, known.name)) {
      *out = known.staffing;
      return true;
    }
  }
  return false;
}
