// Opening a score file for a one-line summary, formatting that summary, and key signature
// names.
#include "score/files/score_summary.h"

#include <string>

#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_abbreviation.h"
#include "score/theory/pitch_spelling.h"
#include "score/theory/staff_respelling.h"

// Opens a score through the normal, non-quiet read and condenses it into counts and starting keys,
// which FormatScoreSummary turns into one line of text. The figures come from the global document,
// so the file stays open as the current score afterwards. Stream 0 is the base staff, so counts
// and names start at stream 1.
bool OpenScoreFileSummary(const TCHAR* path, ScoreFileSummary* out) {
  if (!ReadScoreFile(path, false, false)) return false;
  *out = ScoreFileSummary();
  out->version = g_ScoreStreamVersion;
  out->staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
  out->pages = g_ScorePageCount;
  if (g_StaffCount > 1) out->bars = CountScoreBars(1);
  for (int staff = 1; staff < g_StaffCount && staff < kScoreStreamCount; ++staff) {
    const TCHAR* name = g_ScoreDocument.staffNames[staff];
    ScoreFileSummary::Staff entry;
    entry.name = Str_Utf16ToUtf8(name);
    entry.abbreviation = Str_Utf16ToUtf8(AbbreviateStaffName(name));
    entry.keyNumber = StaffStateAt(staff, 0).keyNumber;
    out->staffKeys.push_back(entry);
  }
  return true;
}

std::string FormatScoreSummary(const ScoreFileSummary& s) {
  const auto counted = [](int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  std::string line = "score: " + counted(s.staves, "staff", "staves") + ", " +
                     counted(s.pages, "page", "pages") + ", " + counted(s.bars, "bar", "bars") +
                     ", version " + std::to_string(s.version);
  for (const ScoreFileSummary::Staff& staff : s.staffKeys) {
    line += "; " + staff.name + " (" + staff.abbreviation + "): " + KeySignatureName(staff.keyNumber);
  }
  return line;
}

// Each step of the key number moves the tonic by a fifth, 7 semitones: 1 gives 7, G, and -1 gives
// 5, F. Keys 6 and -6 both land on pitch class 6, so letter and accidental are looked up with the
// key number, which tells F# from Gb.
std::string KeySignatureName(int keyNumber) {
  const int tonic = PitchClass(7 * keyNumber);
  std::string name(1, "CDEFGAB"[LetterForPitchInKey(tonic, keyNumber)]);
  const int alteration = AccidentalForPitchInKey(tonic, keyNumber);
  name += alteration > 0 ? "#" : alteration < 0 ? "b" : "";
  return name + " major";
}
