// TEMPORARY stand-ins for the export subsystem's parts that are not built yet: the score walkers'
// `FindBarOnOtherStaff` (declared in score_walk.h) and the playback dictionary's lookups
// (declared in playback_dictionary.h): `LookupGeneralMidiInstrument` reads the program number,
// clefs, transposition and polyphony of a name from "GeneralMIDI.txt" (not the percussion map);
// `LookupInstrumentStaffing` knows only the few instruments below, with the values the list gives
// them; `BuildKeyAccidentalTable` gives the key signature's letters their alteration. The real
// code deletes what it replaces; a name defined both here and there is a link error. The ripping
// worker has no score document and exports no MIDI, so its build holds only the staffing lookup,
// which rhythm transcription uses.
#include <cstddef>

#include "export/playback_dictionary.h"
#include "export/score_walk.h"
#include "platform/build_flavour.h"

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

bool SameExactName(const TCHAR* wide, const char* narrow) {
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
    if (SameExactName(instrumentName, known.name)) {
      *out = known.staffing;
      return true;
    }
  }
  return false;
}

#if !MELO_WORKER_BUILD

#include <cstdlib>
#include <cstring>
#include <string>

#include "export/general_midi.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "score/score_document.h"
#include "score/score_object.h"

bool FindBarOnOtherStaff(int stream, int systemIndex, int* otherStream, int32_t* copyStart) {
  for (int other = 1; other < g_StaffCount && other < kScoreStreamCount; ++other) {
    if (other == stream) continue;
    const StaffStream& s = g_ScoreDocument.staves[other];
    int system = 0;
    size_t start = 0;
    bool filled = false;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, 0,
                       [&](size_t at, const uint8_t* object, int) {
                         if (system == systemIndex && !IsLayoutMark(object[0])) filled = true;
                         if (object[0] != LayoutMarkSystemEnd) return true;
                         if (system == systemIndex) return false;
                         ++system;
                         start = at + 1;
                         return true;
                       });
    if (system == systemIndex && filled) {
      *otherStream = other;
      *copyStart = static_cast<int32_t>(start);
      return true;
    }
  }
  return false;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the quoted name [begin, end) equals `name` without regard to ASCII case.
bool SameName(const char* begin, const char* end, const TCHAR* name) {
  for (const char* c = begin; c < end; ++c, ++name) {
    if (*name == 0 || *name > 127 || Lower(*c) != Lower(static_cast<char>(*name))) return false;
  }
  return *name == 0;
}

// Reads the fields behind a matched name (":TREBLE&BASS:+12:POLY_MANY, ...") up to the comma
// that ends them: clefs with their octave marks, the transposition and the polyphony.
void ReadNameFields(const char* fields, int8_t* transposition, InstrumentClefInfo* clefs,
                    uint8_t* polyphony) {
  struct ClefName {
    const char* name;
    uint8_t code;
  };
  static constexpr ClefName kClefs[] = {{"FRENCHTREBLE", 1}, {"TREBLE&BASS", 12}, {"TREBLE", 2},
                                        {"SOPRANO", 3},      {"MEZZOSOPRANO", 4}, {"ALTO", 5},
                                        {"TENOR", 6},        {"BARITONE", 7},     {"BASS", 8}};
  const char* c = fields;
  while (*c == ':') {
    ++c;
    const char* end = c;
    while (*end != 0 && *end != ':' && *end != ',') ++end;
    const std::string field(c, end);
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
      if (transposition != nullptr) *transposition = static_cast<int8_t>(std::atoi(field.c_str()));
    } else if (field.rfind("POLY_", 0) == 0) {
      if (polyphony != nullptr) *polyphony = field == "POLY_MANY" ? 2 : field == "POLY_SOME" ? 1 : 0;
    } else if (clefs != nullptr && clefs->count < 4) {
      std::string body = field;
      uint8_t octave = 0;
      if (body.rfind("15", 0) == 0) {
        octave = 3;
        body.erase(0, 2);
      } else if (body.rfind("8", 0) == 0) {
        octave = 1;
        body.erase(0, 1);
      }
      if (body.size() > 2 && body.compare(body.size() - 2, 2, "15") == 0) {
        octave = 4;
        body.erase(body.size() - 2);
      } else if (body.size() > 1 && body.back() == '8') {
        octave = 2;
        body.pop_back();
      }
      for (const ClefName& clef : kClefs) {
        if (body == clef.name) {
          clefs->clefs[clefs->count] = clef.code;
          clefs->octaves[clefs->count] = octave;
          ++clefs->count;
          break;
        }
      }
    }
    c = end;
  }
}

}  // namespace

int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t, uint8_t* pitchMap,
                                    InstrumentClefInfo* clefs, uint8_t* polyphony) {
  static constexpr uint8_t kWhiteKeys[31] = {45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71,
                                             72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93, 95, 96};
  if (transposition != nullptr) *transposition = 0;
  if (clefs != nullptr) *clefs = InstrumentClefInfo{};
  if (polyphony != nullptr) *polyphony = 0;
  if (pitchMap != nullptr) std::memcpy(pitchMap + 1, kWhiteKeys, sizeof kWhiteKeys);
  if (name == nullptr || name[0] == 0) return 1;
  TCHAR path[kFolderPathUnits];
  File_ResourcePath(path, u"GeneralMIDI.txt");
  FILE* file = File_Open(path, kFileReasonRead, false, 0);
  if (file == nullptr) return 1;
  char line[kGeneralMidiLineBytes];
  int32_t program = 1;
  bool found = false;
  for (bool atEnd = false; !atEnd && !found;) {
    atEnd = getLine(file, line);
    const int32_t number = GeneralMidiLineNumber(line);
    if (number == 0) continue;
    for (const char* open = std::strchr(line, '"'); open != nullptr && !found;) {
      const char* close = std::strchr(open + 1, '"');
      if (close == nullptr) break;
      if (SameName(open + 1, close, name)) {
        program = number;
        found = true;
        ReadNameFields(close + 1, transposition, clefs, polyphony);
      }
      open = std::strchr(close + 1, '"');
    }
  }
  File_Close(file);
  return program;
}

#endif  // !MELO_WORKER_BUILD

#if !MELO_WORKER_BUILD

void BuildKeyAccidentalTable(int16_t* table, bool sharps, int32_t count, int32_t clefType) {
  // Letters (C = 0) in the order the key signature adds them.
  static constexpr int32_t kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
  static constexpr int32_t kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
  const int32_t clef = clefType >= 0 && clefType < 8 ? clefType + 1 : 2;
  count = count < 0 ? 0 : count > 7 ? 7 : count;
  table[0] = 0;
  for (int32_t position = 1; position < 32; ++position) {
    const int32_t letter = (((position - 10 - 2 * (clef - 2)) % 7) + 7) % 7;
    int16_t alteration = 0;
    for (int32_t k = 0; k < count; ++k) {
      if ((sharps ? kSharpOrder[k] : kFlatOrder[k]) == letter) alteration = sharps ? 1 : -1;
    }
    table[position] = alteration;
  }
}

#endif
