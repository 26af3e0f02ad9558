// The instrument list's line reader and the General MIDI program names.
#include "song/general_midi.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/message_box.h"

namespace {

// Returned to callers by address, so the next GetGeneralMidiProgramName call overwrites a name
// still in use; copy the text to keep it.
TCHAR g_programName[kGeneralMidiNameUnits];

void SetName(const char16_t* text) {
  int i = 0;
  for (; text[i] != 0 && i < kGeneralMidiNameUnits - 1; ++i) g_programName[i] = text[i];
  g_programName[i] = 0;
}

}  // namespace

bool getLine(FILE* file, char* buffer) {
  int stored = 0;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    if (c == '\n') break;
    if (c == '\r') {
      std::fgetc(file);  // the LF of CR LF (whatever it is)
      break;
    }
    // The line ends are tested first, so a line of exactly 1023 characters still passes. The
    // character that does not fit goes back to the file and starts the next read.
    if (stored == kGeneralMidiLineBytes - 1) {
      std::ungetc(c, file);
      ReportError(0, u"getLine() - Could not fit whole line into buffer.", 0);
      break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  // Peeking one character ahead reports the end together with the last line, so a closing line
  // feed does not yield an extra empty line.
  const int next = std::fgetc(file);
  if (next == EOF) return true;
  std::ungetc(next, file);
  return false;
}

int32_t GeneralMidiLineNumber(const char* line) {
  int32_t value = 0;
  for (int i = 0; line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    // Stopping here also keeps the next multiplication far below the int32_t limit, however many
    // digits follow.
    if (value > 1000000) break;  // no entry number is this large
  }
  return value;
}

bool GeneralMidiNameFromList(FILE* file, int32_t program, TCHAR* out) {
  char line[kGeneralMidiLineBytes];
  bool atEnd = false;
  while (!atEnd) {
    atEnd = getLine(file, line);
    if (GeneralMidiLineNumber(line) != program) continue;
    // The number runs up to the first character below '!'; the name follows the first quote.
    const char* at = line;
    while (static_cast<unsigned char>(*at) >= '!') ++at;
    const char* quote = std::strchr(at, '"');
    if (quote == nullptr) return false;
    int units = 0;
    for (const char* c = quote + 1; *c != 0 && *c != '"' && units < kGeneralMidiNameUnits - 1; ++c) {
      // Going through unsigned char keeps bytes from 128 up as 128..255 instead of sign-extending
      // them.
      out[units++] = static_cast<unsigned char>(*c);
    }
    out[units] = 0;
    return true;
  }
  return false;
}

const TCHAR* GetGeneralMidiProgramName(int32_t program) {
  // Set before any check, so each early return below already has its result in place.
  SetName(u"Unknown");
  // Only the low byte counts: 257 is looked up as 1, and 256 becomes 0 and stays "Unknown".
  program &= 0xFF;
  if (program < 1 || program > 128) return g_programName;
  TCHAR path[kFolderPathUnits];
  File_ResourcePath(path, u"GeneralMIDI.txt");
  FILE* file = File_Open(path, kFileReasonRead, true, 0);
  if (file == nullptr) return g_programName;
  TCHAR name[kGeneralMidiNameUnits];
  if (GeneralMidiNameFromList(file, program, name)) SetName(name);
  File_Close(file);
  return g_programName;
}
