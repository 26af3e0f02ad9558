// The note drags of the waveform window: moving the selected notes in time or pitch (kind 1),
// stretching them at their start (kind 2) or end edge (kind 3), and drawing a note's pitch curve
// in the pitch-bend view (kind 6). Everything here works in seconds
// and hertz; the shell turns the pointer into those (shell/waveview_mouse.h) and installs the
// drag's callbacks.
//
// Limits: no note starts before 0 s and no frequency leaves the note range (33 to 2217 Hz): an
// update that would break one is not applied and the notes stay at the last accepted place. A
// stretch below a factor of 0.05 is ignored; at a joined edge the dragged note keeps two frame
// periods and its neighbour one and a half.
//
// Global records: `g_WaveviewDragState` (waveview_drags.h), `g_WaveviewDragInProgress`, the
// current track's notes and the current selection. Main thread only; the updates take the track
// lock.
#pragma once

#include <cstdint>

// The frequency range the note drags keep every note inside, hertz.
inline constexpr float kDragLowestFrequency = 33.0f;
inline constexpr float kDragHighestFrequency = 2217.0f;
// A semitone in natural-log frequency (ln 2 / 12).
inline constexpr float kSemitoneLog = 0.05776227f;
// Pixels the pointer moves before a note move locks to time or pitch.
inline constexpr int32_t kDragLockPixels = 16;

// `BeginNoteDrag`: prepares a note drag of the current selection: an undo step of the selected
// notes, the notes cut to the selection's time range, and a copy of each note and of its analysis.
// False (nothing done) while a drag runs or without a current track.
bool BeginNoteDrag();

// Makes the prepared drag run as `kind` (1, 2, 3 or 6) from the button-down at (x, y), over note
// `hitNote` (its joined neighbour `neighbourNote`, -1 none), with `startFrequency` the frequency
// under y.
void StartNoteDrag(int32_t kind, int32_t x, int32_t y, int32_t hitNote, int32_t neighbourNote,
                   float startFrequency);

// One pointer position of a note drag: the offset from the button-down in pixels, the time that
// offset is worth, the frequency under the pointer, and whether Option is held (a continuous
// pitch move, and the pitch lock at once).
struct NoteDragPointer {
  int32_t dx = 0;
  int32_t dy = 0;
  float dtSeconds = 0;
  float frequency = 0;
  bool option = false;
};

// Applies one pointer position to the running note drag (the direction locks first for a move),
// re-sorts the notes and re-transcribes what moved (unless a live input mode is on). True when
// the notes changed.
bool ApplyNoteDrag(const NoteDragPointer& pointer);

// The index the note the drag began on has now (the notes are re-sorted as they move); -1 when it
// was not among the dragged notes.
int32_t CurrentDragHitNote();

// One pointer position of a pitch drawing (kind 6) over the note the drag began on (selected, with
// an analysis): the analysis frame under `timeSeconds` (within the note) takes `frequency`, and
// the frames between it and the frame the previous update set follow a straight line in log
// frequency. The note's frequency and pitch follow; a change of its rounded pitch re-sorts and
// re-transcribes it. True when a frame was set.
bool ApplyPitchDraw(float timeSeconds, float frequency);
