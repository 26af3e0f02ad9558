// The score preview of the waveform window: one row per track, a note-mode track as its staves
// with the rhythm transcription's notation drawn on them. The glyph painter decides the stem
// direction of every notation part it draws and writes it into the track's notes; score
// creation reads those directions, so the create-score command runs one preview pass over the
// whole song (`ScorePreviewPass`, waveview_globals.h) before it builds the score.
//
// Geometry: window pixels, y growing downwards; s = 8 px staff line spacing; a staff takes one
// 120 px row unit; its top line lies 60 - 2s px below the unit's top. Main task only, under the
// track lock.
#pragma once

#include <cstdint>

#include "platform/rgb_colour.h"
#include "platform/tchar.h"
#include "scorebuild/clef_choice.h"
#include "song/instrument_lookup.h"
#include "song/track_types.h"
#include "waveview/waveview_globals.h"

// One staff's clef record, kept by the caller across the paint: the clef in effect at the left
// edge of the view, and the state of score creation's clef choice for the staff.
struct StaffClefRecord {
  ClefPair inEffect;
  StaffClefState state;
};

namespace MacGdiplus {
class Graphics;
}

// Staff geometry of the preview.
inline constexpr int32_t kPreviewLineSpacing = 8;
inline constexpr int32_t kPreviewRowUnit = 120;
inline constexpr int32_t kPreviewRowMargin = 30;
inline constexpr int32_t kPreviewTopLineOffset = 60 - 2 * kPreviewLineSpacing;

// Table limits of the painter: chord notes, pending beam members, pending tuplet members and
// clef changes per staff. Further ones are ignored.
inline constexpr int32_t kMaxChordNotes = 10;
inline constexpr int32_t kMaxBeamMembers = 256;
inline constexpr int32_t kMaxTupletMembers = 32;
inline constexpr int32_t kMaxClefChanges = 256;

// Stem direction bytes of a notation part.
inline constexpr uint8_t kStemUp = 0;
inline constexpr uint8_t kStemDown = 1;
inline constexpr uint8_t kStemNotChosen = 2;

// One entry of the part list: a notation part of a note, and its bar.
struct PreviewPartEntry {
  int32_t note;
  int32_t part;
  int32_t bar;
};
struct PreviewPartList {
  PreviewPartEntry* entries = nullptr;
  int32_t capacity = 0;
};
// Allocates the part list large enough for the largest count of notation parts on any staff of
// any note-mode track (at least one entry); `FreePreviewPartList` frees it.
PreviewPartList AllocPreviewPartList();
void FreePreviewPartList(PreviewPartList* list);

// The alteration (-2..+2) in force at each staff position of the bar.
struct BarAccidentalState {
  int16_t alteration[32];
};

// Where the preview draws: the drawing layer's current context (none: nothing is drawn, every
// state change still happens), less the dirty rectangle's corner and the scrolls.
struct PreviewCanvas {
  int32_t xOffset = 0;  // subtracted from every x
  int32_t yOffset = 0;  // subtracted from every y
  MacGdiplus::Graphics* graphics = nullptr;
};

// The view: visible times, the time-axis origin and the pixels per second.
struct PreviewView {
  double viewStart = 0;
  double viewEnd = 0;
  double songEnd = 0;
  int32_t origin = 0;
  double pixelsPerSecond = 128;
};

// Per-track display data of the paint: the track's display transposition and its clefs.
struct TrackDisplayCacheEntry {
  TCHAR name[kTLNameUnits];
  int8_t transposition;
  InstrumentClefInfo clefs;
};
struct TrackDisplayCache {
  TrackDisplayCacheEntry tracks[kTLTrackCapacity];
  bool namesInitialised = false;
};

// The end time of the staves: the longest track's last barline mapped to the current track, or
// the length of its analysed audio.
float GetSongEndTime();
// The bar index in which a note starts (0 when it ends before bar 0 starts; the barline count
// when it starts after the last barline).
int32_t FindNoteStartBar(int32_t track, int32_t note);
// Fills the list with (note, part, bar) of every notation part of the staff's transcribed notes
// that pass the level filter, stably sorted by bar; returns the count (at most the capacity).
int32_t CollectStaffParts(int32_t track, int32_t staff, PreviewPartList* list);
// The earliest start among the note and the first notes of the beam group and the tuplet that
// its parts close.
float FindGroupStartTime(int32_t track, int32_t note, int32_t staff, int32_t voice);
// One more than the highest voice of the staff's notes that overlap the bar; at least 1.
int32_t CountBarVoices(int32_t track, int32_t staff, int32_t bar);

// Five staff lines from x to x + width in the colour.
void DrawPreviewStaffLines(int32_t x, int32_t staffTop, int32_t width, RGBColor colour,
                           const PreviewCanvas& canvas);
// The barlines of the longest track mapped to the current track, the closing double barline and,
// on a track's first staff, the bar-overflow message.
void DrawPreviewBarlines(int32_t staffTop, RGBColor colour, int32_t track, int32_t staff, double songEnd,
                         const PreviewView& view, const PreviewCanvas& canvas);
// The overflow message of a track: "MGS_TLtoomanynotesinbar" or "MGS_TLtoomanyvoicesinbar" for
// the earlier of the first bar marked too full and the bar where the first note marked with too
// many voices starts; `bar` receives that bar's index. Null when there is none.
const char* ChooseOverflowMessage(int32_t track, int32_t* bar);

// Draws the staves of one note-mode track and everything on them; leaves in `clefRecords` the
// clef in effect at the view's start.
void DrawTrackStaves(int32_t track, int32_t staffX, int32_t staffEndX, int32_t rowTop, RGBColor colour,
                     StaffClefRecord* clefRecords, const PreviewView& view, const InstrumentClefInfo& clefs,
                     int32_t transposition, int32_t wholeRestStep, int32_t referenceTrack,
                     PreviewPartList* parts, const PreviewCanvas& canvas);
