// TEMPORARY stand-ins for the export subsystem's parts that are not built yet: the score walkers'
// `FindBarOnOtherStaff` (declared in score_walk.h), the playback dictionary's instrument
// lookups and key accidental table (declared in playback_dictionary.h): `LookupGeneralMidiInstrument`
// reads only the program numbers of "GeneralMIDI.txt"; `LookupInstrumentStaffing` knows only the
// few instruments below, with the values the list gives them; the playback state scan
// `GetPlaybackStateAt` (playback_state.h), which reads only clefs, keys and time signatures; and
// `OpenFileInDefaultApp` (transfers.h), which hands the path to the platform's `Shell_Open`. The real code
// deletes what it replaces; a name defined both here and there is a link error. The ripping worker has no
// score document and exports no MIDI, so its build holds only the staffing lookup, which rhythm transcription
// uses.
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

#include <cstring>

#include "export/general_midi.h"
#include "export/playback_state.h"
#include "export/transfers.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system_services.h"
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
      }
      open = std::strchr(close + 1, '"');
    }
  }
  File_Close(file);
  return program;
}

void BuildKeyAccidentalTable(int16_t table[32], bool sharps, int count, int clefCode) {
  static constexpr int kLineOffset[8] = {0, 0, 5, 3, 1, 6, 4, 2};
  static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
  static constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
  int altered[7] = {};
  for (int i = 0; i < count && i < 7; ++i) {
    if (sharps) {
      altered[kSharpOrder[i]] = 1;
    } else {
      altered[kFlatOrder[i]] = -1;
    }
  }
  for (int p = 1; p < 32; ++p) {
    const int offset = clefCode >= 1 && clefCode <= 7 ? kLineOffset[clefCode] : 0;
    const int letter = clefCode == 0 ? (p - 1) % 7 : (p + offset + 4) % 7;
    table[p] = static_cast<int16_t>(altered[letter]);
  }
}

int32_t GetPlaybackStateAt(const ScoreDocument* document, const int32_t* positions, ScorePlaybackState* out) {
  const ScoreDocument& doc = document != nullptr ? *document : g_ScoreDocument;
  *out = ScorePlaybackState();
  int32_t page = 1;
  for (int slot = 1; slot < doc.staffCount && slot < kScoreStreamCount; ++slot) {
    const StaffStream& s = doc.staves[slot];
    StaffPlaybackState& state = out->staves[slot];
    bool clef = false, key = false, time = false;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), doc.streamVersion, 0,
                       [&](size_t at, const uint8_t* object, int) {
                         const bool before = static_cast<int64_t>(at) < positions[slot];
                         if (!before && clef && key && time) return false;
                         if (before && slot == 1 && object[0] == LayoutMarkPageStart) ++page;
                         switch (ScoreObjectKindOf(object[0])) {
                           case ScoreObjectKind::kClef:
                             if (before || !clef) {
                               state.clef = (object[0] >> 3) & 0x0F;
                               state.clefOctave = object[1] & 7;
                             }
                             clef = true;
                             break;
                           case ScoreObjectKind::kKeySignature:
                             if (before || !key) {
                               state.keySharps = (object[0] & 8) != 0;
                               state.keyCount = (object[0] >> 4) & 7;
                             }
                             key = true;
                             break;
                           case ScoreObjectKind::kTimeSignature:
                             if ((object[1] & 0x88) != 0) break;
                             if (before || !time) {
                               out->numerator = object[0] >> 3;
                               out->code = object[1] & 7;
                             }
                             time = true;
                             break;
                           default:
                             break;
                         }
                         return true;
                       });
  }
  return page;
}

void OpenFileInDefaultApp(const TCHAR* path) { Shell_Open(path); }

#endif  // !MELO_WORKER_BUILD
