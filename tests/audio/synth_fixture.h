// Shared by the synthesis and wave playback tests: a track of notes whose analyses are made here
// (steady harmonic tones with continuous phases) and its instrument list, on a fresh engine with
// the sine table built.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/notes/note_phases.h"
#include "audio/audio_test_support.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace synth_test {

constexpr double kRate = 44100.0;

// One note: `frames` analysis frames of `framePeriod` s from `start` s; `harmonics` harmonics of
// one component each, harmonic h (from 1) at h x `frequency` Hz with level `level` / h; phases
// continuous from 0 at the first frame.
struct Tone {
  double start = 0.1;
  int32_t frames = 10;
  double framePeriod = 0.01;
  double frequency = 440.0;
  double level = 1000.0;
  int32_t harmonics = 1;
  uint16_t flags = 0;
  uint16_t instrument = kTLNoInstrument;
};

inline TLNoteAnalysis* MakeAnalysis(const Tone& tone) {
  auto* a = new TLNoteAnalysis();
  a->firstFrame = 0;
  a->endFrame = tone.frames;
  EXPECT_TRUE(TLAllocNoteAnalysis(a, tone.frames, tone.harmonics, nullptr));
  a->harmonicCount = static_cast<uint8_t>(tone.harmonics);
  a->id = TLTakeAnalysisId();
  a->linkId = -1;
  a->flags = tone.flags;
  for (TLInstrumentCandidate& c : a->instruments) c = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  a->instruments[0].instrumentId = tone.instrument;
  for (int32_t f = 0; f < tone.frames; ++f) {
    a->fundamental[f] = static_cast<float>(tone.frequency);
    a->pan[f] = 0;
  }
  for (int32_t h = 0; h < tone.harmonics; ++h) {
    TLHarmonic* harmonic = a->harmonics[h];
    harmonic->number = static_cast<uint8_t>(h + 1);
    const double frequency = tone.frequency * (h + 1);
    for (int32_t f = 0; f < tone.frames; ++f) {
      harmonic->amplitudes[f] = static_cast<uint16_t>(tone.level / (h + 1));
      harmonic->frequencies[f] = static_cast<float>(frequency);
      const double phase =
          std::fmod(2.0 * std::numbers::pi * frequency * f * tone.framePeriod, 2.0 * std::numbers::pi);
      TLPackPhasePair(&harmonic->phases[f], phase, phase);
    }
  }
  return a;
}

// Track 0 (current) at 44,100 Hz with instrument 0 at level 0 (gain 1) in its list.
inline void MakeTrack(double framePeriod = 0.01) {
  TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1);
  g_TLCurrentTrack = 0;
  TLTrack& track = g_TLTracks[0];
  track.framePeriod = framePeriod;
  track.frameLength = 512;
  track.instruments[0] = TLTrackInstrument{};
  track.instruments[0].instrumentId = 0;
  track.instrumentCount = 1;
}

inline void AddNote(const Tone& tone) {
  ASSERT_TRUE(TLAddNote(0, 0));
  TLTrack& track = g_TLTracks[0];
  TLNote& note = track.lists[0].notes[track.lists[0].count - 1];
  TLInitNote(&note, 1);
  const auto duration = static_cast<float>(tone.frames * tone.framePeriod);
  note.start = note.chordStart = note.detectedStart = static_cast<float>(tone.start);
  note.end = note.chordEnd = note.detectedEnd = static_cast<float>(tone.start) + duration;
  note.chordLink = -1.0f;
  note.partCount = 1;
  note.parts[0].pitch = static_cast<float>(69.0 + 12.0 * std::log2(tone.frequency / 440.0));
  note.parts[0].frequency = static_cast<float>(tone.frequency);
  note.parts[0].level = 200;
  note.level = 255;
  note.parts[0].analysis = MakeAnalysis(tone);
  note.notationCount = -1;
  note.restCount = -1;
  const uint32_t frames = static_cast<uint32_t>((tone.start + duration) / tone.framePeriod) + 10;
  if (track.frameCount < frames) track.frameCount = frames;
}

// Renders [first, end) samples of the current track.
inline std::vector<float> Render(int32_t first, int32_t end, bool realTime = false) {
  std::vector<float> samples(static_cast<size_t>(end - first), 0.0f);
  float* planes[1] = {samples.data()};
  EXPECT_TRUE(TLRenderNotes(planes, first, end, 1, nullptr, realTime, true, -1, nullptr, true));
  return samples;
}

inline double PeakIn(const std::vector<float>& samples, size_t first, size_t end) {
  double peak = 0.0;
  for (size_t i = first; i < std::min(end, samples.size()); ++i)
    peak = std::max(peak, std::fabs(double{samples[i]}));
  return peak;
}

class SynthTest : public audio_test::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    TLBuildSineTable();
  }
};

}  // namespace synth_test
