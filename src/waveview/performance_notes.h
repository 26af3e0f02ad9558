// The detected notes of the current track in the performance view: in note mode each note part
// is a bevelled bar over the middle half of its pitch row, its brightness following its level
// against the loudest part in view, coloured by instrument (or, without one, red when its
// measured pitch is more than a third of a semitone off), with a white arrow when sharp or flat
// and a marker when selected; the playback cursor's note is shown as played.
//
// Global records: none of its own; reads the song and the view state and writes the paint's
// `noteSounding`. Main task only, inside the paint (the song's lock held).
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "waveview/performance_paint.h"

// The pitch row of a part and its bar: the row spans [upper, lower] (frequency-axis y), the bar
// is its middle half from `top`, `height` pixels high.
struct NoteBarBox {
  int32_t upper = 0;
  int32_t lower = 0;
  int32_t top = 0;
  int32_t height = 0;
};
// The row by the scale mode: staff form between the nearest natural notes on other staff
// positions below and above; log form from the semitone below + 4 to the semitone above - 3;
// both bits: their mean.
NoteBarBox NoteBarBoxOf(float pitch, const PerformancePaint& paint);

// What decides how a part's bar looks.
struct NoteBarLookInput {
  float measuredHz = 0;                   // the part's measured frequency
  float pitch = 60;                       // the part's pitch in note numbers
  int32_t level = 0;                      // the part's level
  float harmonicMax = 0;                  // the `VisibleHarmonicMax` slot of the part
  bool selected = false;                  // the part is selected (no bar selection)
  bool floating = false;                  // a note being pasted or moved
  bool currentNote = false;               // the track's current note
  bool currentFirstPartSelected = false;  // and its first part is selected
  bool playbackModeBit1 = false;          // playback mode bit 1: blue added
  bool noteModePending = false;           // a note-mode change fades
  bool playbackModePending = false;       // a playback-mode change fades
  bool hasAnalysis = false;
  bool percussive = false;
  bool pitchAccuracyColours = false;  // track display flag bit 4: instrument colours off
  RGBColor instrumentColour{0, 0, 0};
};
// Its brightness (0.15 .. 1), fill colour (8-bit components), fill opacity and arrow (-1 flat,
// 1 sharp, 0 none).
struct NoteBarLook {
  float brightness = 0;
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t opacity = 0;
  int8_t arrow = 0;
};
NoteBarLook NoteBarLookOf(const NoteBarLookInput& in);

// Draws the notes of the current track that lie in the visible time span.
void DrawPerformanceNotes(PerformancePaint* paint);
