// The level of a note made by hand or from MIDI: its analysis filled from a velocity, the note's
// level read back from its analysis, and its analysis lengthened to the note's span.
#include <algorithm>
#include <cmath>

#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

// A note's analysis is lengthened only when it falls short by more than this (seconds).
constexpr double kLengthTolerance = 0.001;
// The phase word of a frame added to an analysis.
constexpr uint32_t kAddedFramePhases = 0xFFFF;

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

void ExtendNoteAnalysisToLength(TLNote* note) {
  const int32_t current = melo::song::ResolveTrackIndex(-1);
  const TLTrack* track = current < 0 ? nullptr : &g_TLTracks[current];
  if (note == nullptr || track == nullptr || !(track->framePeriod > 0.0)) return;
  const double period = track->framePeriod;
  const double duration = static_cast<double>(note->end) - note->start;
  for (int part = 0; part < std::min<int>(note->partCount, kTLMaxNoteParts); ++part) {
    TLNoteAnalysis* a = note->parts[part].analysis;
    if (a == nullptr) continue;
    const int32_t oldFrames = a->endFrame - a->firstFrame;
    const double missing = duration - oldFrames * period;
    if (!(missing > kLengthTolerance)) continue;
    const auto newEnd = static_cast<int32_t>(missing / period + a->endFrame + 1);
    const int32_t frames = newEnd - a->firstFrame;
    if (!TLResizeNoteAnalysis(a, frames, 0xFF, nullptr, 0.0)) continue;
    a->endFrame = newEnd;
    const bool percussive = IsPercussive(a);
    const float frequency = note->parts[part].frequency;
    for (int32_t f = oldFrames; f < frames; ++f) {
      const int32_t at = percussive ? 0 : f;
      a->fundamental[at] = frequency;
      if (a->detectedFundamental != nullptr) a->detectedFundamental[at] = frequency;
      if (a->pan != nullptr) a->pan[f] = 0;
      for (int32_t h = 0; h < a->harmonicCount; ++h) {
        for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
          a->harmonics[h]->amplitudes[c * frames + f] = 0;
          if (a->harmonics[h]->phases != nullptr) a->harmonics[h]->phases[c * frames + f] = kAddedFramePhases;
        }
      }
    }
  }
}
