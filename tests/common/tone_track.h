// A track of synthetic analysed notes for the instrument tests and the fingerprinting benchmark:
// each note's analysis holds 12 harmonics whose levels fall off by a per-note slope, a steady
// fundamental with a little vibrato and phases that advance with the harmonic's frequency.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace melo_test {

inline constexpr double kToneFramePeriod = 256.0 / 44100.0;

// A note of `frames` frames at `pitch` (MIDI) whose harmonic h has level 9000 / h^slope.
inline TLNoteAnalysis* MakeToneAnalysis(int32_t frames, double pitch, double slope, double vibratoSemitones) {
  constexpr int kHarmonics = 12;
  auto* a = new TLNoteAnalysis();
  a->firstFrame = 0;
  a->endFrame = frames;
  if (!TLAllocNoteAnalysis(a, frames, kHarmonics, nullptr)) return a;
  a->harmonicCount = kHarmonics;
  a->id = TLTakeAnalysisId();
  a->linkId = -1;
  for (int32_t f = 0; f < frames; ++f) {
    const double wobble = vibratoSemitones * std::sin(2.0 * std::numbers::pi * 5.5 * f * kToneFramePeriod);
    a->fundamental[f] = static_cast<float>(PitchToFrequencyDouble(pitch + wobble, 440.0));
    a->detectedFundamental[f] = a->fundamental[f];
    a->pan[f] = 0;
  }
  for (int h = 0; h < kHarmonics; ++h) {
    TLHarmonic* harmonic = a->harmonics[h];
    harmonic->number = static_cast<uint8_t>(h + 1);
    double phase = 0.3 * h;
    for (int32_t f = 0; f < frames; ++f) {
      const double attack = f < 4 ? (f + 1) / 4.0 : 1.0;
      harmonic->amplitudes[f] = static_cast<uint16_t>(9000.0 * attack / std::pow(h + 1.0, slope));
      harmonic->frequencies[f] = a->fundamental[f] * static_cast<float>(h + 1);
      TLPackPhasePair(&harmonic->phases[f], phase, phase);
      phase += 2.0 * std::numbers::pi * kToneFramePeriod * harmonic->frequencies[f];
    }
  }
  for (TLInstrumentCandidate& c : a->instruments) c = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  return a;
}

// Makes track 0 (the current track) with `count` notes of a little melody, 0.25 s each, whose
// timbre varies slowly from note to note.
inline void MakeToneTrack(uint32_t count) {
  TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1);
  g_TLCurrentTrack = 0;
  TLTrack& track = g_TLTracks[0];
  track.framePeriod = kToneFramePeriod;
  track.frameLength = 256;
  const int32_t frames = static_cast<int32_t>(0.25 / kToneFramePeriod);
  track.frameCount = static_cast<uint32_t>(frames * (count + 2));
  static const int kMelody[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
  for (uint32_t n = 0; n < count; ++n) {
    if (!TLAddNote(0, 0)) return;
    TLNote& note = track.lists[0].notes[track.lists[0].count - 1];
    TLInitNote(&note, 1);
    const double pitch = kMelody[n % 14];
    note.start = note.chordStart = note.detectedStart = static_cast<float>(n * 0.25);
    note.end = note.chordEnd = note.detectedEnd = static_cast<float>(n * 0.25 + 0.24);
    note.chordLink = -1.0f;
    note.partCount = 1;
    note.parts[0].pitch = static_cast<float>(pitch);
    note.parts[0].frequency = static_cast<float>(PitchToFrequencyDouble(pitch, 440.0));
    note.parts[0].level = 200;
    note.level = 255;
    note.parts[0].analysis = MakeToneAnalysis(frames, pitch, 1.0 + 0.6 * std::sin(n * 0.37), 0.1);
    note.notationCount = -1;
    note.restCount = -1;
  }
}

}  // namespace melo_test
