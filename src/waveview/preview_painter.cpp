// The score preview's glyph painter: heads, accidentals against the bar state, ledger lines,
// stems, beams, flags, ties, dots, tuplet brackets and rests of one transcribed note, with the
// stem direction it decides written back into the notation parts; the staff lines and the voice
// count of a bar, which the headers and the staves draw and read as well.
#include "waveview/preview_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/platform_globals.h"
#include "render/glyph_table.h"
#include "render/notation_glyphs.h"
#include "render/score_draw_state.h"
#include "score/theory/pitch_spelling.h"
#include "score/walk/voice_timing.h"
#include "scorebuild/note_values.h"
#include "song/key_accidentals.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_palette.h"
#include "waveview/waveview_state.h"

namespace {

// Distance between two staff lines in pixels; a staff step is half of it. The worked numbers in
// the comments below take it as 8, the value at which 28 pixels make 3.5 spaces.
constexpr int32_t s = kPreviewLineSpacing;
constexpr int32_t kStemLength = 28;  // 3.5 spaces
// Integer division drops the fraction: at a spacing of 8 this is 864 / 10 = 86.
constexpr int32_t kMusicSize = 108 * s / 10;

// ---- Drawing helpers --------------------------------------------------------------------------

int32_t Px(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// Drops the fraction of the scaled size, so glyphs are set in whole points; a scaled 64.9 becomes
// 64.
double PreviewMusicFontSize(double size) { return std::trunc(ScaleMusicFontSize(true, size)); }

// Takes page coordinates with y growing downwards. The scroll offset comes off before rounding,
// and y is negated for the segment call, whereas the glyph and text helpers pass y on with its
// sign unchanged. Without a current context nothing is drawn.
void PreviewLine(const PreviewCanvas& c, RGBColor colour, double x1, double y1, double x2, double y2,
                 float width) {
  if (Gdi_GetCurrentContext() == nullptr) return;
  Gdi_SetColour(colour);
  Gdi_DrawSegment(Px(x1 - c.xOffset), -Px(y1 - c.yOffset), Px(x2 - c.xOffset), -Px(y2 - c.yOffset), width, 0,
                  0, c.graphics);
}

// Position and size are rounded separately, so a rectangle keeps the same pixel size wherever it
// is scrolled to. The call gets the negated lower edge: top 10 and height 3 give -13. An empty or
// negative size draws nothing.
void PreviewFillRect(const PreviewCanvas& c, RGBColor colour, double x, double y, double width,
                     double height) {
  if (Gdi_GetCurrentContext() == nullptr || width <= 0 || height <= 0) return;
  Gdi_SetColour(colour);
  const int32_t left = Px(x - c.xOffset), top = Px(y - c.yOffset);
  Gdi_FillRect(left, -(top + Px(height)), Px(width), Px(height), c.graphics);
}

// A name that is not in the glyph table draws nothing, like a missing context. The font is set
// again on each call, so callers need not care which text font was used before.
void PreviewGlyph(const PreviewCanvas& c, RGBColor colour, const char* name, double x, double y,
                  double points) {
  host::draw::Context* context = Gdi_GetCurrentContext();
  const GlyphEntry* entry = FindGlyph(name);
  if (context == nullptr || entry == nullptr) return;
  Font_SetFont(u"Glyphanote Extra", 0, points);
  Gdi_SetForeColour(&colour);
  DrawGlyphChar(entry, context, Px(x - c.xOffset), Px(y - c.yOffset), nullptr);
}

// The family name is widened one character at a time, which suits plain ASCII names. It is cut
// after 31 characters, so the zero-filled buffer stays terminated.
void PreviewText(const PreviewCanvas& c, RGBColor colour, const TCHAR* text, double x, double y,
                 const char* family, int style, double points) {
  if (Gdi_GetCurrentContext() == nullptr) return;
  TCHAR wide[32] = {};
  for (int i = 0; i < 31 && family[i] != 0; ++i) wide[i] = static_cast<TCHAR>(family[i]);
  Font_SetFont(wide, style, points);
  Gdi_SetForeColour(&colour);
  Font_DrawString(Px(x - c.xOffset), Px(y - c.yOffset), text);
}

// Corners stay fractional here, unlike those of lines and rectangles, which are rounded to whole
// pixels.
void PreviewFillTriangle(const PreviewCanvas& c, RGBColor colour, double x1, double y1, double x2, double y2,
                         double x3, double y3) {
  if (Gdi_GetCurrentContext() == nullptr) return;
  Gdi_SetColour(colour);
  Gdi_FillTriangle(c.graphics, static_cast<float>(x1 - c.xOffset), static_cast<float>(-(y1 - c.yOffset)),
                   static_cast<float>(x2 - c.xOffset), static_cast<float>(-(y2 - c.yOffset)),
                   static_cast<float>(x3 - c.xOffset), static_cast<float>(-(y3 - c.yOffset)));
}

void DrawPreviewStaffLines(int32_t x, int32_t staffTop, int32_t width, RGBColor colour,
                           const PreviewCanvas& canvas) {
  const int32_t top = staffTop + kPreviewTopLineOffset;
  for (int32_t line = 0; line < 5; ++line) {
    PreviewLine(canvas, colour, x, top + line * s, x + width, top + line * s, 0.0f);
  }
}

// Gives an unscrolled x: the time goes through the track mapping first, then through the scale and
// the view's origin. Drawing helpers subtract canvas.xOffset later, so results can be compared and
// clamped against each other before that.
int32_t PreviewTimeX(int32_t track, double timeSeconds, const PreviewView& view) {
  const double mapped = MapTimeToCurrentTrack(track, static_cast<float>(timeSeconds));
  return view.origin + Px(mapped * view.pixelsPerSecond);
}

// `a` is the alteration the note needs and `state` the one in force on its staff step; null means
// no sign is needed. A sharp after a double sharp (1 against 2) gives "natsharp", a natural after
// a flat (0 against -1) gives "natural". Alterations beyond two signs draw nothing.
const char* ChooseAccidentalGlyph(int32_t a, int32_t state) {
  switch (a) {
    case 0:
      return state != 0 ? "natural" : nullptr;
    case 1:
      return state == 1 ? nullptr : state == 2 ? "natsharp" : "sharp";
    case 2:
      return state == 2 ? nullptr : "dsharp";
    case -1:
      return state == -1 ? nullptr : state == -2 ? "natflat" : "flat";
    case -2:
      return state == -2 ? nullptr : "dflat";
    default:
      return nullptr;
  }
}

namespace {

// Pixels to keep free left of a head. The final 16 covers the wide signs: "dflat", "natsharp" and
// "natflat".
int32_t AccidentalWidth(const char* glyph) {
  if (glyph == nullptr) return 0;
  if (std::strcmp(glyph, "natural") == 0) return 8;
  if (std::strcmp(glyph, "sharp") == 0 || std::strcmp(glyph, "flat") == 0) return 9;
  if (std::strcmp(glyph, "dsharp") == 0) return 10;
  return 16;
}

// The colour scheme's note colour of a voice (entries 60 to 63), or its highlighted colour for
// selected notes (entries 56 to 59).
RGBColor VoiceColour(int32_t voice, bool highlighted) {
  // Masking with 3 keeps the index inside the four entries for higher voice codes too: voice 5
  // takes the plain colour of voice 1, entry 61.
  return ColourTable[(highlighted ? 56 : 60) + (voice & 3)];
}

// One head of a chord, filled by GatherChord for the length of a single event. Entry 0 is the
// event's own note, which WriteStem relies on when it starts its loop at 1.
struct ChordNote {
  // Index into the track's note list, not into the chord.
  int32_t note;
  int32_t pitch;  // rounded, transposition added
  // Staff step, growing upwards: 12 is the bottom line, 16 the middle line and 20 the top line.
  // Even steps lie on lines, odd ones in spaces.
  int32_t position;
  // Signed count of sharps (positive) or flats (negative), compared with the bar state to choose
  // the sign.
  int32_t alteration;
  bool selected;
};

// Refers to the live list, so writes through it change the song's notes. The track is not checked
// here; the public functions check it before they get this far.
TLNoteList& Notes(int32_t track) { return g_TLTracks[track].lists[0]; }

bool VisibleNote(const TLNote& note, int32_t track) { return NotePassesLevelFilter(&note, track, -1.0f); }

// The note and the chord mates that share its notation: following notes of the staff and voice
// without notation of their own, up to kMaxChordNotes in all.
int32_t GatherChord(const NotationEvent& e, ChordNote* chord) {
  // The walk relies on list order, not on start times: the mates follow their leading note and the
  // chord ends at the next visible note of the same staff and voice with a restCount other than
  // -1. The leading note is taken without these tests, so a valid event yields at least one entry.
  const TLNoteList& list = Notes(e.track);
  int32_t count = 0;
  for (uint32_t j = static_cast<uint32_t>(e.note); j < list.count; ++j) {
    const TLNote& n = list.notes[j];
    if (j != static_cast<uint32_t>(e.note)) {
      if (n.staff != e.staff || n.voice != e.voice || !VisibleNote(n, e.track)) continue;
      if (n.restCount != -1) break;
      if (count == kMaxChordNotes) continue;  // the chord table is full: further mates are ignored
    }
    const float pitch = n.partCount > 0 ? n.parts[0].pitch : 0;
    ChordNote& c = chord[count++];
    c.note = static_cast<int32_t>(j);
    // Rounds to the nearest semitone before transposing: 60.5 with a transposition of 2 becomes 61
    // + 2 = 63. Position and alteration below are both worked out from this transposed pitch.
    c.pitch = static_cast<int32_t>(pitch + 0.5f) + e.transposition;
    c.position = PitchToHeadPosition(c.pitch, e.key, e.clef.type, e.clef.shift);
    c.alteration = AccidentalForPitchInKey(c.pitch, e.key);
    c.selected = TLIsTrackNoteSelected(e.track, static_cast<int32_t>(j), nullptr);
  }
  return count;
}

// Writes a stem direction into entry `index` of the note and of its chord mates.
void WriteStem(const NotationEvent& e, const ChordNote* chord, int32_t chordCount, int32_t note,
               int32_t index, uint8_t direction) {
  TLNoteList& list = Notes(e.track);
  auto write = [&](int32_t n) {
    if (n < 0 || static_cast<uint32_t>(n) >= list.count) return;
    TLNote& target = list.notes[n];
    // A mate may hold fewer notation entries than the leading note; an index it does not have is
    // skipped.
    if (index >= 0 && index < std::min(target.notationCount, kTLMaxNotationParts)) {
      target.notation[index].stem = direction;
    }
  };
  // The gathered chord can be used only when the note is the event's own. CloseBeamGroup passes
  // null, as its members are mostly earlier notes whose chords are no longer at hand; their mates
  // are found by the same walk as in GatherChord.
  write(note);
  if (chord != nullptr && note == e.note) {
    for (int32_t i = 1; i < chordCount; ++i) write(chord[i].note);
  } else {
    // A member of a closed beam group: its own chord mates follow it in the list.
    for (uint32_t j = static_cast<uint32_t>(note) + 1; j < list.count; ++j) {
      const TLNote& n = list.notes[j];
      if (n.staff != e.staff || n.voice != e.voice || !VisibleNote(n, e.track)) continue;
      if (n.restCount != -1) break;
      write(static_cast<int32_t>(j));
    }
  }
}

// Vertical frame of one staff, with y growing downwards.
struct Geometry {
  int32_t topLine;
  int32_t middleY;
  // Converts a staff step to y. At a spacing of 8, step 20 gives topLine, step 16 gives topLine +
  // 16 and step 12 gives topLine + 32, the bottom line.
  int32_t Y(int32_t p) const { return topLine + (20 - p) * s / 2; }
};

// The x of a barline of the track (index -1: the track's start).
int32_t BarlineX(int32_t track, int32_t barline, const PreviewView& view) {
  // barTimes[i] is the time at which bar i closes, so bar b runs from barline b - 1 to barline b.
  // An index past the end gives the last barline, and a track without bars gives its origin.
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = std::min(t.barCount, kTLMaxBars);
  double time = t.gridOrigin;
  if (barline >= 0 && count > 0)
    time = t.barTimes[std::min<uint32_t>(static_cast<uint32_t>(barline), count - 1)];
  return PreviewTimeX(track, time, view);
}

// Compares with a tolerance of 0.0001, since bar times are floats. The track's origin is not among
// the bar times, so a note at the very start does not count unless a barline lies there too.
bool BarlineNear(int32_t track, double time) {
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = std::min(t.barCount, kTLMaxBars);
  for (uint32_t i = 0; i < count; ++i) {
    if (std::fabs(t.barTimes[i] - time) <= 0.0001) return true;
  }
  return false;
}

// The range is open at the start and closed at the end, so a note exactly on a barline belongs to
// the new bar: from 1.5 to 2.0 with a barline at 2.0 gives true, from 2.0 to 2.5 gives false.
bool BarlineBetween(int32_t track, double after, double atOrBefore) {
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = std::min(t.barCount, kTLMaxBars);
  for (uint32_t i = 0; i < count; ++i) {
    if (t.barTimes[i] > after && t.barTimes[i] <= atOrBefore) return true;
  }
  return false;
}

// Zeroing first keeps signs of the previous bar from surviving on steps the key leaves alone. The
// sign of `key` selects sharps or flats and its size their number: -3 asks for three flats.
void ResetFromKey(BarAccidentalState* state, int32_t key, const ClefPair& clef) {
  std::fill(std::begin(state->alteration), std::end(state->alteration), int16_t{0});
  BuildKeyAccidentalTable(state->alteration, key > 0, std::abs(key), clef.type - 1);
}

// Step 10 is the first ledger line below the staff and 22 the first above it. A lowest head on
// step 7 gets lines at 10 and 8; step 11, just under the bottom line, gets none. An empty chord
// leaves both loops without a pass.
void DrawLedgers(const PreviewCanvas& c, RGBColor colour, const Geometry& g, const ChordNote* chord,
                 int32_t count, int32_t x, int32_t column, bool draw) {
  if (!draw) return;
  int32_t lowest = 99, highest = -99;
  for (int32_t i = 0; i < count; ++i) {
    lowest = std::min(lowest, chord[i].position);
    highest = std::max(highest, chord[i].position);
  }
  for (int32_t q = 10; q >= lowest; q -= 2) PreviewLine(c, colour, x - 3, g.Y(q), x + column - 1, g.Y(q));
  for (int32_t q = 22; q <= highest; q += 2) PreviewLine(c, colour, x - 3, g.Y(q), x + column - 1, g.Y(q));
}

// Heads and accidentals of the chord at x; the alterations are stored after the whole chord.
void DrawHeads(const NotationEvent& e, const PreviewCanvas& c, const Geometry& g, const ChordNote* chord,
               int32_t count, int32_t x, bool second, bool stemDown, const char* head, RGBColor colour,
               RGBColor selectedColour, BarAccidentalState* accidentals, bool draw, int32_t* displacement) {
  int32_t order[kMaxChordNotes];
  // Heads are placed starting from the stem's beginning: in list order for an upward stem,
  // reversed for a downward one. This order decides which head of a second moves aside.
  for (int32_t i = 0; i < count; ++i) order[i] = stemDown ? count - 1 - i : i;
  const char* glyphs[kMaxChordNotes] = {};
  // Signs are chosen for the whole chord before the state is changed, so that two heads on one
  // step are both compared with what was in force before the chord. Steps outside 0 to 31 share
  // the end entries.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = std::clamp(chord[i].position, 0, 31);
    glyphs[i] = ChooseAccidentalGlyph(chord[i].alteration, accidentals->alteration[p]);
  }
  bool previousDisplaced = false;
  int32_t previousPosition = -100;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = order[k];
    int32_t d = 0;
    // With a second the stem runs between two head columns at 0 and 8. Heads normally stand on the
    // stem's proper side, and one within a step of the previous head crosses over unless that one
    // already did. Steps 14, 15, 16 with an upward stem get 0, 8, 0.
    if (second) {
      d = stemDown ? 8 : 0;
      if (k > 0 && std::abs(chord[i].position - previousPosition) <= 1 && !previousDisplaced) {
        d = stemDown ? 0 : 8;
        previousDisplaced = true;
      } else {
        previousDisplaced = false;
      }
    }
    previousPosition = chord[i].position;
    displacement[i] = d;
    const RGBColor ink = chord[i].selected ? selectedColour : colour;
    // The displacement is stored before this test, so a state-only pass computes the same values
    // as a drawn one.
    if (!draw) continue;
    const int32_t y = g.Y(chord[i].position);
    PreviewGlyph(c, ink, head, x + d, y, PreviewMusicFontSize(kMusicSize));
    if (glyphs[i] != nullptr) {
      const int32_t width = AccidentalWidth(glyphs[i]);
      // Extra room to the left of the sign: 8 to clear a neighbouring head in the left column,
      // plus this sign's width when a nearby head already has one. Two sharps on steps 14 and 16
      // with an upward stem land at x - 9 and x - 18. The largest need counts, not the sum.
      int32_t o = 0;
      for (int32_t m = 0; m < count; ++m) {
        if (m == i) continue;
        const int32_t distance = std::abs(chord[m].position - chord[i].position);
        int32_t candidate = d == 8 && distance < 2 ? 8 : 0;
        int32_t drawnBefore = 0;
        for (int32_t q = 0; q < k; ++q) drawnBefore |= order[q] == m;
        if (drawnBefore != 0 && distance <= 4 && glyphs[m] != nullptr) candidate += width;
        o = std::max(o, candidate);
      }
      PreviewGlyph(c, ink, glyphs[i], x + d - width - o, y, PreviewMusicFontSize(kMusicSize));
    }
  }
  // Runs without drawing as well, which lets a state-only event pass its accidentals on to later
  // notes of the bar.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = std::clamp(chord[i].position, 0, 31);
    accidentals->alteration[p] = static_cast<int16_t>(chord[i].alteration);
  }
  (void)e;
}

// An upward stem stands at the right of the head, 9 pixels on at a spacing of 8; a downward one at
// its left edge. A chord with a second uses the 9 in both directions, which lies between its two
// head columns.
int32_t StemX(int32_t headX, bool up, bool second) { return headX + (up || second ? 6 * s / 5 : 0); }

// Stem end of a chord: 28 px beyond its outermost head, at least to the middle line.
int32_t StemEnd(const Geometry& g, int32_t topY, int32_t bottomY, bool down) {
  // y grows downwards, hence max for a downward stem. A head on step 24 at a spacing of 8 lies at
  // topLine - 16; 28 more gives topLine + 12, so the stem is extended to the middle line at
  // topLine + 16.
  return down ? std::max(bottomY + kStemLength, g.middleY) : std::min(topY - kStemLength, g.middleY);
}

void DrawBeamSegment(const PreviewCanvas& c, RGBColor colour, double x1, double x2, int32_t beamY,
                     int32_t level, bool down) {
  // Beams are 3 pixels thick and 5 apart, stacked from the stem ends back towards the heads. The
  // extra pixel of width covers the last stem.
  const double y = down ? beamY - level * 5 - 3 : beamY + level * 5;
  PreviewFillRect(c, colour, std::min(x1, x2), y, std::fabs(x2 - x1) + 1, 3);
}

// Closes the pending beam group: decides one direction for it, writes it into every member and
// draws the stems and beams.
void CloseBeamGroup(const NotationEvent& e, PreviewPainterState* st, const Geometry& g,
                    const PreviewCanvas& c, RGBColor colour, bool draw) {
  // The event passed in is the group's last one; its staff, voice and voice count stand for all
  // members. Directions are written even when nothing is drawn, so later passes find them in the
  // notes.
  const int32_t n = st->beamCount;
  if (n == 0) return;
  bool down;
  if (e.voiceCount < 2) {
    // The stored heights lack two spaces, which are added back here. A smaller y is higher on the
    // staff, so a group whose mean lies on or above the middle line, or less than a quarter space
    // below it, gets downward stems.
    double mean = 0;
    for (int32_t i = 0; i < n; ++i) mean += st->beams[i].meanY + 2 * s;
    mean /= n;
    down = mean < g.middleY + s / 4.0;
  } else {
    down = e.voice == 1 || e.voice == 3;
  }
  const uint8_t direction = down ? kStemDown : kStemUp;
  // Starts at the opposite extreme so that the first member replaces it. The beam is level and
  // takes the farthest stem end, so no member's stem becomes shorter than StemEnd asks for.
  int32_t beamY = down ? INT32_MIN : INT32_MAX;
  for (int32_t i = 0; i < n; ++i) {
    BeamGroupEntry& m = st->beams[i];
    m.direction = direction;
    WriteStem(e, nullptr, 0, m.note, m.part, direction);
    const int32_t end = StemEnd(g, m.topY + 2 * s, m.bottomY + 2 * s, down);
    beamY = down ? std::max(beamY, end) : std::min(beamY, end);
  }
  if (draw) {
    int32_t stems[kMaxBeamMembers];
    for (int32_t i = 0; i < n; ++i) {
      const BeamGroupEntry& m = st->beams[i];
      stems[i] = StemX(m.headX, !down, m.second);
      // The stem starts at the head farthest from the beam and so runs through the whole chord.
      const int32_t far = down ? m.topY + 2 * s : m.bottomY + 2 * s;
      PreviewLine(c, colour, stems[i], far, stems[i], beamY);
    }
    for (int32_t i = 0; i < n; ++i) {
      const BeamGroupEntry& m = st->beams[i];
      // Stubs cover at most two thirds of the gap to the neighbour and at most 12 pixels, which
      // keeps them from reaching the next stem in a tight group.
      const double toNext = i + 1 < n ? (stems[i + 1] - stems[i]) * 2.0 / 3.0 : 12;
      const double fromPrevious = i > 0 ? (stems[i] - stems[i - 1]) * 2.0 / 3.0 : 12;
      // State 1 opens a group, 2 continues it and 3 ends it.
      if (m.state == 1 || m.state == 3) {
        const double length = m.state == 1 ? std::min(12.0, toNext) : std::min(12.0, fromPrevious);
        for (int32_t level = 0; level < m.beams; ++level) {
          // A group's end keeps a stub ending at its stem on every level, so that levels it has
          // beyond its neighbour's (the sixteenth after a dotted eighth) still show.
          if (m.state == 1) {
            DrawBeamSegment(c, colour, stems[i], stems[i] + length, beamY, level, down);
          } else {
            DrawBeamSegment(c, colour, stems[i] - length, stems[i], beamY, level, down);
          }
        }
      }
      // Joins the member to the one before on the levels both have: a member with one beam next to
      // one with two shares level 0.
      if ((m.state == 2 || m.state == 3) && i > 0) {
        const BeamGroupEntry& p = st->beams[i - 1];
        const int32_t shared = std::min(p.beams, m.beams);
        for (int32_t level = 0; level < shared; ++level)
          DrawBeamSegment(c, colour, stems[i - 1], stems[i], beamY, level, down);
        // A middle member with more beams than both neighbours needs a stub for the levels they
        // lack. Beam counts 1, 2, 1 give one on level 1, pointing right; 1, 3, 1 give two,
        // pointing left. The test for i < 2 keeps the index i - 2 valid, and the first member is
        // left out because it already drew its own stubs.
        const bool beforeFewer = i < 2 || st->beams[i - 2].beams < p.beams;
        if (i - 1 > 0 && p.beams > m.beams && beforeFewer) {
          const bool right = p.beams == m.beams + 1;
          const double length = right ? std::min(12.0, (stems[i] - stems[i - 1]) * 2.0 / 3.0)
                                      : std::min(12.0, (stems[i - 1] - stems[i - 2]) * 2.0 / 3.0);
          for (int32_t level = shared; level < p.beams; ++level) {
            if (right) {
              DrawBeamSegment(c, colour, stems[i - 1], stems[i - 1] + length, beamY, level, down);
            } else {
              DrawBeamSegment(c, colour, stems[i - 1] - length, stems[i - 1], beamY, level, down);
            }
          }
        }
      }
    }
  }
  st->beamCount = 0;
}

void DrawTupletBracket(const NotationEvent& e, PreviewPainterState* st, const Geometry& g,
                       const PreviewCanvas& c, bool down, bool draw) {
  // The group is emptied before the early return, so a pass without drawing leaves the same state
  // behind as a drawn one.
  const int32_t n = st->tupletCount;
  st->tupletCount = 0;
  if (n == 0 || !draw) return;
  const TupletGroupEntry& first = st->tuplets[0];
  // The first member's colour holds for the bracket unless a later member has the event's own
  // colour, which then wins.
  RGBColor colour = first.colour;
  for (int32_t i = 1; i < n; ++i) {
    if (Gdi_SameColour(st->tuplets[i].colour, e.colour)) colour = e.colour;
  }
  TCHAR text[16];
  char narrow[16];
  // The single number serves when the normal count is the one TupletScaledValue gives for the
  // actual count; otherwise the ratio is spelt out, as in 7:5.
  if (TupletScaledValue(first.actual, first.actual) == first.normal) {
    std::snprintf(narrow, sizeof narrow, "%d", first.actual);
  } else {
    std::snprintf(narrow, sizeof narrow, "%d:%d", first.actual, first.normal);
  }
  int32_t i = 0;
  for (; narrow[i] != 0; ++i) text[i] = static_cast<TCHAR>(narrow[i]);
  text[i] = 0;
  const int32_t staffTop = g.topLine - kPreviewTopLineOffset;
  // The bracket lies on the stem side of the row: near its lower end for downward stems, near its
  // top for upward ones. The hooks below point back towards the staff.
  const double y = down ? staffTop + kPreviewRowUnit - 1.5 * s : staffTop + 1.5 * s;
  const double hook = down ? -s : s;
  const double x1 = first.x, x2 = st->tuplets[n - 1].x;
  // Estimates 8 pixels a character, with i being the text length. The bracket line is left open by
  // this width plus 2 pixels on either side.
  const double textWidth = 8.0 * i;
  const double centre = (x1 + x2) / 2;
  PreviewLine(c, colour, x1, y + hook, x1, y);
  PreviewLine(c, colour, x1, y, centre - textWidth / 2 - 2, y);
  PreviewLine(c, colour, centre + textWidth / 2 + 2, y, x2, y);
  PreviewLine(c, colour, x2, y, x2, y + hook);
  PreviewText(c, colour, text, centre - textWidth / 2, y + 6, "Times", kStyleBold | kStyleItalic, 14);
}

}  // namespace

namespace {

// The highest voice (+1) of every bar of one staff of a track, in one pass over its notes: each
// note raises the bars it overlaps, found by bisection of the barlines.
std::vector<uint8_t> BarVoicesOfStaff(int32_t track, int32_t staff) {
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = std::min(t.barCount, kTLMaxBars);
  // Zero stands for a bar without a counted note; CountBarVoices turns it into 1.
  std::vector<uint8_t> voices(count, 0);
  constexpr double kOverlap = 0.0001;
  // The bisection needs the bar times in ascending order. With bars closing at 2, 4 and 6 and an
  // origin of 0, a note from 1 to 5 in voice 1 starts at bar 0 and raises all three bars to 2.
  const float* bars = t.barTimes;
  const TLNoteList& notes = Notes(track);
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (n.staff != staff || n.voice >= 8 || !VisibleNote(n, track)) continue;
    // The first bar whose close lies beyond the note's start; bars overlap while they open
    // before its end.
    uint32_t b = static_cast<uint32_t>(std::upper_bound(bars, bars + count, n.start + kOverlap,
                                                        [](double v, float close) { return v < close; }) -
                                       bars);
    // upper_bound gives close > start + overlap, which is the overlap test n.start < close - overlap.
    for (; b < count; ++b) {
      const double open = b == 0 ? t.gridOrigin : bars[b - 1];
      // Later bars open later still, so the first one opening at or after the note's end finishes
      // the search.
      if (!(n.end > open + kOverlap)) break;
      if (n.start < bars[b] - kOverlap)
        voices[b] = std::max<uint8_t>(voices[b], static_cast<uint8_t>(n.voice + 1));
    }
  }
  return voices;
}

}  // namespace

BarVoiceCache g_BarVoiceCache;

// Starts from an empty cache and switches it on. Between this and BarVoiceCache_End the notes,
// barlines and level filter must stay as they are, since a staff once built is not counted again.
// Writing stem directions does not disturb it.
void BarVoiceCache_Begin() {
  g_BarVoiceCache = BarVoiceCache{};
  g_BarVoiceCache.active = true;
}

void BarVoiceCache_End() { g_BarVoiceCache = BarVoiceCache{}; }

// Returns the highest voice in use plus one, not the number of voices sounding: a bar holding only
// voice 2 gives 3. An invalid track or bar and an empty bar give 1, so callers can treat the
// result as a count without testing for zero.
int32_t CountBarVoices(int32_t track, int32_t staff, int32_t bar) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 1;
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = std::min(t.barCount, kTLMaxBars);
  if (bar < 0 || static_cast<uint32_t>(bar) >= count) return 1;
  if (g_BarVoiceCache.active && staff >= 0 && staff < kBarVoiceCacheStaves) {
    // Slots run staff by staff within a track, so the slot of a later track comes after those of
    // earlier ones and both vectors grow to reach it.
    const size_t slot = static_cast<size_t>(track) * kBarVoiceCacheStaves + static_cast<size_t>(staff);
    if (g_BarVoiceCache.staves.size() <= slot) {
      g_BarVoiceCache.staves.resize(slot + 1);
      g_BarVoiceCache.built.resize(slot + 1, false);
    }
    // The first question about a staff counts its bars in one go; later ones are a plain lookup.
    if (!g_BarVoiceCache.built[slot]) {
      g_BarVoiceCache.staves[slot] = BarVoicesOfStaff(track, staff);
      g_BarVoiceCache.built[slot] = true;
    }
    return std::max<int32_t>(1, g_BarVoiceCache.staves[slot][static_cast<size_t>(bar)]);
  }
  constexpr double kOverlap = 0.0001;
  // Without the cache one bar is counted directly. The overlap tests must match those in
  // BarVoicesOfStaff, or rests and stems would change with the cache switched on.
  const double open = bar == 0 ? t.gridOrigin : t.barTimes[bar - 1];
  const double close = t.barTimes[bar];
  int32_t highest = -1;
  const TLNoteList& notes = Notes(track);
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    // Voice codes 253..255 mark notes left out or without a voice; voices beyond 7 are never
    // assigned: neither counts.
    if (n.staff != staff || n.voice >= 8 || !VisibleNote(n, track)) continue;
    if (n.end > open + kOverlap && n.start < close - kOverlap) highest = std::max<int32_t>(highest, n.voice);
  }
  return std::max(1, highest + 1);
}

// Handles one event and returns the width it takes, or 0 for an invalid track or note. Events of a
// voice must come in time order, starting with firstOfVoice, because pending beams and tuplets and
// the bar's accidentals carry over from call to call in `st` and `accidentals`.
int32_t DrawNotationEvent(const NotationEvent& e, BarAccidentalState* accidentals, PreviewPainterState* st,
                          const PreviewView& view, const PreviewCanvas& canvas) {
  if (e.track < 0 || static_cast<uint32_t>(e.track) >= g_TLTrackCount) return 0;
  TLNoteList& list = Notes(e.track);
  if (e.note < 0 || static_cast<uint32_t>(e.note) >= list.count) return 0;
  TLNote& note = list.notes[e.note];
  // Without drawing, the rest still runs: accidentals, pending groups and stem directions advance
  // just as in a drawn pass.
  const bool draw = !e.stateOnly && Gdi_GetCurrentContext() != nullptr;
  const Geometry g{e.staffTop + kPreviewTopLineOffset, e.staffTop + kPreviewTopLineOffset + 2 * s};
  // Groups left open by the previous voice are dropped here. The start of -1 makes the first note
  // reload the key below.
  if (e.firstOfVoice) {
    st->beamCount = 0;
    st->tupletCount = 0;
    st->tieStartX = -1;
    st->previousNoteStart = -1;
  }
  // While this drag runs, transcribed entries are ignored: rests vanish and notes show as plain
  // heads.
  const bool ignoreEntries = g_WaveviewDragInProgress == 10;
  // The plain colour: the voice's colour of the colour scheme where the caller passes the default
  // note colour (the current and marked tracks' rows), else the caller's. A selected note takes
  // the voice's highlighted colour.
  const RGBColor plainColour =
      Gdi_SameColour(e.colour, WaveviewPalette::kPreviewRowCurrent) ? VoiceColour(e.voice, false) : e.colour;
  RGBColor colour = plainColour;
  if (!e.restMode && TLIsTrackNoteSelected(e.track, e.note, nullptr)) colour = VoiceColour(e.voice, true);
  // Heads stand 10 pixels right of their time, and 2 more when the note starts on a barline.
  const int32_t offset = 10 + (BarlineNear(e.track, note.start) ? 2 : 0);

  if (e.restMode) {
    const int32_t count = ignoreEntries ? 0 : std::clamp(note.restCount, 0, kTLMaxRestParts);
    // The lower limit turns a restCount of -1, a note without notation of its own, into no rests.
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
      total += static_cast<int32_t>(NotationPartTicks(note.rests[i], false));
    int32_t sum = 0, firstX = 0, lastX = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TLNotationPart& r = note.rests[i];
      // Divides the event's duration by the ticks of its parts: with a start of 1, a duration of 3
      // and parts of 480 and 240 ticks, the second starts at 1 + 480 / 720 * 3 = 3. A total of
      // zero puts them at the start.
      const double t = e.start + (total > 0 ? static_cast<double>(sum) / total : 0) * e.duration;
      sum += static_cast<int32_t>(NotationPartTicks(r, false));
      const int32_t bar = static_cast<int32_t>(r.bar);
      int32_t x = PreviewTimeX(e.track, t, view) + offset;
      // Keeps the rest inside its bar, 3 pixels after the opening barline and 10 before the
      // closing one. The right limit comes last and so wins in a bar too narrow for both.
      x = std::max(x, BarlineX(e.track, bar - 1, view) + 3);
      x = std::min(x, BarlineX(e.track, bar, view) - 10);
      if (i == 0) firstX = x;
      lastX = x;
      // For a rest this field holds a number of whole bars; for a note its low byte is the beam
      // state.
      const uint32_t wholeBars = r.beamOrBarCount;
      if (wholeBars >= 1) {
        for (uint32_t b = 0; b < wholeBars && b < kTLMaxBars; ++b) {
          const int32_t index = bar + static_cast<int32_t>(b);
          const int32_t voices = CountBarVoices(e.track, e.staff, index);
          // Leaves out a bar whose voice count does not reach this voice. Voice 0 passes in every
          // bar, as the count is at least 1.
          if (e.voice >= voices) continue;
          double shift = 0;
          if (voices >= 2 && e.voice <= 3) {
            // Offsets in staff spaces, negative upwards: voices 0 and 2 move up and 1 and 3 down,
            // so that simultaneous rests do not cover each other. Voice 0 moves up 12 pixels at a
            // spacing of 8.
            static constexpr double kShift[4] = {-1.5, 1.5, -4.5, 4.5};
            shift = kShift[e.voice] * s;
          }
          const double mid = (BarlineX(e.track, index - 1, view) + BarlineX(e.track, index, view)) / 2.0 - 5;
          if (draw)
            PreviewGlyph(canvas, colour, "sbrest", mid, g.topLine + s + shift,
                         PreviewMusicFontSize(kMusicSize));
        }
        continue;
      }
      double shift = 0;
      if (e.voiceCount >= 2 && e.voice <= 3) {
        static constexpr double kShift[4] = {-2.5, 2.5, -5.5, 5.5};
        shift = kShift[e.voice] * s;
      }
      const int32_t code = std::min<int32_t>(r.valueCode, 8);
      if (draw) {
        PreviewGlyph(canvas, colour, RestGlyph(code), x, g.topLine + 5 + 11.93 + shift,
                     PreviewMusicFontSize(kMusicSize));
        for (int32_t d = 0; d < r.dots && d < 3; ++d) {
          PreviewFillRect(canvas, colour, x + 13 - 3 + 4 * d, g.topLine + 12 + shift, 2, 2);
        }
      }
    }
    return count > 0 ? 13 + lastX - firstX : 0;
  }

  ChordNote chord[kMaxChordNotes];
  const int32_t chordCount = GatherChord(e, chord);
  int32_t lowest = 99, highest = -99;
  double mean = 0;
  bool second = false;
  for (int32_t i = 0; i < chordCount; ++i) {
    lowest = std::min(lowest, chord[i].position);
    highest = std::max(highest, chord[i].position);
    mean += chord[i].position;
    // Compares neighbours in list order; two heads on the same step count as a second too and are
    // set side by side.
    if (i > 0 && std::abs(chord[i].position - chord[i - 1].position) <= 1) second = true;
  }
  mean /= std::max(chordCount, 1);
  // Width of the head column, used for ledger lines, dots and clamping: 13 pixels at a spacing of
  // 8, or 20 when a second needs two columns.
  const int32_t column = second ? 18 * s / 7 : 12 * s / 7;
  uint8_t defaultDirection;
  if (e.voiceCount < 2) {
    // Step 16 is the middle line, so a chord centred on it or above gets a downward stem.
    defaultDirection = mean >= 16 ? kStemDown : kStemUp;
  } else {
    defaultDirection = e.voice == 1 || e.voice == 3 ? kStemDown : kStemUp;
  }

  // The bar's accidentals start again from the key in a new bar and at the voice's first note.
  if (st->previousNoteStart < 0 || BarlineBetween(e.track, st->previousNoteStart, note.start)) {
    ResetFromKey(accidentals, e.key, e.clef);
  }
  st->previousNoteStart = note.start;

  const int32_t count = ignoreEntries ? 0 : std::clamp(note.notationCount, 0, kTLMaxNotationParts);
  int32_t displacement[kMaxChordNotes] = {};
  if (count == 0 || e.failedBar) {
    // Untranscribed notes and notes of a failed bar: plain heads at the note's start.
    // Grey, red in a failed bar or past the voice limit, the selection's colour when selected.
    const RGBColor plain = e.failedBar || note.voice == 254 ? Gdi_RGB(192, 0, 0) : Gdi_RGB(128, 128, 128);
    const int32_t x = PreviewTimeX(e.track, note.start, view) + offset - 8;
    DrawLedgers(canvas, e.colour, g, chord, chordCount, x, column, draw);
    DrawHeads(e, canvas, g, chord, chordCount, x, second, defaultDirection == kStemDown, "chead", plain,
              WaveviewPalette::kSelectionBlue, accidentals, draw, displacement);
    // Returns before beams, tuplets and ties are touched, so a group still open waits for a later
    // event.
    return column;
  }

  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i)
    total += static_cast<int32_t>(NotationPartTicks(note.notation[i], false));
  const int32_t noteEndX = PreviewTimeX(e.track, note.start + e.duration, view);
  int32_t sum = 0, firstX = 0, lastX = 0;
  int32_t topY = g.Y(highest), bottomY = g.Y(lowest);
  for (int32_t i = 0; i < count; ++i) {
    TLNotationPart& part = note.notation[i];
    const double t = e.start + (total > 0 ? static_cast<double>(sum) / total : 0) * e.duration;
    sum += static_cast<int32_t>(NotationPartTicks(part, false));
    const int32_t bar = static_cast<int32_t>(part.bar);
    int32_t x = PreviewTimeX(e.track, t, view) + offset;
    // Keeps the head column from running past the note's end. The barline limits follow: only
    // continued entries are pushed past the opening barline, and the closing one has the last
    // word.
    x = std::min(x, noteEndX + offset + 1 - column);
    if (i > 0) x = std::max(x, BarlineX(e.track, bar - 1, view) + 3);
    x = std::min(x, BarlineX(e.track, bar, view) - 10);
    if (i == 0) firstX = x;
    lastX = x;
    const int32_t code = std::min<int32_t>(part.valueCode, 8);
    const uint32_t beamState = part.beamOrBarCount & 0xFF;

    DrawLedgers(canvas, e.colour, g, chord, chordCount, x, column, draw);
    // A beamed entry keeps its stored direction, since its group decides only at the last member,
    // after the earlier heads are drawn. The default fills in until a direction has been chosen.
    // `part` refers to the entry written here, so the next line reads the new value.
    if (beamState == 0 || part.stem == kStemNotChosen || code >= 5) {
      WriteStem(e, chord, chordCount, e.note, i, defaultDirection);
    }
    const bool down = part.stem == kStemDown;
    DrawHeads(e, canvas, g, chord, chordCount, x, second, down, NoteheadGlyph(code), plainColour,
              VoiceColour(e.voice, true), accidentals, draw, displacement);

    if (code <= 6) {
      // 5 - code is the number of flags or beams: code 4 has one, code 3 has two. Codes 5 and 6
      // have a bare stem, and higher codes have none.
      if (beamState == 0 || code >= 5) {
        const int32_t stemX = StemX(x, !down, second);
        const int32_t end = StemEnd(g, topY, bottomY, down);
        if (draw) {
          PreviewLine(canvas, e.colour, stemX, down ? topY : bottomY, stemX, end);
          if (code <= 4) {
            PreviewGlyph(canvas, e.colour, FlagGlyph(down, 5 - code), stemX, down ? end : end + 2 * s,
                         PreviewMusicFontSize(kMusicSize));
          }
        }
      } else {
        // A full table ignores further members, but the end state below still closes the group.
        if (st->beamCount < kMaxBeamMembers) {
          BeamGroupEntry& m = st->beams[st->beamCount++];
          m.headX = x;
          // The heights are stored two spaces higher than drawn, and CloseBeamGroup adds the same
          // amount back; both places must change together.
          m.bottomY = bottomY - 2 * s;
          m.topY = topY - 2 * s;
          m.meanY = g.Y(static_cast<int32_t>(std::lround(mean))) - 2 * s;
          m.beams = 5 - code;
          m.note = e.note;
          m.part = i;
          m.span = bottomY - topY + 28;
          m.second = second;
          m.state = static_cast<uint8_t>(beamState);
          m.direction = part.stem;
        }
        if (beamState == 3) CloseBeamGroup(e, st, g, canvas, e.colour, draw);
      }
    }

    // Ties from the previous entry of the note.
    if (i > 0 && st->tieStartX >= 0 && draw) {
      for (int32_t k = 0; k < chordCount; ++k) {
        double x1 = st->tieStartX + 3 * column / 4 + 2, x2 = x - 3;
        // A very short tie is widened to 6 pixels about its middle, so that it stays visible: 100
        // to 102 becomes 98 to 104.
        if (x2 - x1 < 6) {
          const double middle = (x1 + x2) / 2;
          x1 = middle - 3;
          x2 = middle + 3;
        }
        // The height is a thirty-second of the length, between 6 and 16 pixels: a tie of 320
        // pixels rises by 10.
        const double bulge = std::clamp((x2 - x1) / 32, 6.0, 16.0);
        bool below;
        if (chordCount == 1) {
          below = !down;
        } else {
          // In a chord the lower heads curve down and the upper ones up, judged against the mean
          // step. A head no higher than the one before it in the chord also curves down.
          below = (k > 0 && chord[k].position <= chord[k - 1].position) || chord[k].position < mean;
        }
        const int32_t y = g.Y(chord[k].position) + (below ? 5 : -5);
        const int32_t apexY = below ? y + static_cast<int32_t>(bulge) : y - static_cast<int32_t>(bulge);
        Gdi_SetColour(colour);
        Gdi_FillSlur(Px(x1 - canvas.xOffset), -(y - canvas.yOffset), Px((x1 + x2) / 2 - canvas.xOffset),
                     -(apexY - canvas.yOffset), Px(x2 - canvas.xOffset), -(y - canvas.yOffset), 3,
                     canvas.graphics);
      }
    }
    // Dots.
    if (draw) {
      for (int32_t k = 0; k < chordCount; ++k) {
        // A dot beside a head on a line moves up half a space, so that the line does not hide it.
        const int32_t y = g.Y(chord[k].position) - (chord[k].position % 2 == 0 ? 4 : 0);
        for (int32_t d = 0; d < part.dots && d < 3; ++d) {
          PreviewFillRect(canvas, colour, x + column - 1 + 4 * d + displacement[k], y, 2, 2);
        }
      }
    }
    // Tuplets.
    if (part.tupletNormal != part.tupletActual) {
      if (st->tupletCount < kMaxTupletMembers) {
        TupletGroupEntry& t = st->tuplets[st->tupletCount++];
        // The closing member reports the right side of its head, so that the bracket spans the
        // last note as well.
        t.x = part.tupletPosition == 2 ? x + column - 4 : x;
        t.headY = down ? topY : bottomY;
        t.note = e.note;
        t.part = i;
        t.normal = part.tupletNormal;
        t.actual = part.tupletActual;
        t.state = part.tupletPosition;
        // A group that starts inside (green) or at its end (red), and a first member inside an
        // open group (yellow), show in the colours that mark a broken tuplet.
        RGBColor memberColour = colour;
        // The test looks at the group's first entry, so a group that begins wrongly colours its
        // later members too.
        if (st->tuplets[0].state == 1) {
          memberColour = Gdi_RGB(34, 153, 34);
        } else if (st->tuplets[0].state == 2) {
          memberColour = Gdi_RGB(221, 0, 0);
        } else if (st->tupletCount > 1 && t.state == 0) {
          memberColour = Gdi_RGB(238, 238, 0);
        }
        t.colour = memberColour;
      }
      // The voice's last entry also closes the group when it belongs to a tuplet, so an incomplete
      // one still gets its bracket.
      const bool closes = part.tupletPosition == 2 || (e.lastOfVoice && i == count - 1);
      if (closes) DrawTupletBracket(e, st, g, canvas, down, draw);
    }
    // The next entry's tie starts from here, moved on by 4 pixels for each dot of this one.
    st->tieStartX = x + 4 * part.dots;
    st->tieColumn = column;
  }
  return column + lastX - firstX;
}
