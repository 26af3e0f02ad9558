// The pulse of a whole track from its onset times: the beat it chooses among the periods the
// onsets repeat at.
#include "rhythm/track_pulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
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
      {"a tune of four quarters at 122: its span shows three multiples",
       Pulse(60.0 / 122.0, 4),
       {4, 4},
       60.0 / 122.0},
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

// Notes at the given indices of a grid of `step` seconds from 0.5 s, each lasting 0.9 of its
// given number of steps.
std::vector<PulseOnset> OnSteps(double step, const std::vector<std::pair<int, int>>& notes) {
  std::vector<PulseOnset> onsets;
  for (const auto& [index, steps] : notes) {
    onsets.push_back({static_cast<float>(0.5 + index * step), 1.0f, static_cast<float>(steps * step * 0.9)});
  }
  return onsets;
}

// Whether the beat divides in two or three steps is read from where the long notes fall; read
// in twos, triplets come out at 3/2 of their tempo.
TEST(TrackPulseTest, TheBeatDividesInTwoOrThree) {
  // Triplet eighths at 84 bpm, then a quarter (three steps) on the next beat; a bar of it ends
  // on a half note.
  const double triplet = 60.0 / 84.0 / 3.0;
  // The onsets found in an oboe tune at 111 in quarters, eighths and long notes with four groups of
  // triplet eighths (time, weight, length): the triplet is the step. Its long notes fall at one
  // phase of three steps, though rests and tied eighths move some of them so that they repeat
  // after three steps hardly more than after two; read in twos, the tempo came out at 167.
  const std::vector<PulseOnset> oboe = {
      {0.488f, 0.32f, 0.186f},  {0.685f, 0.26f, 0.348f},  {1.033f, 0.22f, 0.511f},  {1.579f, 0.19f, 0.267f},
      {1.869f, 0.46f, 0.244f},  {2.647f, 0.66f, 1.486f},  {4.261f, 0.35f, 0.279f},  {4.261f, 0.19f, 0.279f},
      {4.551f, 0.61f, 1.231f},  {5.898f, 0.53f, 0.511f},  {6.432f, 0.20f, 0.418f},  {6.432f, 0.57f, 0.755f},
      {7.245f, 0.50f, 0.267f},  {7.512f, 0.22f, 0.511f},  {8.057f, 0.36f, 0.267f},  {8.057f, 0.19f, 0.267f},
      {8.336f, 0.43f, 0.255f},  {8.615f, 0.35f, 0.174f},  {8.661f, 0.18f, 0.662f},  {8.789f, 0.28f, 0.360f},
      {9.149f, 0.33f, 0.174f},  {9.311f, 0.18f, 0.197f},  {9.509f, 0.47f, 0.186f},  {9.694f, 0.48f, 0.174f},
      {9.868f, 0.47f, 0.174f},  {10.043f, 0.36f, 0.174f}, {10.217f, 0.53f, 1.486f}, {11.831f, 0.22f, 0.522f},
      {12.388f, 0.22f, 0.511f}, {12.922f, 0.26f, 0.755f}, {13.746f, 0.50f, 0.255f}, {14.002f, 0.18f, 1.022f},
      {14.002f, 0.34f, 1.533f}, {15.615f, 0.33f, 1.974f}};
  EXPECT_FALSE(TrackMovesInThrees(oboe));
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
      // Three steps (1.73 s) lie beyond the slowest tempo: the step is the dotted quarter itself.
      {"dotted quarters at 104 in 6/8, a long note every fourth",
       Rhythm(60.0 / 104.0, {1, 1, 1, 3}, 6),
       {6, 8},
       60.0 / 104.0},
      {"syncopes 1+2+3+2 eighths at 120 stay in twos", Rhythm(0.25, {1, 2, 3, 2, 2, 2, 4}, 4), {4, 4}, 0.5},
      {"dotted eighths and sixteenths at 100 stay in twos", Rhythm(0.15, {3, 1, 3, 1, 4, 4}, 6), {4, 4}, 0.6},
      // Eighths and quarters at 111 whose long notes, one held six eighths, another tied over the
      // beat, repeat after three eighths by chance; the accents fall on every other eighth.
      {"a tune in eighths at 111 with held and tied notes stays in twos",
       OnSteps(60.0 / 111.0 / 2.0, {{0, 1},  {1, 1},  {2, 2},  {4, 1},  {5, 1},  {8, 6},  {14, 1}, {15, 5},
                                    {20, 2}, {22, 3}, {25, 1}, {26, 2}, {28, 1}, {29, 1}, {30, 3}, {33, 2},
                                    {35, 1}, {36, 6}, {42, 2}, {44, 2}, {46, 3}, {49, 1}, {50, 6}, {56, 7}}),
       {4, 4},
       60.0 / 111.0},
      {"an oboe tune at 111 with groups of triplets, as found", oboe, {4, 4}, 60.0 / 111.0},
      {"a waltz of half and quarter at 132: the quarter",
       Rhythm(60.0 / 132.0, {2, 1, 1, 1, 1, 3}, 6),
       {4, 4},
       60.0 / 132.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// The step is a span the notes move by. A tune at 162 in eighths, a few of its notes held three
// to six eighths: its bar of six eighths repeats strongly, and the half bar, which few notes last,
// passed as the step for its strong double (the beat came out at the dotted quarter, at 2/3 of
// the tempo, or at the bar).
TEST(TrackPulseTest, TheStepIsASpanTheNotesMoveBy) {
  const double eighth = 60.0 / 162.0 / 2.0;
  const std::vector<PulseOnset> tune = OnSteps(
      eighth, {{0, 1},  {1, 5},  {7, 2},  {9, 1},  {12, 1}, {15, 2}, {17, 1}, {18, 1}, {19, 4}, {23, 5},
               {29, 2}, {30, 1}, {32, 2}, {35, 3}, {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 1}, {42, 1}});
  EXPECT_NEAR(TrackBeatSeconds(tune, {4, 4}), 2.0 * eighth, 0.015);
  EXPECT_NEAR(TrackBeatSeconds(tune, {3, 4}), 2.0 * eighth, 0.015);
}

// Slow music over running notes: the running notes' pulse lies nearer 130 bpm than the beat, but
// the held notes last two bars and more of that pulse.
TEST(TrackPulseTest, SlowMusicOverRunningNotes) {
  // Running eighths over chords of three notes, each held for `chordBeats` beats.
  auto overChords = [](double bpm, int chordBeats) {
    const double beat = 60.0 / bpm;
    std::vector<PulseOnset> onsets = Rhythm(beat / 2.0, {1}, 64);
    for (const PulseOnset& chord : Rhythm(beat, {chordBeats}, 32 / chordBeats)) {
      for (int note = 0; note < 3; ++note) onsets.push_back({chord.time, 0.6f, chord.length});
    }
    return onsets;
  };
  // The same with each chord found a beat long, as a piano's dies away: the spans between the
  // chords show how long the harmony holds.
  auto overFadingChords = [&](double bpm, int chordBeats) {
    std::vector<PulseOnset> onsets = overChords(bpm, chordBeats);
    for (PulseOnset& onset : onsets) onset.length = std::min(onset.length, static_cast<float>(60.0 / bpm));
    return onsets;
  };
  const Case cases[] = {
      {"eighths over chords of a bar at 60", overChords(60.0, 4), {4, 4}, 1.0},
      {"eighths over fading chords of a bar at 60", overFadingChords(60.0, 4), {4, 4}, 1.0},
      {"eighths over fading chords of a bar at 56 in 3/4", overFadingChords(56.0, 3), {3, 4}, 60.0 / 56.0},
      {"eighths over fading chords of a bar at 120", overFadingChords(120.0, 4), {4, 4}, 0.5},
      {"eighths over fading chords of half a bar at 66", overFadingChords(66.0, 2), {4, 4}, 60.0 / 66.0},
      {"eighths over chords of a bar at 56 in 3/4", overChords(56.0, 3), {3, 4}, 60.0 / 56.0},
      // Quicker music keeps its beat: its whole notes last less than five beats.
      {"eighths over chords of a bar at 120", overChords(120.0, 4), {4, 4}, 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// A slow tune in running eighths and quarters whose closing note is held over two bars: read at its
// eighths' pulse, that one note lasts eight beats, while a quick tune's closing whole note lasts
// four. Too few notes are held for a share of them to tell.
TEST(TrackPulseTest, AClosingNoteHeldTwoBarsDoublesTheBeat) {
  auto closing = [](double bpm, int closingBeats) {
    const double eighth = 60.0 / bpm / 2.0;
    std::vector<PulseOnset> onsets = Rhythm(eighth, {1, 1, 1, 1, 2, 1, 1}, 8);
    const double end = onsets.back().time + eighth;
    onsets.push_back({static_cast<float>(end), 1.0f, static_cast<float>(closingBeats * 2 * eighth * 0.9)});
    return onsets;
  };
  // A clarinet tune at 67 as the onset finder gave it (time, weight, length): its free rhythm
  // keeps to no one grid, and its closing note is held alone for two bars.
  const std::vector<PulseOnset> clarinet = {
      {0.476f, 0.733f, 0.592f},  {1.184f, 0.732f, 0.174f},  {1.393f, 0.822f, 0.255f},
      {1.683f, 0.618f, 0.267f},  {2.009f, 0.823f, 0.232f},  {2.287f, 0.901f, 0.255f},
      {2.868f, 0.899f, 0.267f},  {3.193f, 0.715f, 0.186f},  {3.402f, 0.709f, 0.197f},
      {3.646f, 0.729f, 0.186f},  {3.831f, 0.708f, 0.209f},  {4.551f, 0.820f, 0.163f},
      {4.748f, 0.719f, 0.197f},  {4.969f, 0.732f, 0.766f},  {5.886f, 0.900f, 0.244f},
      {6.177f, 0.730f, 0.244f},  {6.444f, 0.731f, 0.279f},  {6.745f, 0.731f, 1.544f},
      {8.580f, 0.614f, 0.232f},  {9.172f, 0.616f, 0.615f},  {9.915f, 0.732f, 0.174f},
      {10.124f, 0.617f, 0.197f}, {10.356f, 0.598f, 0.755f}, {10.379f, 0.206f, 0.186f},
      {11.262f, 0.613f, 0.743f}, {12.156f, 0.823f, 0.360f}, {12.608f, 0.614f, 0.174f},
      {12.806f, 0.821f, 0.197f}, {13.038f, 0.761f, 1.521f}, {14.849f, 0.617f, 0.360f},
      {15.290f, 0.747f, 0.372f}, {15.720f, 0.329f, 0.766f}, {16.614f, 0.410f, 3.030f}};
  const Case cases[] = {
      {"eighths at 60 closing on two whole notes", closing(60.0, 8), {4, 4}, 1.0},
      {"eighths at 120 closing on a whole note", closing(120.0, 4), {4, 4}, 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
  // Its free rhythm lets the beat come out within 3 % of the played one, not at twice its tempo.
  EXPECT_NEAR(TrackBeatSeconds(clarinet, {4, 4}), 60.0 / 67.0, 0.03 * 60.0 / 67.0);
}

// A quick tune whose one long note sounds under the notes that follow: tied over a bar and a half
// (six beats, found a little longer) it is written so at the quick tempo; only held near two whole
// bars of the quicker pulse does it show a slow piece read at twice its tempo.
TEST(TrackPulseTest, ANoteHeldUnderOthersDoublesTheBeatOnlyOverTwoBars) {
  auto withLongNote = [](double bpm, double beats) {
    const double eighth = 60.0 / bpm / 2.0;
    std::vector<PulseOnset> onsets = Rhythm(eighth, {1, 1, 2, 1, 1, 2, 2, 2, 4}, 8);
    onsets[20].length = static_cast<float>(beats * 2.0 * eighth);
    return onsets;
  };
  const Case cases[] = {
      {"at 196, a note held 6.2 beats", withLongNote(196.0, 6.2), {4, 4}, 60.0 / 196.0},
      {"at 160, a note held 6.6 beats", withLongNote(160.0, 6.6), {4, 4}, 60.0 / 160.0},
      {"at 98 read in eighths, a note held two bars of them", withLongNote(196.0, 8.0), {4, 4}, 60.0 / 98.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// A slow tune's eighths repeat at half its beat, less often than its quarters at the beat. A
// preference for 130 bpm narrower than the spans' difference, or a candidate weighed by the spans
// at all its multiples (of which the quicker one shows more), reads such tunes at twice their tempo.
TEST(TrackPulseTest, SlowTunesKeepTheirBeat) {
  const Case cases[] = {
      {"quarters and eighths at 70", Rhythm(60.0 / 70.0 / 2.0, {2, 1, 1, 2, 2}, 6), {4, 4}, 60.0 / 70.0},
      {"quarters and eighths at 60", Rhythm(0.5, {2, 1, 1, 2, 2}, 6), {4, 4}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// Notation writes most notes a beat or half a beat long at any tempo. The spans a tune repeats at
// fit a beat of twice or half the played one about as well; its notes' lengths tell which one
// the music is written in: a tune in dotted quarters, quarters and halves at 100 read at 50 would
// be written in eighths and quarters, one in eighths and quarters at 180 read at 90 in sixteenths.
TEST(TrackPulseTest, TheBeatWhoseWrittenValuesReadBest) {
  const std::vector<int> dotted = {3, 1, 2, 2, 3, 1, 4};  // in eighths, as in Rhythm
  const std::vector<int> running = {1, 1, 2, 1, 1, 2, 2, 2, 4};
  const Case cases[] = {
      {"a dotted tune at 100", Rhythm(0.3, dotted, 4), {4, 4}, 0.6},
      {"the dotted tune at 60", Rhythm(0.5, dotted, 4), {4, 4}, 1.0},
      {"eighths and quarters at 180", Rhythm(60.0 / 180.0 / 2.0, running, 4), {4, 4}, 60.0 / 180.0},
      {"eighths and quarters at 200 in 3/4", Rhythm(0.15, running, 4), {3, 4}, 0.3},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// The bar that the given metre makes of the beat repeats the music's accents. Read at twice the
// played tempo, a bar of three beats ends in the middle of every other played beat.
TEST(TrackPulseTest, TheBarRepeatsTheAccents) {
  // Bars of `pattern` (lengths in steps, as in Rhythm) whose first note is loud, the rest soft.
  auto accented = [](double step, const std::vector<int>& pattern, int bars) {
    std::vector<PulseOnset> onsets = Rhythm(step, pattern, bars);
    for (size_t i = 0; i < onsets.size(); ++i) onsets[i].weight = i % pattern.size() == 0 ? 1.0f : 0.5f;
    return onsets;
  };
  const Case cases[] = {
      {"3/4 at 60: a loud quarter and running eighths", accented(0.5, {2, 1, 1, 1, 1}, 12), {3, 4}, 1.0},
      {"3/4 at 66: a loud dotted quarter and eighths",
       accented(60.0 / 66.0 / 2.0, {3, 1, 1, 1}, 12),
       {3, 4},
       60.0 / 66.0},
      {"3/4 at 180 in quarters with loud downbeats",
       accented(60.0 / 180.0, {1, 1, 1}, 24),
       {3, 4},
       60.0 / 180.0},
      {"3/4 at 100 in quarters and eighths", accented(0.3, {2, 2, 1, 1}, 16), {3, 4}, 0.6},
      // Two bars of 4/4 that differ in rhythm repeat only as a pair: the bar stays at 120.
      {"a phrase of two bars of eighths and quarters at 120",
       accented(0.25, {1, 2, 3, 2, 2, 2, 4}, 6),
       {4, 4},
       0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// A run of even notes repeats at every multiple of its step alike; the player's stress on each
// bar's first note tells the bar, and a bar holds two to four beats. Read by the preference for
// 130 bpm alone, quick eighths came out at the half bar, slow ones each a beat.
TEST(TrackPulseTest, TheLoudAttacksMarkTheBar) {
  // `bars` bars of `perBar` even notes as the onset finder gives a plucked arpeggio: each found
  // 0.88 of its step long, the bar's first note 2 dB louder, every level wandering by half a
  // decibel (a figure of five, across the bar), then a closing note a bar long.
  auto stressed = [](double step, int perBar, int bars) {
    constexpr float kWander[] = {0.0f, 0.02f, -0.012f, 0.008f, -0.02f};
    std::vector<PulseOnset> onsets;
    for (int i = 0; i < perBar * bars; ++i) {
      const float level = (i % perBar == 0 ? 0.5f : 0.4f) + kWander[i % 5];
      onsets.push_back({static_cast<float>(0.5 + i * step), level, static_cast<float>(0.88 * step)});
    }
    onsets.push_back(
        {static_cast<float>(0.5 + perBar * bars * step), 0.5f, static_cast<float>(0.9 * perBar * step)});
    return onsets;
  };
  // The first bars of a piano piece at 166 in 2/4 as found (time, level, length): a chord or a
  // bass note on every beat, the bar's first the louder; its spans repeat most at the bar.
  const std::vector<PulseOnset> piano = {
      {0.534f, 0.23f, 0.151f}, {0.499f, 0.52f, 0.650f}, {0.499f, 0.29f, 0.662f}, {0.534f, 0.32f, 0.685f},
      {0.569f, 0.15f, 0.290f}, {0.859f, 0.19f, 0.372f}, {1.219f, 0.19f, 0.639f}, {1.219f, 0.25f, 0.697f},
      {1.219f, 0.33f, 0.755f}, {1.231f, 0.34f, 0.116f}, {1.579f, 0.13f, 0.395f}, {1.974f, 0.26f, 0.069f},
      {1.974f, 0.30f, 0.603f}, {1.974f, 0.33f, 0.638f}, {1.974f, 0.31f, 0.673f}, {2.299f, 0.18f, 0.151f},
      {2.485f, 0.20f, 0.209f}, {2.647f, 0.32f, 0.418f}, {2.647f, 0.35f, 0.685f}, {2.647f, 0.33f, 0.697f},
      {2.647f, 0.26f, 0.732f}, {3.413f, 0.31f, 0.163f}};
  const Case cases[] = {
      {"eighths at 88 in 3/4", stressed(60.0 / 88.0 / 2.0, 6, 8), {4, 4}, 60.0 / 88.0},
      {"a piano piece at 166 in 2/4, as found", piano, {4, 4}, 60.0 / 166.0},
      {"eighths at 183 in 2/4", stressed(60.0 / 183.0 / 2.0, 4, 16), {4, 4}, 60.0 / 183.0},
      {"quarters at 166 in 2/4", stressed(60.0 / 166.0, 2, 24), {4, 4}, 60.0 / 166.0},
      {"eighths at 154 in 4/4", stressed(60.0 / 154.0 / 2.0, 8, 8), {4, 4}, 60.0 / 154.0},
      {"eighths at 110 in 6/8", stressed(60.0 / 110.0 / 2.0, 6, 10), {6, 8}, 3.0 * 60.0 / 110.0 / 2.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// Attacks as the onset finder gave them on rendered pieces (time, level, length).
TEST(TrackPulseTest, TheBeatOfFoundOnsets) {
  // An oboe's running eighths at 180 ending on a whole note: the eighths are found 130 to 200 ms
  // apart, so their spans make two peaks, at 0.14 and 0.165 s, the first of which no multiple
  // follows (the beat came out at 0.8 s).
  const std::vector<PulseOnset> eighths = {
      {0.023f, 0.379f, 0.139f}, {0.151f, 0.379f, 0.174f}, {0.348f, 0.554f, 0.151f}, {0.488f, 0.558f, 0.174f},
      {0.662f, 0.601f, 0.174f}, {0.848f, 0.570f, 0.151f}, {1.010f, 0.458f, 0.151f}, {1.161f, 0.378f, 0.163f},
      {1.335f, 0.369f, 0.151f}, {1.521f, 0.569f, 0.139f}, {1.649f, 0.571f, 0.186f}, {1.858f, 0.575f, 0.139f},
      {1.997f, 0.556f, 0.163f}, {2.159f, 0.377f, 0.163f}, {2.322f, 0.221f, 0.174f}, {2.519f, 0.364f, 0.139f},
      {2.659f, 0.638f, 0.755f}, {3.460f, 0.403f, 0.418f}};
  // A piano's tune in quarters at 90 over triads in half notes: each triad's notes are found one
  // after another over up to 200 ms, and those groups pairing with each other made the half note
  // the strongest span and the beat (45 bpm).
  const std::vector<PulseOnset> twoHands = {
      {0.000f, 0.420f, 1.265f}, {0.035f, 0.363f, 1.207f}, {0.673f, 0.221f, 0.232f}, {1.242f, 0.155f, 0.209f},
      {1.277f, 0.343f, 0.453f}, {1.335f, 0.540f, 1.277f}, {1.393f, 0.343f, 1.173f}, {1.451f, 0.289f, 1.126f},
      {2.009f, 0.233f, 0.383f}, {2.670f, 0.437f, 1.242f}, {2.728f, 0.361f, 1.196f}, {3.344f, 0.279f, 0.580f},
      {3.913f, 0.118f, 0.221f}, {3.994f, 0.253f, 0.441f}, {4.029f, 0.334f, 1.231f}, {4.063f, 0.282f, 1.173f},
      {5.329f, 0.537f, 1.219f}, {5.433f, 0.267f, 1.068f}, {5.956f, 0.207f, 0.511f}, {6.351f, 0.064f, 0.279f},
      {6.571f, 0.203f, 0.197f}, {6.629f, 0.382f, 0.221f}, {6.664f, 0.491f, 1.416f}, {6.757f, 0.242f, 1.010f},
      {7.430f, 0.055f, 0.627f}, {7.999f, 0.311f, 0.406f}, {8.081f, 0.288f, 1.184f}, {8.661f, 0.198f, 0.186f},
      {9.288f, 0.190f, 0.209f}, {9.369f, 0.372f, 1.196f}};
  // A clarinet in 3/8 at 150 quarters a minute: its eighths (at 300) lie beyond the range, the
  // pulse found is the bar's, and three such pulses make no bar of the music (whose tune repeats
  // after four bars). The bar's pulse stays (it came out at two bars).
  const std::vector<PulseOnset> threeEight = {
      {0.488f, 1.012f, 0.197f}, {0.708f, 0.335f, 0.174f}, {0.894f, 0.254f, 0.186f}, {1.091f, 0.912f, 0.372f},
      {1.509f, 0.372f, 0.174f}, {1.521f, 0.269f, 0.197f}, {1.660f, 0.204f, 0.221f}, {1.707f, 0.473f, 0.174f},
      {1.718f, 0.257f, 0.163f}, {1.904f, 0.759f, 0.174f}, {2.090f, 0.339f, 0.186f}, {2.299f, 0.407f, 0.534f},
      {2.914f, 0.759f, 0.163f}, {3.100f, 0.335f, 0.186f}, {3.251f, 0.389f, 0.232f}, {3.483f, 0.700f, 0.372f},
      {3.889f, 0.316f, 0.174f}, {3.994f, 0.098f, 0.104f}, {4.087f, 0.912f, 0.197f}, {4.307f, 0.266f, 0.174f},
      {4.493f, 0.343f, 0.186f}};
  // A cello's tune in 6/8 at 91 quarters a minute, of dotted halves, quarters and eighths: its
  // quarters, whose eighths on either side fall at opposite phases, made the step, and the beat
  // came out 7 % quicker than the quarter. Its eighths hold the attacks; the beat is the dotted
  // quarter.
  const std::vector<PulseOnset> sixEight = {
      {0.522f, 0.891f, 1.800f}, {2.496f, 0.603f, 0.290f}, {2.833f, 0.550f, 0.429f},
      {3.262f, 0.676f, 0.140f}, {3.448f, 0.750f, 0.639f}, {4.133f, 0.372f, 0.314f},
      {4.447f, 0.519f, 0.336f}, {4.865f, 0.661f, 0.534f}, {5.433f, 0.479f, 0.395f},
      {5.793f, 0.733f, 0.929f}, {6.757f, 0.785f, 0.639f}, {6.722f, 0.124f, 0.070f},
      {7.407f, 0.363f, 0.348f}, {7.755f, 0.372f, 0.279f}, {8.115f, 0.447f, 0.291f},
      {8.394f, 0.716f, 0.615f}, {9.079f, 0.012f, 0.186f}, {9.648f, 0.162f, 0.128f},
      {9.706f, 0.422f, 0.360f}, {10.136f, 0.822f, 2.066f}};
  // A piano's tune in 3/4 at 59 in eighths, sixteenths and half notes over a chord to the bar: the
  // chords, held three beats, are found dying away after one or two, and the beat came out at 118,
  // its chords lasting two bars of three.
  const std::vector<PulseOnset> fadingChords = {
      {0.499f, 0.465f, 0.104f},  {0.499f, 0.380f, 0.929f},  {0.499f, 0.324f, 1.985f},
      {0.499f, 0.273f, 2.055f},  {0.534f, 0.411f, 1.916f},  {2.531f, 0.336f, 0.511f},
      {3.042f, 0.272f, 0.720f},  {3.564f, 0.369f, 0.975f},  {3.576f, 0.257f, 0.917f},
      {3.587f, 0.296f, 0.952f},  {4.052f, 0.330f, 0.511f},  {4.540f, 0.187f, 0.302f},
      {4.563f, 0.298f, 0.337f},  {4.899f, 0.172f, 0.673f},  {4.923f, 0.277f, 0.302f},
      {5.596f, 0.263f, 0.244f},  {5.724f, 0.019f, 0.151f},  {5.840f, 0.301f, 0.267f},
      {6.095f, 0.315f, 0.534f},  {6.618f, 0.305f, 0.975f},  {6.618f, 0.400f, 2.032f},
      {6.618f, 0.299f, 2.043f},  {6.629f, 0.282f, 0.929f},  {7.802f, 0.026f, 0.337f},
      {7.802f, 0.040f, 0.755f},  {8.290f, 0.017f, 0.371f},  {8.638f, 0.342f, 1.022f},
      {9.659f, 0.270f, 1.451f},  {9.659f, 0.228f, 2.020f},  {9.659f, 0.316f, 2.043f},
      {11.180f, 0.340f, 0.511f}, {11.691f, 0.324f, 0.267f}, {11.958f, 0.238f, 0.232f},
      {12.191f, 0.252f, 0.604f}, {12.713f, 0.256f, 0.499f}, {12.713f, 0.309f, 2.009f},
      {12.713f, 0.117f, 2.032f}, {12.736f, 0.309f, 2.276f}, {13.212f, 0.341f, 0.499f},
      {13.711f, 0.256f, 0.720f}, {14.733f, 0.336f, 0.255f}, {14.989f, 0.307f, 0.244f},
      {15.232f, 0.242f, 0.267f}, {15.499f, 0.300f, 0.279f}, {15.766f, 0.462f, 1.010f},
      {15.766f, 0.246f, 2.763f}, {15.778f, 0.190f, 0.836f}, {15.790f, 0.260f, 0.151f},
      {16.358f, 0.086f, 2.171f}, {17.136f, 0.014f, 0.395f}, {17.136f, 0.016f, 0.488f},
      {17.415f, 0.031f, 0.569f}, {18.077f, 0.006f, 0.453f}, {18.576f, 0.001f, 0.128f}};
  const Case cases[] = {
      {"running eighths at 180 found unevenly", eighths, {4, 4}, 60.0 / 180.0},
      {"a piano in 3/4 at 59 over fading chords, as found", fadingChords, {4, 4}, 60.0 / 59.0},
      {"a sparse tune in 6/8 at 91: the dotted quarter", sixEight, {4, 4}, 90.0 / 91.0},
      {"two hands at 90 with triads found note by note", twoHands, {4, 4}, 60.0 / 90.0},
      {"a clarinet in 3/8 at 150: the bar's pulse", threeEight, {3, 8}, 0.6},
  };
  for (const Case& c : cases) EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.015) << c.what;
}

// A choir's chords as the onset finder gave them: each chord's notes found one after another over
// up to 150 ms, with onsets between the chords where a voice swells. The spans between a chord's
// notes made the step, whose grid the attacks miss, and the beat a fraction of the played one that
// no note lasts.
TEST(TrackPulseTest, TheBeatOfChordsFoundNoteByNote) {
  // 4/4 at 80 in half notes (the beat came out at 88 bpm).
  const std::vector<PulseOnset> halves = {
      {0.522f, 0.073f, 0.117f}, {0.522f, 0.091f, 0.256f}, {0.522f, 0.158f, 0.349f}, {0.534f, 0.204f, 0.523f},
      {0.673f, 0.051f, 0.233f}, {0.673f, 0.153f, 0.186f}, {0.894f, 0.299f, 1.532f}, {0.894f, 0.313f, 0.975f},
      {0.906f, 0.076f, 0.185f}, {1.080f, 0.126f, 0.592f}, {1.324f, 0.083f, 0.209f}, {1.533f, 0.114f, 0.290f},
      {1.916f, 0.119f, 1.288f}, {2.241f, 0.072f, 0.185f}, {2.426f, 0.072f, 0.279f}, {2.508f, 0.202f, 0.081f},
      {2.508f, 0.245f, 0.580f}, {2.577f, 0.248f, 1.278f}, {3.204f, 0.295f, 0.685f}, {3.889f, 0.151f, 1.068f},
      {3.889f, 0.385f, 1.138f}, {3.913f, 0.232f, 1.404f}, {3.982f, 0.101f, 0.325f}, {4.865f, 0.069f, 0.267f},
      {5.120f, 0.047f, 0.383f}, {5.120f, 0.170f, 0.546f}, {5.654f, 0.078f, 0.209f}, {5.654f, 0.085f, 0.395f},
      {5.944f, 0.072f, 0.116f}, {5.956f, 0.086f, 0.221f}, {6.153f, 0.051f, 0.140f}, {6.269f, 0.140f, 0.233f},
      {6.432f, 0.098f, 0.128f}, {6.478f, 0.094f, 0.209f}, {6.653f, 0.122f, 0.301f}, {6.687f, 0.037f, 0.128f},
      {6.827f, 0.044f, 0.116f}, {6.885f, 0.082f, 0.151f}, {6.885f, 0.200f, 1.637f}, {6.954f, 0.263f, 0.709f},
      {6.966f, 0.091f, 0.093f}, {7.059f, 0.316f, 0.453f}, {7.279f, 0.083f, 0.186f}, {7.663f, 0.257f, 0.278f}};
  // 4/4 at 67 in quarters, halves and whole notes (the beat came out at 94 bpm).
  const std::vector<PulseOnset> quarters = {
      {0.522f, 0.084f, 0.151f},  {0.522f, 0.148f, 0.326f},  {0.546f, 0.224f, 0.406f},
      {0.604f, 0.272f, 0.441f},  {0.720f, 0.367f, 0.325f},  {0.824f, 0.145f, 0.140f},
      {0.964f, 0.243f, 0.394f},  {1.045f, 0.372f, 0.499f},  {1.207f, 0.160f, 0.267f},
      {1.405f, 0.174f, 1.010f},  {1.405f, 0.216f, 0.987f},  {1.486f, 0.309f, 0.615f},
      {2.148f, 0.092f, 0.139f},  {2.276f, 0.117f, 0.209f},  {2.287f, 0.120f, 0.917f},
      {2.334f, 0.275f, 0.209f},  {2.450f, 0.082f, 0.255f},  {2.543f, 0.115f, 0.336f},
      {2.821f, 0.162f, 0.383f},  {2.821f, 0.216f, 0.488f},  {2.879f, 0.110f, 0.325f},
      {3.204f, 0.148f, 0.128f},  {3.216f, 0.093f, 0.488f},  {3.332f, 0.221f, 0.708f},
      {3.332f, 0.299f, 0.790f},  {3.344f, 0.143f, 0.104f},  {3.715f, 0.126f, 0.476f},
      {4.122f, 0.105f, 0.243f},  {4.122f, 0.211f, 0.104f},  {4.122f, 0.343f, 1.277f},
      {4.226f, 0.339f, 2.903f},  {4.284f, 0.076f, 0.244f},  {4.737f, 0.240f, 0.847f},
      {5.201f, 0.138f, 0.952f},  {6.014f, 0.135f, 0.174f},  {6.188f, 0.178f, 1.393f},
      {7.129f, 0.437f, 1.161f},  {7.430f, 0.100f, 0.163f},  {7.697f, 0.166f, 0.430f},
      {7.697f, 0.182f, 0.372f},  {7.697f, 0.288f, 0.581f},  {8.173f, 0.150f, 0.291f},
      {8.173f, 0.219f, 0.384f},  {8.290f, 0.389f, 0.255f},  {8.580f, 0.127f, 0.952f},
      {8.591f, 0.214f, 0.825f},  {8.603f, 0.221f, 0.604f},  {9.474f, 0.080f, 0.278f},
      {9.474f, 0.099f, 0.429f},  {9.474f, 0.155f, 0.127f},  {9.601f, 0.243f, 0.639f},
      {10.112f, 0.168f, 0.430f}, {10.240f, 0.324f, 0.267f}, {10.507f, 0.135f, 0.708f},
      {10.507f, 0.263f, 0.731f}, {10.809f, 0.092f, 0.186f}, {10.983f, 0.141f, 0.267f},
      {11.273f, 0.195f, 0.221f}, {11.366f, 0.180f, 0.488f}, {11.366f, 0.282f, 0.987f},
      {11.366f, 0.316f, 0.488f}, {11.401f, 0.174f, 0.372f}, {11.738f, 0.122f, 0.220f},
      {11.900f, 0.204f, 0.639f}, {12.539f, 0.389f, 1.962f}};
  const Case cases[] = {
      {"a choir in 4/4 at 80 in halves", halves, {4, 4}, 0.75},
      {"a choir in 4/4 at 67 in quarters and halves", quarters, {4, 4}, 60.0 / 67.0},
  };
  // Within 3 % of the played beat: the bars laid at it keep to the notes.
  for (const Case& c : cases)
    EXPECT_NEAR(TrackBeatSeconds(c.onsets, c.metre), c.beat, 0.03 * c.beat) << c.what;
}

// Over a whole piece the beat keeps the attacks on the grid: read to the span histogram's 5 ms,
// or pulled by the player's unevenness, a beat a few per cent off drifts a grid across the piece
// by a beat or more, and every bar after the first few falls between the notes.
TEST(TrackPulseTest, TheBeatKeepsAWholePieceOnTheGrid) {
  // Every `steps`-th step of `step` seconds for `count` steps, each attack moved by up to +-15 ms
  // (a fixed sequence), of weight `weight`.
  auto uneven = [](double step, int steps, int count, float weight) {
    std::vector<PulseOnset> onsets;
    unsigned seed = 12345u;
    for (int i = 0; i < count; i += steps) {
      seed = seed * 1103515245u + 12345u;
      const double jitter = 0.015 * (static_cast<double>((seed >> 16) % 2001u) / 1000.0 - 1.0);
      onsets.push_back(
          {static_cast<float>(0.5 + i * step + jitter), weight, static_cast<float>(steps * step)});
    }
    return onsets;
  };
  // A tune in quarters at 189 over an accompaniment of running eighths.
  std::vector<PulseOnset> accompanied = uneven(60.0 / 189.0 / 2.0, 1, 96, 0.4f);
  for (const PulseOnset& onset : uneven(60.0 / 189.0 / 2.0, 2, 96, 0.8f))
    accompanied.push_back({onset.time + 0.004f, onset.weight, onset.length});
  // A tune of 15 bars of 3/4 at 162 in eighths and longer notes, each attack found up to `early`
  // seconds before or after it was played (a fixed sequence from `seed`). Its spans spread the
  // histogram's peak over several per cent; read from there, the beat came out 2 and 5 % slow.
  auto foundTune = [](double early, unsigned seed) {
    const std::vector<int> tune = {1, 1, 1, 1, 1, 1, 3, 1, 1,  1, 2,  1, 1, 1, -1, 2, 1, 1, 2,  2,
                                   1, 1, 1, 1, 2, 4, 2, 2, -1, 1, -2, 3, 1, 4, 2,  4, 1, 1, -1, 1,
                                   1, 1, 2, 1, 1, 2, 1, 1, 1,  1, 2,  1, 1, 1, 1,  1, 1, 1, 1,  6};
    std::vector<PulseOnset> onsets = Rhythm(60.0 / 162.0 / 2.0, tune, 1);
    for (PulseOnset& onset : onsets) {
      seed = seed * 1103515245u + 12345u;
      onset.time += static_cast<float>(early * (static_cast<double>((seed >> 16) % 2001u) / 1000.0 - 1.0));
    }
    return onsets;
  };
  struct Steady {
    const char* what;
    std::vector<PulseOnset> onsets;
    CTimeSignature metre;
    double beat;
  };
  const Steady cases[] = {
      {"a tune at 189 over running eighths", accompanied, {4, 4}, 60.0 / 189.0},
      {"running eighths at 137 for 24 bars, played unevenly",
       uneven(60.0 / 137.0 / 2.0, 1, 192, 1.0f),
       {4, 4},
       60.0 / 137.0},
      {"quarters at 113 for 24 bars", uneven(60.0 / 113.0, 1, 96, 1.0f), {4, 4}, 60.0 / 113.0},
      {"a tune in 3/4 at 162 found 40 ms early or late", foundTune(0.04, 29u), {3, 4}, 60.0 / 162.0},
      {"a tune in 3/4 at 162 found 50 ms early or late", foundTune(0.05, 27u), {3, 4}, 60.0 / 162.0},
  };
  for (const Steady& c : cases) {
    const double lasts = c.onsets.back().time - c.onsets.front().time;
    const double beat = TrackBeatSeconds(c.onsets, c.metre);
    // Over the piece's beats the grid drifts from the attacks by less than an eighth of a beat.
    EXPECT_LT(std::fabs(beat - c.beat) * lasts / c.beat, c.beat / 8.0) << c.what << ": " << beat;
  }
}

// Whether the music moves in beats of three quick steps, the eighths of a compound metre: from
// where its long and loud notes fall, never for a step slow enough to be counted as the beat.
TEST(TrackPulseTest, MusicMovingInThreesOfEighths) {
  // Bars of `pattern` (lengths in steps, as in Rhythm) whose first note is loud, the rest soft.
  auto accented = [](double step, const std::vector<int>& pattern, int bars) {
    std::vector<PulseOnset> onsets = Rhythm(step, pattern, bars);
    for (size_t i = 0; i < onsets.size(); ++i) onsets[i].weight = i % pattern.size() == 0 ? 1.0f : 0.5f;
    return onsets;
  };
  const double eighthAt182 = 60.0 / 182.0 / 2.0;
  // Two bars of 4/4 in eighths at 180 closing on a whole note, whose louder notes happen to lie
  // six eighths apart: too short to show a bar by loudness.
  std::vector<PulseOnset> twoBars =
      Rhythm(60.0 / 180.0 / 2.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 8}, 1);
  for (size_t i = 0; i + 1 < twoBars.size(); ++i) twoBars[i].weight = i % 6 == 0 ? 1.0f : 0.5f;
  // A choir's chords in 2/4 at 104 as the onset finder gave them, note by note and some notes
  // twice: the spans between them make a quick step that few attacks fall on the grid of.
  const std::vector<PulseOnset> choir = {
      {6.432f, 0.202f, 0.267f}, {6.420f, 0.313f, 0.848f}, {6.432f, 0.166f, 0.569f}, {6.490f, 0.372f, 0.163f},
      {6.699f, 0.226f, 0.070f}, {6.757f, 0.422f, 0.163f}, {6.920f, 0.272f, 0.081f}, {7.001f, 0.248f, 0.186f},
      {7.001f, 0.316f, 0.058f}, {6.989f, 0.200f, 0.813f}, {7.187f, 0.240f, 0.162f}, {7.268f, 0.351f, 0.116f},
      {7.430f, 0.166f, 0.302f}, {7.639f, 0.335f, 1.022f}, {7.674f, 0.150f, 0.337f}, {7.802f, 0.216f, 0.151f},
      {8.092f, 0.282f, 0.604f}, {8.115f, 0.174f, 0.523f}, {8.661f, 0.380f, 0.964f}, {8.661f, 0.184f, 0.894f},
      {8.661f, 0.347f, 1.324f}, {8.661f, 0.269f, 0.917f}, {9.578f, 0.216f, 0.290f}, {9.578f, 0.097f, 0.314f}};
  const double tripletAt84 = 60.0 / 84.0 / 3.0;
  // Eighths slow enough to be counted as a beat: 6/8 at a dotted quarter of 57 closes every fourth
  // bar on a dotted half; 3/4 at 170 moves in quarters, halves and dotted halves, no note held
  // five beats.
  const double eighthAt57 = 60.0 / 57.0 / 3.0;
  struct ThreesCase {
    const char* what;
    std::vector<PulseOnset> onsets;
    bool threes;
  };
  const ThreesCase cases[] = {
      {"a jig of quarter and eighth at 120", Rhythm(0.25, {2, 1, 2, 1, 1, 1, 1, 3, 3, 3}, 4), true},
      {"6/8 at 182: a loud dotted quarter, eighths and quarter-eighth",
       accented(eighthAt182, {3, 1, 1, 1, 2, 1, 2, 1}, 8), true},
      {"6/8 at 182: running eighths, the bar's first louder", accented(eighthAt182, {1, 1, 1, 1, 1, 1}, 12),
       true},
      {"4/4 at 182: running eighths, the bar's first louder",
       accented(eighthAt182, {1, 1, 1, 1, 1, 1, 1, 1}, 9), false},
      {"4/4 at 180: two bars of eighths and a whole note, louder notes six apart", twoBars, false},
      {"3/4 at 182: eighths, the bar's first louder, quarters on the beats",
       accented(eighthAt182, {2, 1, 1, 2}, 12), false},
      {"4/4 at 120 in eighths and quarters", accented(0.25, {2, 1, 1, 2, 2, 1, 1, 1, 1, 4}, 6), false},
      {"3/4 at 100 in quarters and eighths", accented(0.3, {2, 2, 1, 1}, 16), false},
      {"3/4 at 180 in quarters: a step slow enough to count", accented(60.0 / 180.0, {1, 1, 1}, 24), false},
      {"a waltz of half and quarter at 132", Rhythm(60.0 / 132.0, {2, 1, 1, 1, 1, 3}, 6), false},
      // Triplets of a simple metre: each beat in three even steps or held whole.
      {"4/4 at 84: triplet eighths and quarters",
       Rhythm(tripletAt84, {1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 1, 6, -3}, 4), false},
      {"4/4 at 84: triplet eighths, quarters and halves",
       Rhythm(tripletAt84, {1, 1, 1, 3, 3, 3, 1, 1, 1, 6, 3, 1, 1, 1, 12}, 3), false},
      {"6/8 at 120: dotted quarters, quarter-eighths and eighths",
       Rhythm(0.25, {3, 2, 1, 1, 1, 1, 3, 1, 2, 2, 1, 3}, 4), true},
      {"chords found note by note at 104", choir, false},
      {"6/8 at 57 whose eighths could be counted, a dotted half held",
       accented(eighthAt57, {3, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1, 6}, 4), true},
      {"3/4 at 170 in quarters and halves", accented(60.0 / 170.0, {2, 1, 1, 1, 1, 3, 2, 1}, 8), false},
  };
  for (const ThreesCase& c : cases) EXPECT_EQ(TrackMovesInThrees(c.onsets), c.threes) << c.what;
  EXPECT_FALSE(TrackMovesInThrees({{0.5f, 1.0f}, {0.75f, 1.0f}, {1.0f, 1.0f}}));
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
