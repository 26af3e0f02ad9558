// TEMPORARY stand-in for the playback dictionary's instrument lookup, which is not built yet:
// a plain definition under its own name, declared in playback_dictionary.h; it reads only the
// program numbers of "GeneralMIDI.txt". The playback dictionary's real code deletes this file; a
// name defined both here and there is a link error. The worker, which exports no MIDI, gets none
// of it.
#include "export/playback_dictionary.h"
#include "platform/build_flavour.h"

#if !MELO_WORKER_BUILD

#include <cstring>

#include "export/general_midi.h"
#include "platform/files.h"
#include "platform/folders.h"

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

#endif  // !MELO_WORKER_BUILD
