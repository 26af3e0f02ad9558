// The note synthesiser: a steady tone across frames, the silent cases, the echoes of a synthesis
// mode, the range edges of real-time chunks, the order and limit of the component table, and the
// sample conversions.
#include "audio/note_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/synth_fixture.h"
#include "platform/tasks/tasks.h"

namespace {

using namespace synth_test;

TEST(SynthConversions, SamplesFromSecondsAndFrameOffsets) {
  EXPECT_EQ(TLSecondsToSamples(1.0), 44100);
  EXPECT_EQ(TLSecondsToSamples(0.01), 441);
  struct Case {
    int32_t frame;
    int32_t first;
    double period;
    int32_t samples;
  };
  const Case cases[] = {
      {3, 0, 0.01, 1323},          {0, 3, 0.01, -1323},  // the rounding follows the sign
      {1, 0, 10.49 / 44100.0, 10},                       // 10.49 + 0.5001 stays below 11 ...
      {1, 0, 10.5 / 44100.0, 11},                        // ... 10.5 reaches it
      {0, 1, 10.5 / 44100.0, -11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLFrameOffsetToSamples(c.frame, c.first, c.period), c.samples) << c.frame;
  EXPECT_EQ(TLEchoRepeats(0), 1);
  EXPECT_EQ(TLEchoRepeats(3), 4);
  EXPECT_EQ(TLEchoSpacing(1, 0.01), 1764);
  EXPECT_EQ(TLEchoSpacing(5, 0.01), 5 * 1764);
}

// Ten frames of one steady 440 Hz component with continuous phases sound as one sinusoid: where
// frames overlap their envelopes sum to 1, and nothing sounds outside the note's fades.
TEST_F(SynthTest, AdjacentFramesGiveASteadyTone) {
  MakeTrack();
  const Tone tone;
  AddNote(tone);
  const std::vector<float> out = Render(0, 22050);
  const int32_t startSample = TLSecondsToSamples(tone.start - 0.005);
  const int32_t endSample = startSample + tone.frames * 441;
  const int32_t fade = 441 / 2;
  double worst = 0.0;
  for (int32_t s = startSample + fade; s < endSample - fade; ++s) {
    const double expected =
        tone.level * std::sin(2.0 * std::numbers::pi * tone.frequency * (s - startSample) / kRate);
    worst = std::max(worst, std::fabs(out[s] - expected));
  }
  EXPECT_LT(worst, tone.level * 2e-3);
  EXPECT_EQ(PeakIn(out, 0, startSample - fade), 0.0);
  EXPECT_EQ(PeakIn(out, endSample + fade, out.size()), 0.0);
  EXPECT_GT(PeakIn(out, startSample - fade, startSample), 0.0);  // faded in before the first frame
}

// Notes that must not sound: above half the rate, an instrument silenced or missing from the
// track's list, or no level at all.
TEST_F(SynthTest, SilentNotesProduceNothing) {
  struct Case {
    const char* what;
    Tone tone;
    int16_t instrumentLevel;
  };
  Tone aboveNyquist;
  aboveNyquist.frequency = 23000.0;
  Tone missingInstrument;
  missingInstrument.instrument = 7;
  Tone noLevel;
  noLevel.level = 0.0;
  const Case cases[] = {
      {"above half the rate", aboveNyquist, 0},
      {"instrument at -60.01 dB", Tone{}, -7681},
      {"instrument not in the list", missingInstrument, 0},
      {"no level", noLevel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    TLBuildSineTable();
    MakeTrack();
    g_TLTracks[0].instruments[0].level = c.instrumentLevel;
    AddNote(c.tone);
    EXPECT_EQ(PeakIn(Render(0, 22050), 0, 22050), 0.0);
  }
  // The partial itself refuses a frequency at half the rate.
  std::vector<float> out(1000, 0.0f);
  float* planes[1] = {out.data()};
  const float phases[2] = {0.0f, 0.0f};
  TLRenderPartial(planes, 1000, 100, 500, phases, 0, 22050.0, 1000.0, 1, 100);
  EXPECT_EQ(PeakIn(out, 0, out.size()), 0.0);
  TLRenderPartial(planes, 1000, 100, 500, phases, 0, 22049.0, 1000.0, 1, 100);
  EXPECT_GT(PeakIn(out, 0, out.size()), 0.0);
}

// Synthesis mode 1 at a 10 ms frame period: the note sounds 4 times, 1,764 samples apart, each
// 10 dB softer; the echo tail counts the three repeats.
TEST_F(SynthTest, EchoesRepeatTenDecibelsSofter) {
  MakeTrack();
  Tone tone;
  tone.frames = 4;
  tone.frequency = 1000.0;
  tone.flags = 0x80;  // mode 1
  AddNote(tone);
  EXPECT_DOUBLE_EQ(TLNoteEchoTail(&g_TLTracks[0].lists[0].notes[0], 0), 3 * 1764 / kRate);
  const std::vector<float> out = Render(0, 44100);
  const int32_t startSample = TLSecondsToSamples(tone.start - 0.005);
  std::vector<double> peaks;
  for (int r = 0; r < 4; ++r)
    peaks.push_back(PeakIn(out, startSample + r * 1764 + 441, startSample + r * 1764 + 1323));
  for (int r = 1; r < 4; ++r) EXPECT_NEAR(peaks[r] / peaks[r - 1], std::pow(10.0, -0.5), 0.01) << r;
  EXPECT_NEAR(peaks[0], tone.level, tone.level * 0.01);
  EXPECT_EQ(PeakIn(out, startSample + 4 * 1764 + 441, out.size()), 0.0);
}

// Real-time chunks at the edges of the play range start no frame in its first 10 ms and end none in
// its last 10 ms; inside the range they render as offline.
TEST_F(SynthTest, RangeEdgesKeepTheFirstAndLastTenMillisecondsClear) {
  MakeTrack();
  Tone tone;
  tone.start = 0.0;
  tone.frames = 100;
  AddNote(tone);
  const int32_t first = 22050;
  const int32_t end = first + 5120;
  const std::vector<float> inside = Render(first, end, true);
  EXPECT_GT(PeakIn(inside, 0, 100), 500.0);
  g_TLChunkAtRangeStart = 1;
  g_TLChunkAtRangeEnd = 1;
  const std::vector<float> edged = Render(first, end, true);
  // No frame starts before 441 samples, so nothing sounds before its fade-in (220 samples) begins.
  EXPECT_EQ(PeakIn(edged, 0, 441 - 220), 0.0);
  EXPECT_GT(PeakIn(edged, 1000, 4000), 500.0);
  EXPECT_EQ(PeakIn(edged, edged.size() - 100, edged.size()), 0.0);
  EXPECT_EQ(PeakIn(Render(first, end, false), 0, 100), PeakIn(inside, 0, 100));  // offline ignores the flags
}

// The table is ordered loudest first, by the bubble passes below 257 entries and by the quicksort
// from there on, and holds at most 18,432 entries: collection stops there.
TEST_F(SynthTest, ComponentTableIsSortedLoudestFirstAndLimited) {
  struct Case {
    int32_t notes;
    int32_t harmonics;
    int32_t entries;
  };
  const Case cases[] = {{3, 4, 12}, {10, 48, 480}, {400, 48, kTLSynthTableSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    melo_test::ResetEngine();
    TLBuildSineTable();
    MakeTrack();
    for (int32_t n = 0; n < c.notes; ++n) {
      Tone tone;
      tone.start = 0.1 + 0.0001 * n;
      tone.frames = 2;
      tone.harmonics = c.harmonics;
      tone.frequency = 50.0 + n % 7;
      tone.level = 2000.0 + 97.0 * ((n * 31) % 101);
      AddNote(tone);
    }
    std::vector<uint32_t> order(static_cast<size_t>(c.notes));
    for (int32_t i = 0; i < c.notes; ++i) order[i] = static_cast<uint32_t>(i);
    std::vector<TLSynthComponent> table(kTLSynthTableSize);
    int32_t count = 0;
    TLCollectSoundingComponents(0, order.data(), static_cast<uint32_t>(order.size()), 0, 44100, nullptr,
                                table.data(), &count);
    EXPECT_EQ(count, c.entries);
    for (int32_t i = 1; i < count; ++i) ASSERT_GE(table[i - 1].peakLevel, table[i].peakLevel) << i;
    TLFreeComponentCopies(table.data(), &count, true);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table[0].analysis, nullptr);
  }
  // The quicksort agrees with a reference sort on random levels with many ties.
  std::mt19937 random(7);
  std::vector<TLSynthComponent> table(3000);
  for (TLSynthComponent& entry : table) entry.peakLevel = static_cast<float>(random() % 200);
  std::vector<float> expected;
  for (const TLSynthComponent& entry : table) expected.push_back(entry.peakLevel);
  std::sort(expected.begin(), expected.end(), std::greater<>());
  TLSortComponentsByLevel(table.data(), static_cast<int32_t>(table.size()));
  for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i].peakLevel, expected[i]) << i;
}

// Only the notes sounding in the chunk are collected: a note ending before it (with its echoes and
// half a frame) and a note starting after it are left out; an invalid track renders nothing.
TEST_F(SynthTest, OnlyNotesSoundingInTheChunkAreCollected) {
  MakeTrack();
  for (double start : {0.1, 1.0, 2.0}) {
    Tone tone;
    tone.start = start;
    tone.frequency = 200.0 * (1.0 + start);
    AddNote(tone);
  }
  const uint32_t order[] = {0, 1, 2};
  std::vector<TLSynthComponent> table(kTLSynthTableSize);
  int32_t count = 0;
  TLCollectSoundingComponents(0, order, 3, TLSecondsToSamples(0.9), TLSecondsToSamples(1.5), nullptr,
                              table.data(), &count);
  ASSERT_EQ(count, 1);
  EXPECT_FLOAT_EQ(table[0].analysis->fundamental[0], 400.0f);
  EXPECT_NEAR(table[0].startSample, TLSecondsToSamples(1.0 - 0.005), 1);  // the note's times are floats
  TLFreeComponentCopies(table.data(), &count, true);
  std::vector<float> out(100, 0.0f);
  float* planes[1] = {out.data()};
  EXPECT_FALSE(TLRenderNotes(planes, 0, 100, 1, nullptr, true, true, 5, nullptr, false));
}

// The render reads the notes under the track lock; while an edit holds it the audio thread does not
// wait behind it: the chunk is left silent and the render returns within its short wait.
TEST_F(SynthTest, ABusyTrackLockLeavesTheChunkSilentWithoutWaiting) {
  MakeTrack();
  AddNote(Tone{});
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread editor([&] {
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Mutex_Unlock(&g_TLTrackLock);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(PeakIn(Render(0, 22050, true), 0, 22050), 0.0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0.5);
  release = true;
  editor.join();
  EXPECT_GT(PeakIn(Render(0, 22050, true), 0, 22050), 500.0);
}

// Mix levels of the current track's instruments: a level in 1/128 dB limited to +-60 dB, a solo
// silencing the others (or, below 0 dB, only the chosen one), a removal, and nothing for an
// instrument the list lacks.
TEST_F(SynthTest, InstrumentLevelsSoloAndRemoval) {
  MakeTrack();
  TLTrack& track = g_TLTracks[0];
  for (uint16_t id : {3, 5}) {
    track.instruments[track.instrumentCount] = TLTrackInstrument{};
    track.instruments[track.instrumentCount++].instrumentId = id;
  }
  auto levels = [&] {
    std::vector<int> values;
    for (uint16_t i = 0; i < track.instrumentCount; ++i) values.push_back(track.instruments[i].level);
    return values;
  };
  struct Case {
    uint32_t id;
    bool solo;
    float db;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {3, false, 6.0f, {0, 768, 0}},      {3, false, 100.0f, {0, 7680, 0}},
      {5, false, -2.5f, {0, 7680, -320}}, {5, false, -70.0f, {0, 7680, -7680}},
      {9, false, 3.0f, {0, 7680, -7680}},  // not in the list: nothing
      {3, true, 0.0f, {-7680, 0, -7680}}, {3, true, -1.0f, {0, -7680, 0}},
  };
  g_TLProjectSaved = 1;
  for (const Case& c : cases) {
    TLSetInstrumentLevel(c.id, c.solo, false, c.db);
    EXPECT_EQ(levels(), c.expected) << c.id << " " << c.db;
  }
  EXPECT_EQ(g_TLProjectSaved, 0);
  TLSetInstrumentLevel(3, false, true, 0.0f);
  ASSERT_EQ(track.instrumentCount, 2);
  EXPECT_EQ(track.instruments[1].instrumentId, 5);
  TLSetInstrumentLevel(0, false, true, 0.0f);  // instrument 0 stays in the list
  EXPECT_EQ(track.instrumentCount, 2);
}

}  // namespace
