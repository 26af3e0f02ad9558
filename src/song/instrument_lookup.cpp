// The instrument lookup over the instrument list "GeneralMIDI.txt": the General MIDI program of an
// instrument or staff name, with the transposition, clefs, polyphony and percussion pitches of the
// entry that matched. The list is read once and kept.
#include "song/instrument_lookup.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "song/general_midi.h"

namespace {

constexpr size_t kNameUnits = 255;
constexpr int32_t kDefaultProgram = 1;
constexpr int32_t kDefaultTabProgram = 26;      // steel-string guitar
constexpr int32_t kDefaultTabBassProgram = 33;  // acoustic bass, on a four-line TAB staff
constexpr int32_t kPercussionEntries = 1000;
constexpr int kMaxClefs = 4;
// The default percussion map: staff positions 1..31 hold the white keys a treble clef gives them.
constexpr uint8_t kWhiteKeys[31] = {45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71,
                                    72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93, 95, 96};

struct ClefWord {
  const char* word;
  uint8_t code;
};
// Tested in this order, so that "TREBLE&BASS" is not read as "TREBLE".
constexpr ClefWord kClefWords[] = {{"TREBLE&BASS", 12}, {"TREBLE", 2},  {"BASS", 8},
                                   {"FRENCHTREBLE", 1}, {"SOPRANO", 3}, {"MEZZOSOPRANO", 4},
                                   {"ALTO", 5},         {"TENOR", 6},   {"BARITONE", 7}};

std::vector<std::string> g_instrumentList;
bool g_instrumentListRead = false;

bool LoadInstrumentList() {
  if (g_instrumentListRead) return true;
  TCHAR path[kFolderPathUnits];
  File_ResourcePath(path, u"GeneralMIDI.txt");
  FILE* file = File_Open(path, kFileReasonRead, false, 0);
  if (file == nullptr) return false;
  char line[kGeneralMidiLineBytes];
  for (bool atEnd = false; !atEnd;) {
    atEnd = getLine(file, line);
    g_instrumentList.emplace_back(line);
  }
  File_Close(file);
  g_instrumentListRead = true;
  return true;
}

bool IsWordChar(unsigned char c) { return std::isalnum(c) != 0 || c >= 0x80; }

bool SameText(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Whether `quoted` starts a word of `name` (compared without case).
bool FoundAtWordStart(const std::string& name, const std::string& quoted) {
  if (quoted.empty() || quoted.size() > name.size()) return false;
  for (size_t i = 0; i + quoted.size() <= name.size(); ++i) {
    const bool wordStart = IsWordChar(static_cast<unsigned char>(name[i])) &&
                           (i == 0 || !IsWordChar(static_cast<unsigned char>(name[i - 1])));
    if (wordStart && SameText(name.data() + i, quoted.data(), quoted.size())) return true;
  }
  return false;
}

struct LookupOutputs {
  int8_t* transposition;
  uint8_t* pitchMap;
  InstrumentClefInfo* clefs;
  uint8_t* polyphony;
};

void ResetOutputs(const LookupOutputs& out) {
  if (out.transposition != nullptr) *out.transposition = 0;
  if (out.clefs != nullptr) *out.clefs = InstrumentClefInfo{};
  if (out.polyphony != nullptr) *out.polyphony = 0;
  if (out.pitchMap != nullptr) std::memcpy(out.pitchMap + 1, kWhiteKeys, sizeof kWhiteKeys);
}

void AddClef(const LookupOutputs& out, uint8_t code, uint8_t octave) {
  if (out.clefs == nullptr || out.clefs->count >= kMaxClefs) return;
  out.clefs->clefs[out.clefs->count] = code;
  out.clefs->octaves[out.clefs->count] = octave;
  ++out.clefs->count;
}

// One option of a program entry (the text after its colon).
void ReadProgramOption(const std::string& option, const LookupOutputs& out) {
  if (option == "POLY_NONE" || option == "POLY_SOME" || option == "POLY_MANY") {
    if (out.polyphony != nullptr) *out.polyphony = option == "POLY_NONE" ? 0 : option == "POLY_SOME" ? 1 : 2;
    return;
  }
  if ((option[0] == '+' || option[0] == '-') && option.size() >= 2 && option.size() <= 3 &&
      std::isdigit(static_cast<unsigned char>(option[1])) &&
      (option.size() == 2 || std::isdigit(static_cast<unsigned char>(option[2])))) {
    if (out.transposition != nullptr) *out.transposition = static_cast<int8_t>(std::atoi(option.c_str()));
    return;
  }
  size_t at = 0;
  uint8_t octave = 0;
  if (option.compare(0, 2, "15") == 0) {
    octave = 4;
    at = 2;
  } else if (option.compare(0, 1, "8") == 0) {
    octave = 2;
    at = 1;
  }
  for (const ClefWord& clef : kClefWords) {
    const size_t length = std::strlen(clef.word);
    if (option.compare(at, length, clef.word) != 0) continue;
    const std::string suffix = option.substr(at + length);
    if (suffix == "8") octave = 1;
    if (suffix == "15") octave = 3;
    AddClef(out, clef.code, octave);
    return;
  }
}

// The options behind the closing quote at `from` of an entry numbered `number`.
void ReadOptions(const std::string& line, size_t from, int32_t number, const LookupOutputs& out) {
  if (number >= kPercussionEntries) {
    // Pairs :p:k right after the quote; positions 49..79 stand for staff positions 1..31.
    size_t at = from < line.size() && line[from] != ':' ? from + 1 : from;  // the separating character
    while (at < line.size() && line[at] == ':') {
      char* end = nullptr;
      const long position = std::strtol(line.c_str() + at + 1, &end, 10);
      if (end == line.c_str() + at + 1 || *end == 0) break;
      const long key = std::strtol(end + 1, &end, 10);
      if (out.pitchMap != nullptr && position >= 49 && position <= 79 && key >= 2 && key <= 129) {
        out.pitchMap[position - 48] = static_cast<uint8_t>(key - 1);
      }
      at = static_cast<size_t>(end - line.c_str());
    }
    AddClef(out, 11, 0);
    return;
  }
  const size_t stop = std::min(line.find(',', from), line.size());
  size_t at = line.find(':', from);
  while (at != std::string::npos && at < stop) {
    const size_t next = std::min(line.find(':', at + 1), stop);
    const std::string option = line.substr(at + 1, next - at - 1);
    if (!option.empty()) ReadProgramOption(option, out);
    at = next < stop ? next : std::string::npos;
  }
}

// The program of a name that matches nothing: a TAB staff sounds as a guitar, or as a bass on
// four lines.
int32_t DefaultProgram(const InstrumentStaffKind* staff) {
  if (staff == nullptr || !staff->tab) return kDefaultProgram;
  return staff->lineCount == 4 ? kDefaultTabBassProgram : kDefaultTabProgram;
}

}  // namespace

int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t staff,
                                    uint8_t* pitchMap, InstrumentClefInfo* clefs, uint8_t* polyphony) {
  return LookupInstrumentForStaff(name, transposition, staff, nullptr, pitchMap, clefs, polyphony);
}

int32_t LookupInstrumentForStaff(const TCHAR* name, int8_t* transposition, int32_t staff,
                                 const InstrumentStaffKind* kind, uint8_t* pitchMap,
                                 InstrumentClefInfo* clefs, uint8_t* polyphony) {
  const LookupOutputs out{transposition, pitchMap, clefs, polyphony};
  ResetOutputs(out);
  const bool known = staff >= 0 && kind != nullptr;
  if (!known) kind = nullptr;
  if (name == nullptr || name[0] == 0 || !LoadInstrumentList()) return DefaultProgram(kind);
  // A percussion entry is numbered 1000 + the line count of the staves it suits; for a staff
  // only the entries of its own line count apply, for a track name (-1) all of them.
  const int32_t percussionEntry = known ? kPercussionEntries + kind->lineCount : -1;
  std::string wanted;
  for (size_t i = 0; i < kNameUnits && name[i] != 0; ++i) {
    wanted += name[i] < 0x80 ? static_cast<char>(name[i]) : '\x80';  // any other character is a word letter
  }
  int32_t bestNumber = 0;
  size_t bestLength = 0;
  const std::string* bestLine = nullptr;
  size_t bestOptions = 0;
  for (const std::string& line : g_instrumentList) {
    if (line.compare(0, 2, "//") == 0) continue;
    const int32_t number = GeneralMidiLineNumber(line.c_str());
    if (number == 0 || (staff >= 0 && number >= kPercussionEntries && number != percussionEntry)) continue;
    for (size_t open = line.find('"'); open != std::string::npos;) {
      const size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      const std::string quoted = line.substr(open + 1, close - open - 1);
      if (quoted.size() > bestLength) {
        if (FoundAtWordStart(wanted, quoted)) {
          bestNumber = number;
          bestLength = quoted.size();
          bestLine = &line;
          bestOptions = close + 1;
        }
      } else if (quoted.size() == wanted.size() && SameText(quoted.data(), wanted.data(), wanted.size())) {
        ReadOptions(line, close + 1, number, out);
        return number;
      }
      open = line.find('"', close + 1);
    }
  }
  if (bestLine == nullptr) return DefaultProgram(kind);
  ReadOptions(*bestLine, bestOptions, bestNumber, out);
  return bestNumber;
}
