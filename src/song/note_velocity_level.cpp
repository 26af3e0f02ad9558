// The level of a note made by hand or from MIDI: its analysis filled from a velocity, and the
// note's level read back from its analysis.
#include <algorithm>
#include <cmath>

#include "song/note_editing.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

// Velocity 127 is 0 dB; each halving of the velocity takes 10 dB off.
float VelocityAmplitude(int32_t velocity) {
  if (velocity <= 0) return 0.0f;
  const double decibels = -10.0 * std::log2(127.0 / static_cast<double>(velocity));
  return static_cast<float>(DecibelsToGain(decibels) * 32767.0);
}

// The fundamental's level that a frame of velocity 255 continues: the frame before, or for the
// track's first frame the first later frame of the note that has a frequency (0 when none has).
float ContinuedLevel(const TLNote* note, int32_t frame, int32_t endFrame) {
  if (frame > 0) return TLGetNotePartLevelAt(note, 0, 0, frame - 1);
  for (int32_t later = frame + 1; later < endFrame; ++later) {
    if (TLGetNotePartFrequencyAt(note, 0, later) != 0.0f) return TLGetNotePartLevelAt(note, 0, 0, later);
  }
  return 0.0f;
}

}  // namespace

void SetNoteVelocityLevel(TLNote* note, int32_t onlyEmpty, int32_t velocity) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  const float level = VelocityAmplitude(std::min(velocity, 127));
  const float frequency =
      std::clamp(note->parts[0].frequency, g_TLNoteFrequencyRange[0], g_TLNoteFrequencyRange[1]);
  int32_t first = 0;
  int32_t end = 0;
  TLGetNotePartFrames(note, 0, &first, &end, 0, -1);
  for (int32_t frame = first; frame < end; ++frame) {
    if (onlyEmpty != 0 && TLGetNotePartFrequencyAt(note, 0, frame) != 0.0f) continue;
    TLSetNotePartFrequencyAt(note, 0, frame, 0, frequency);
    TLSetNotePartHarmonicLevels(note, 0, 0, frame,
                                velocity == 255 ? ContinuedLevel(note, frame, end) : level);
  }
}

void ResetNoteLevelFromAnalysis(TLNote* note) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  note->parts[0].level = static_cast<int32_t>(TLGetNotePartLevel(note, -1, -1));
}
