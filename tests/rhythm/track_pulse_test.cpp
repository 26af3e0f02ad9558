// The pulse of a whole track from its onset times: the beat it chooses among the periods the
// onsets repeat at.
#include "rhythm/track_pulse.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Onsets every `step` seconds from 0.5 s for `count` notes.
std::vector<float> Pulse(double step, int count) {
  std::vector<float> onsets;
  for (int i = 0; i < count; ++i) onsets.push_back(static_cast<float>(0.5 + i * step));
  return onsets;
}

TEST(TrackPulseTest, TheBeatOfSteadyAndMixedRhythms) {
  struct Case {
    const char* what;
    std::vector<float> onsets;
    CTimeSignature metre;
    double beat;  // expected beat (s)
  };
  // Quarters then eighths at 100 bpm, and an extra onset 10 ms after every note (a second note
  // found at the attack).
  std::vector<float> scale = Pulse(0.6, 8);
  for (float t : Pulse(0.3, 8)) scale.push_back(t + 4.8f);
  std::vector<float> doubled = scale;
  for (float t : scale) doubled.push_back(t + 0.01f);
  const Case cases[] = {
      {"quarters at 60", Pulse(1.0, 16), {4, 4}, 1.0},
      {"quarters at 100", Pulse(0.6, 16), {4, 4}, 0.6},
      {"quarters at 180", Pulse(60.0 / 180.0, 32), {4, 4}, 60.0 / 180.0},
      {"a scale at 100 in quarters and eighths", scale, {4, 4}, 0.6},
      {"the same with extra onsets at the attacks", doubled, {4, 4}, 0.6},
      {"running sixteenths at 100", Pulse(0.15, 64), {4, 4}, 0.6},
      {"quarters at 240: the related tempo of 120", Pulse(0.25, 32), {4, 4}, 0.5},
      {"eighths in 6/8 at 60 dotted quarters", Pulse(1.0 / 3.0, 36), {6, 8}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.01) << c.what;
}

TEST(TrackPulseTest, NoBeatFromTooFewOnsets) {
  EXPECT_EQ(TrackBeatSeconds({}, {4, 4}), 0.0);
  EXPECT_EQ(TrackBeatSeconds({0.5f, 1.0f, 1.5f}, {4, 4}), 0.0);
  // A chord of four notes is one onset.
  EXPECT_EQ(TrackBeatSeconds({0.5f, 0.51f, 0.52f, 0.5f}, {4, 4}), 0.0);
  // Onsets further apart than any beat show none.
  EXPECT_EQ(TrackBeatSeconds(Pulse(5.0, 6), {4, 4}), 0.0);
}

}  // namespace
