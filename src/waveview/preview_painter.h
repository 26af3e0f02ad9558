// The glyph painter of the score preview: one transcribed note (with its chord mates) or the
// rests stored before it as music notation on a preview staff, with the painter's state across
// the calls of one voice pass: the bar's accidentals, the pending beam group, the pending tuplet
// and the start of the next tie. It writes the stem direction it decides into the notation
// parts of the note and its chord mates. Also the preview's drawing helpers, the staff lines and
// the voice count of a bar, which the headers and the staves use too.
#pragma once

#include <cstdint>
#include <vector>

#include "waveview/preview_records.h"

// Drawing helpers of the preview (window pixels, y down), offset by the canvas.
void PreviewLine(const PreviewCanvas& canvas, RGBColor colour, double x1, double y1, double x2, double y2,
                 float width = 1.0f);
void PreviewFillRect(const PreviewCanvas& canvas, RGBColor colour, double x, double y, double width,
                     double height);
void PreviewGlyph(const PreviewCanvas& canvas, RGBColor colour, const char* name, double x, double y,
                  double points);
void PreviewText(const PreviewCanvas& canvas, RGBColor colour, const TCHAR* text, double x, double y,
                 const char* family, int style, double points);
void PreviewFillTriangle(const PreviewCanvas& canvas, RGBColor colour, double x1, double y1, double x2,
                         double y2, double x3, double y3);
// The music font's point size for a size in the score view's terms.
double PreviewMusicFontSize(double size);
// Five staff lines from x to x + width in the colour.
void DrawPreviewStaffLines(int32_t x, int32_t staffTop, int32_t width, RGBColor colour,
                           const PreviewCanvas& canvas);

// The painter's state for one voice pass.
struct BeamGroupEntry {
  int32_t headX, bottomY, topY, meanY;  // head ys less 2s
  int32_t beams, note, part;
  int32_t span;
  bool second;
  uint8_t state, direction;
};
struct TupletGroupEntry {
  int32_t x, headY, note, part;
  RGBColor colour;
  uint8_t normal, actual;
  uint8_t state;  // member state: 0 first, 1 inner, 2 last
};
struct PreviewPainterState {
  BeamGroupEntry beams[kMaxBeamMembers];
  int32_t beamCount = 0;
  TupletGroupEntry tuplets[kMaxTupletMembers];
  int32_t tupletCount = 0;
  int32_t tieStartX = -1;  // head x of the previous entry plus 4 px per dot
  int32_t tieColumn = 13;
  float previousNoteStart = -1;  // start of the previous note of the voice (-1 none)
};

struct NotationEvent {
  int32_t track = 0;
  int32_t note = 0;
  int32_t staff = 0;
  int32_t voice = 0;
  int32_t voiceCount = 1;  // voices sounding in the note's bars
  int32_t key = 0;
  double duration = 0;  // seconds over which the entries are spread
  double start = 0;
  double nextEventTime = 0;
  int32_t transposition = 0;
  ClefPair clef{2, 0};
  int32_t staffTop = 0;  // the staff's row top (its top line lies 44 px below)
  bool failedBar = false;
  RGBColor colour{0, 0, 0};
  bool restMode = false;
  bool stateOnly = false;
  bool firstOfVoice = false;
  bool lastOfVoice = false;
};

// Paints one event; returns the width it occupied.
int32_t DrawNotationEvent(const NotationEvent& event, BarAccidentalState* accidentals,
                          PreviewPainterState* state, const PreviewView& view, const PreviewCanvas& canvas);

// One more than the highest voice of the staff's notes that overlap the bar; at least 1. The
// painter shifts whole rests by it; the staves choose their voice passes by it. Inside a paint
// (between `BarVoiceCache_Begin` and `BarVoiceCache_End`) the counts of a staff's bars are found
// in one pass over its notes at the first question and kept until the paint ends.
int32_t CountBarVoices(int32_t track, int32_t staff, int32_t bar);

// The per-paint bar voice counts (`g_BarVoiceCache`, waveview_globals.h): staves 0..3 of each
// track, built on demand; only used while `active`.
inline constexpr int32_t kBarVoiceCacheStaves = 4;
struct BarVoiceCache {
  bool active = false;
  std::vector<std::vector<uint8_t>> staves;  // per track x kBarVoiceCacheStaves + staff
  std::vector<bool> built;
};
// The paint starts (the notes cannot change until it ends) and ends (the cache is dropped).
void BarVoiceCache_Begin();
void BarVoiceCache_End();

// The x of a time of a track on the current track's axis (rounded), before the canvas offset.
int32_t PreviewTimeX(int32_t track, double timeSeconds, const PreviewView& view);

// The accidental glyph that alteration a needs against the state s at its position ("natural",
// "sharp", "flat", "dsharp", "dflat", "natsharp", "natflat"), or null when none is needed.
const char* ChooseAccidentalGlyph(int32_t a, int32_t s);
