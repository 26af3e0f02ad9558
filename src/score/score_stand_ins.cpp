// TEMPORARY stand-ins for the score model's view services that score drawing reads (declared in
// score/score_view.h) and its pitch spelling (score/pitch_spelling.h, after the spelling table of
// the editing core). The score model's real code deletes this file; a name defined both here and
// there is a link error. The conversions are the score model's formulas over the zoom of
// render/score_zoom.h.
#include <cstring>

#include "render/score_zoom.h"
#include "score/pitch_spelling.h"
#include "score/score_view.h"

ScorePageBoxes g_ScorePageBoxes;
ScoreViewFacts g_ScoreViewFacts;
ScoreMetrics g_ScoreMetrics;

namespace {
double g_OriginX = 0;
double g_OriginY = 0;
}  // namespace

double GetViewScale() {
  return g_ScoreZoom.alternateActive ? g_ScoreZoom.alternateZoom : g_ScoreZoom.screenZoom;
}
double GetScreenZoom() { return g_ScoreZoom.screenZoom; }
void SetViewOrigin(double x, double y) {
  g_OriginX = (x - 1) / GetViewScale();
  g_OriginY = (y - 1) / GetViewScale();
}
double DocYToScreen(double y) { return (y + g_OriginY) * GetViewScale(); }
double DocLengthToScreen(double n) { return n * GetViewScale(); }
double ScaleToScreen(double n) { return n * GetViewScale(); }
double ScreenToDocLength(double n) { return n / GetViewScale(); }
double ScreenToDocX(double x) { return x / GetViewScale() - g_OriginX; }
double ScreenToDocY(double y) { return -y / GetViewScale() + g_OriginY; }
double GetViewOriginX() { return g_OriginX; }
double GetViewOriginY() { return g_OriginY; }

void ClearScorePageBoxes() {
  g_ScorePageBoxes.count = 0;
  for (int i = 0; i < kMaxStaffRows; ++i) {
    g_ScorePageBoxes.rowTop[i] = 0;
    g_ScorePageBoxes.rowBottom[i] = 0;
  }
}

void ResetScoreViewForTests() {
  g_OriginX = g_OriginY = 0;
  ClearScorePageBoxes();
  g_ScoreViewFacts = ScoreViewFacts();
  g_ScoreMetrics = ScoreMetrics();
}

bool GetStaffReducedFlag(int slot) {
  return slot >= 0 && slot < kMaxStaffRows && g_ScoreViewFacts.reducedStaff[slot];
}

void UpdateScorePageMetrics(int, int) { ++g_ScoreViewFacts.relayoutCount; }
void SetScoreSavedState() { ++g_ScoreViewFacts.savedStateRefreshes; }

// ---- Pitch spelling (pitch_spelling.h) ------------------------------------------------------------

namespace {

// Spellings of the twelve pitch classes in the keys +7 down to -7.
constexpr const char* kKeySpellings[15][12] = {
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "G##", "A#", "B"},
    {"B#", "C#", "C##", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "F##", "G#", "A", "A#", "B"},
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},
    {"C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"},
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"},
    {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"},
    {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"},
    {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"},
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"},
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},
};

struct Spelling {
  int32_t letter;      // C = 0 .. B = 6
  int32_t alteration;  // -1 .. +2
};

Spelling SpellPitch(int32_t pitch, int32_t key) {
  if (key > 7) key = 4;
  if (key < -7) key = -7;
  const char* name = kKeySpellings[7 - key][((pitch % 12) + 12) % 12];
  static constexpr char kLetters[] = "CDEFGAB";
  Spelling s{static_cast<int32_t>(std::strchr(kLetters, name[0]) - kLetters), 0};
  for (const char* c = name + 1; *c != 0; ++c) s.alteration += *c == '#' ? 1 : -1;
  return s;
}

}  // namespace

int32_t AccidentalForPitchInKey(int32_t pitch, int32_t key) { return SpellPitch(pitch, key).alteration; }

int32_t PitchToHeadPosition(int32_t pitch, int32_t key, int32_t clef, int32_t octave) {
  const Spelling s = SpellPitch(pitch, key);
  const int32_t natural = pitch - s.alteration;
  const int32_t octaveNumber = (natural >= 0 ? natural / 12 : (natural - 11) / 12) - 1;
  int32_t p = 7 * (octaveNumber - 4) + s.letter + 10;
  if (clef >= 1 && clef <= 8) p += 2 * (clef - 2);
  static constexpr int32_t kOctaveShift[5] = {0, 7, -7, 14, -14};
  if (octave >= 1 && octave <= 4) p += kOctaveShift[octave];
  if (p <= 0) p = ((((p - 1) % 7) + 7) % 7) + 1;
  if (p >= 32) p = 25 + ((p - 25) % 7);
  return p;
}
