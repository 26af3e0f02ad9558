// The pulse of a whole track from its onset times: the beat it chooses among the periods the
// onsets repeat at.
#include "rhythm/track_pulse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Onsets every `step` seconds from 0.5 s for `count` notes.
std::vector<PulseOnset> Pulse(double step, int count) {
  std::vector<PulseOnset> onsets;
  for (int i = 0; i < count; ++i) onsets.push_back({static_cast<float>(0.5 + i * step), 1.0f});
  return onsets;
}

// Onsets and the beat expected of them (s).
struct Case {
  const char* what;
  std::vector<PulseOnset> onsets;
  CTimeSignature metre;
  double beat;
};

TEST(TrackPulseTest, TheBeatOfSteadyAndMixedRhythms) {
  // Quarters then eighths at 100 bpm, and an extra onset 10 ms after every note (a second note
  // found at the attack).
  std::vector<PulseOnset> scale = Pulse(0.6, 8);
  for (PulseOnset onset : Pulse(0.3, 8)) scale.push_back({onset.time + 4.8f, 1.0f});
  std::vector<PulseOnset> doubled = scale;
  for (PulseOnset onset : scale) doubled.push_back({onset.time + 0.01f, 1.0f});
  // Dotted quarters and eighths at 80 bpm, each note with a weak partial found as a note of its
  // own a quarter of a beat after it: the partials alone would make a step of 0.19 s.
  std::vector<PulseOnset> partials;
  for (int i = 0; i < 8; ++i) {
    const float at = 0.5f + 0.75f * static_cast<float>(i);
    for (float t : {at, at + 0.5625f}) {
      partials.push_back({t, 0.6f});
      partials.push_back({t + 0.19f, 0.1f});
    }
  }
  const Case cases[] = {
      {"quarters at 60", Pulse(1.0, 16), {4, 4}, 1.0},
      {"quarters at 100", Pulse(0.6, 16), {4, 4}, 0.6},
      {"quarters at 180", Pulse(60.0 / 180.0, 32), {4, 4}, 60.0 / 180.0},
      {"a scale at 100 in quarters and eighths", scale, {4, 4}, 0.6},
      {"the same with extra onsets at the attacks", doubled, {4, 4}, 0.6},
      {"running sixteenths at 100", Pulse(0.15, 64), {4, 4}, 0.6},
      {"quarters at 240: the related tempo of 120", Pulse(0.25, 32), {4, 4}, 0.5},
      {"eighths at 120: quarters at 120, not 240", Pulse(0.25, 32), {4, 4}, 0.5},
      {"dotted rhythm at 80 with weak partials", partials, {4, 4}, 0.75},
      {"eighths in 6/8 at 60 dotted quarters", Pulse(1.0 / 3.0, 36), {6, 8}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.01) << c.what;
}

// Notes from a rhythm in steps: each entry is a note's length in steps, the next note starting
// where it ends; a negative entry is a rest of that many steps. The pattern repeats `times`.
std::vector<PulseOnset> Rhythm(double step, const std::vector<int>& pattern, int times) {
  std::vector<PulseOnset> onsets;
  double at = 0.5;
  for (int t = 0; t < times; ++t) {
    for (const int steps : pattern) {
      if (steps > 0) onsets.push_back({static_cast<float>(at), 1.0f, static_cast<float>(steps * step * 0.9)});
      at += std::abs(steps) * step;
    }
  }
  return onsets;
}

// Whether the beat divides in two or three steps is read from where the long notes fall; read
// in twos, triplets come out at 3/2 of their tempo.
TEST(TrackPulseTest, TheBeatDividesInTwoOrThree) {
  // Triplet eighths at 84 bpm, then a quarter (three steps) on the next beat; a bar of it ends
  // on a half note.
  const double triplet = 60.0 / 84.0 / 3.0;
  // Running triplets at 72 bpm over a bass of half notes, every attack of the bass a chord.
  std::vector<PulseOnset> overBass = Rhythm(60.0 / 72.0 / 3.0, {1, 1, 1, 1, 1, 1}, 8);
  for (PulseOnset bass : Rhythm(60.0 / 72.0, {2}, 8)) overBass.push_back(bass);
  const Case cases[] = {
      {"triplets and quarters at 84 in 4/4",
       Rhythm(triplet, {1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 1, 6, -3}, 4),
       {4, 4},
       3 * triplet},
      {"running triplets over half notes at 72", overBass, {4, 4}, 60.0 / 72.0},
      {"a jig of quarter and eighth in 4/4: the dotted quarter",
       Rhythm(0.25, {2, 1, 2, 1, 1, 1, 1, 3, 3, 3}, 4),
       {4, 4},
       0.75},
      {"the same jig in 6/8", Rhythm(0.25, {2, 1, 2, 1, 1, 1, 1, 3, 3, 3}, 4), {6, 8}, 0.75},
      {"syncopes 1+2+3+2 eighths at 120 stay in twos", Rhythm(0.25, {1, 2, 3, 2, 2, 2, 4}, 4), {4, 4}, 0.5},
      {"dotted eighths and sixteenths at 100 stay in twos", Rhythm(0.15, {3, 1, 3, 1, 4, 4}, 6), {4, 4}, 0.6},
      {"a waltz of half and quarter at 132: the quarter",
       Rhythm(60.0 / 132.0, {2, 1, 1, 1, 1, 3}, 6),
       {4, 4},
       60.0 / 132.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

TEST(TrackPulseTest, NoBeatFromTooFewOnsets) {
  EXPECT_EQ(TrackBeatSeconds({}, {4, 4}), 0.0);
  EXPECT_EQ(TrackBeatSeconds({{0.5f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}}, {4, 4}), 0.0);
  // A chord of four notes is one onset; onsets without weight count not.
  EXPECT_EQ(TrackBeatSeconds({{0.5f, 1.0f}, {0.51f, 1.0f}, {0.52f, 1.0f}, {0.5f, 1.0f}}, {4, 4}), 0.0);
  EXPECT_EQ(TrackBeatSeconds({{0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {2.0f, 1.0f}}, {4, 4}), 0.0);
  // Onsets further apart than any beat show none.
  EXPECT_EQ(TrackBeatSeconds(Pulse(5.0, 6), {4, 4}), 0.0);
}

}  // namespace
