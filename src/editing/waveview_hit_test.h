// The waveform window's pointer hit test: which note, note edge, joined edge, barline, score or
// recording end, and which score-preview row and bar lie under the pointer, written into the hover
// record that the track editor's clicks and drags act on. The window measures its own geometry
// (the frequency axis, the preview's rows and scroll) and passes what it found: the track editor
// is linked into the worker too, which has no waveform view (shell/waveview_pointer.h runs the
// tests in order, chooses the pointer shape and writes the status line).
//
// Global records written: `g_WaveviewHoverState` (editing_globals.h). Read: the track table, the
// current track, the note selection and the note mode (song_globals.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>

struct TLNote;
struct TLTrack;

// The track's analysed length: its frames in seconds (0 for a track without frames).
float WaveviewTrackSeconds(int32_t track);

// Where part `part` of a note lies on the frequency axis at the pointer's time, as the view draws
// it: its lower and upper axis y (pixels, either order).
using NotePartExtent = std::function<void(const TLNote& note, int32_t part, int32_t* lower, int32_t* upper)>;

// The note test at time `t` (seconds) and frequency-axis y `axisY`, `pixelSeconds` the seconds of
// one pixel, after `StartWaveviewNoteHover`: of the current track's notes that sound at t and are
// shown (level filter, instrument not muted), the last part whose extent holds axisY becomes the
// hit note with its hover kind. A pitched part, or a selected one while no time range is shown
// or the pointer is inside it, is then tested for its edges: the start or end edge of the
// selection's span (pitched and percussive notes apart) or of the note itself, up to 7 pixels
// and a third of the note long, and near the edge's outer half the note that ends where it
// starts (of the 16 before) or starts where it ends (of the 15 after) within a semitone, which
// joins the edge.
void HitTestWaveviewNotes(const TLTrack& track, float t, int32_t axisY, float pixelSeconds,
                          const NotePartExtent& extent);

// The barline test at time `t` (seconds), after `ClearWaveviewHoverBarline`: a barline of the
// track (not its last) from 7 pixels before t to 6 after it, which clears the hit note (the song's
// pointer note too); else the score end, drawn `tailMarginPixels` - 3 pixels after the last
// barline, within the same reach; else the recording end, from 7 pixels before the current
// track's end.
void HitTestWaveviewBarlines(const TLTrack& track, float t, float pixelSeconds, int32_t tailMarginPixels);

// What the score preview's geometry says of the pointer.
struct WaveviewPreviewPointer {
  int32_t row = -1;               // the track whose preview row holds the pointer; -1 none
  bool inSelectorColumn = false;  // in the track-selector column at the pane's left
  bool rowAboveHidden = false;    // within 64 pixels of the pane's top, the row above scrolled
                                  // out of view (not all of it shown)
  bool nearBottom = false;        // within 32 pixels of the pane's bottom
};

// The preview test for the pointer at time `t` (seconds), after `ClearWaveviewHoverPreview`: the
// row; in the selector column the track selector, with the row above as the scroll target when it
// is hidden or the row below when the pointer is near the bottom and there is one; without a
// scroll target and in note mode, the row's bar that holds t (its barlines mapped to the current
// track's time) and t's place in it (0..1).
void HitTestWaveviewPreview(const WaveviewPreviewPointer& at, float t);
