// Rhythm detection and the whole transcription of melodies made like a MIDI import, with
// synthetic analyses so that the onset curve sees the notes.
#include "rhythm/rhythm_detection.h"

#include <gtest/gtest.h>

#include <numeric>

#include "rhythm/bar_grid_status.h"
#include "rhythm/grid_quantisation.h"
#include "rhythm/onset_curve.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm_melody_fixture.h"

namespace {

// An onset curve of `frames` frames with an onset of 1 every `step` frames from frame 0.
std::vector<float> OnsetsEvery(size_t frames, size_t step) {
  std::vector<float> curve(frames, 0.0f);
  for (size_t i = 0; i < curve.size(); i += step) curve[i] = 1.0f;
  return curve;
}

// A detection context over `curve` with frames of 10 ms.
RhythmDetectionContext ContextOver(const std::vector<float>& curve) {
  RhythmDetectionContext context;
  context.curve = &curve;
  context.framePeriod = 0.01;
  return context;
}

// Searches the best bars from frame `from` on, expecting bars of `expected` frames after `bars`
// bars laid before; the best path's bars.
const BarPath& SearchedBars(RhythmDetectionContext& context, int64_t from, int32_t expected, uint32_t bars) {
  BarPath path{};
  context.bestScore = -1.0f;
  SearchBarPath(context, from, expected, 0, bars, 0, path, {});
  return context.bestPath;
}

// The length of a searched bar in frames.
long FramesLong(const RhythmDetectionContext& context, const BarPathEntry& bar) {
  return std::lround(bar.length / context.framePeriod);
}

using rhythm_test::BeatNote;

class RhythmDetectionTest : public rhythm_test::MelodyFixture {
 protected:
  // Detects from scratch; the mean bar length of the grid.
  static double DetectMeanBar() {
    EXPECT_EQ(DetectRhythmFromNotes(0, 0, 0, 0), 1);
    const std::vector<float> lengths = BarLengths();
    EXPECT_GE(lengths.size(), 2u);
    if (lengths.empty()) return 0.0;
    return std::accumulate(lengths.begin(), lengths.end(), 0.0) / static_cast<double>(lengths.size());
  }
};

TEST_F(RhythmDetectionTest, OnsetCurvePeaksAtTheNotes) {
  LayMelody({{0, 1, 60, 1.0f}, {1, 1, 62, 0.5f}}, 60.0, 0.0, 4, 4);
  const std::vector<float> curve = BuildOnsetCurve();
  ASSERT_EQ(curve.size(), Track().frameCount);
  EXPECT_GT(curve[50], 0.0f);        // the first onset at 0.5 s
  EXPECT_GT(curve[150], 0.0f);       // the second at 1.5 s
  EXPECT_GT(curve[50], curve[150]);  // the accented one is stronger
  EXPECT_LT(curve[100], 0.0f);       // a decaying level lowers the curve
  EXPECT_EQ(curve[300], 0.0f);
  Track().frameCount = 0;
  EXPECT_TRUE(BuildOnsetCurve().empty());
  EXPECT_EQ(DetectRhythmFromNotes(0, 0, 0, 0), 0);  // no frames: the grid stays as it was
}

// A steady 4/4 melody at 100 beats a minute with 10 ms of jitter: bars of 2.4 s from the first
// downbeat, and after the transcription every quarter note starts on a beat of the grid.
TEST_F(RhythmDetectionTest, SteadyFourFourAtOneHundredWithJitter) {
  LayMelody(Steady(8, 4, 1.0), 100.0, 0.010, 4, 4);
  const double bar = DetectMeanBar();
  EXPECT_NEAR(bar, 2.4, 0.03);
  EXPECT_EQ(Track().timeSigNumerator, 4);
  // The first bar line falls on a downbeat: 0.5 s + a whole number of bars.
  const double phase = std::fmod(Track().barTimes[0] - 0.5 + 0.3, 2.4) - 0.3;
  EXPECT_NEAR(phase, 0.0, 0.05);

  // The grid reaches past the notes: the transcription is complete.
  EXPECT_EQ(RecalcRhythmFromTime(0, 0.0f), -1);
  int onBeat = 0;
  int quarters = 0;
  for (uint32_t n = 0; n < Track().lists[0].count; ++n) {
    const TLNote& note = Note(n);
    if (note.voice > 3) continue;
    const double beat = (note.chordEnd - note.chordStart) / (bar / 4.0);
    if (std::fabs(beat - 1.0) < 0.05) ++quarters;
    if (note.gridStartIndex >= 0 && note.gridStartIndex % 8 == 0) ++onBeat;
  }
  const int count = static_cast<int>(Track().lists[0].count);
  EXPECT_GE(onBeat, count - 2);  // the notes outside the grid's last bar line may stay off it
  EXPECT_GE(quarters, count - 2);
}

TEST_F(RhythmDetectionTest, ThreeFourAndSixEight) {
  struct Case {
    int numerator;
    int denominator;
    double bpm;
    int beatsPerBar;
    double step;  // beats per note
    double bar;   // expected bar length (s)
  };
  for (const Case& c : {Case{3, 4, 120.0, 3, 1.0, 1.5}, Case{6, 8, 60.0, 2, 1.0 / 3.0, 2.0}}) {
    LayMelody(Steady(8, c.beatsPerBar, c.step), c.bpm, 0.005, c.numerator, c.denominator);
    ResetRhythmGlobals();
    EXPECT_NEAR(DetectMeanBar(), c.bar, c.bar * 0.02) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(Track().timeSigNumerator, c.numerator);
  }
}

TEST_F(RhythmDetectionTest, FindsTheTempoBetweenFiftyAndOneHundredEighty) {
  for (double bpm : {50.0, 72.0, 100.0, 140.0, 180.0}) {
    LayMelody(Steady(8, 4, 1.0), bpm, 0.005, 4, 4);
    ResetRhythmGlobals();
    const double bar = DetectMeanBar();
    EXPECT_NEAR(4.0 * 60.0 / bar, bpm, bpm * 0.03) << bpm;
  }
}

// A scale played evenly at 100 bpm: eight quarters, eight eighths and a whole note. Left to the
// onsets of its first bar, the search took the bar of three beats (1.8 s) whose closing onset
// scored highest, and every later bar followed it (133 bpm).
TEST_F(RhythmDetectionTest, AnEvenScaleKeepsBarsOfFourBeats) {
  std::vector<BeatNote> melody;
  for (int i = 0; i < 8; ++i) melody.push_back({1.0 * i, 1.0, 60.0f + static_cast<float>(i), 0.6f});
  for (int i = 0; i < 8; ++i) melody.push_back({8.0 + 0.5 * i, 0.5, 72.0f - static_cast<float>(i), 0.6f});
  melody.push_back({12.0, 4.0, 60.0f, 0.6f});
  LayMelody(melody, 100.0, 0.005, 4, 4);
  EXPECT_NEAR(DetectMeanBar(), 2.4, 2.4 * 0.03);
  EXPECT_NEAR(Track().gridOrigin, 0.5, 0.05);
}

// Music in threes read in the default 4/4: quarters and triplet eighths, once read in twos at 3/2
// of their tempo, and a waltz of half and quarter notes, whose beats repeat in threes but stay
// beats. The bars hold four played beats.
TEST_F(RhythmDetectionTest, MusicInThreesKeepsBarsOfFourPlayedBeats) {
  struct Case {
    const char* what;
    std::vector<BeatNote> pattern;  // one bar of the music, in beats
    double beatsPerPattern;
    double bpm;
  };
  const Case cases[] = {
      {"a waltz at 132",
       {{0, 2, 67, 1.0f}, {2, 1, 64, 0.5f}, {3, 1, 65, 1.0f}, {4, 1, 62, 0.5f}, {5, 1, 60, 0.5f}},
       6.0,
       132.0},
      {"triplets and quarters at 84",
       {{0, 1.0 / 3, 72, 1.0f},
        {1.0 / 3, 1.0 / 3, 74, 0.6f},
        {2.0 / 3, 1.0 / 3, 76, 0.6f},
        {1, 1, 77, 1.0f},
        {2, 1.0 / 3, 79, 1.0f},
        {2 + 1.0 / 3, 1.0 / 3, 81, 0.6f},
        {2 + 2.0 / 3, 1.0 / 3, 79, 0.6f},
        {3, 1, 76, 1.0f}},
       4.0,
       84.0},
  };
  for (const Case& c : cases) {
    std::vector<BeatNote> melody;
    for (int bar = 0; bar < 8; ++bar) {
      for (BeatNote note : c.pattern) {
        note.beat += bar * c.beatsPerPattern;
        melody.push_back(note);
      }
    }
    LayMelody(melody, c.bpm, 0.005, 4, 4);
    ResetRhythmGlobals();
    const double played = 4.0 * 60.0 / c.bpm;
    EXPECT_NEAR(DetectMeanBar(), played, played * 0.04) << c.what;
  }
}

// A tune in 6/8 at 90 dotted quarters (eighths of 0.22 s: quarter and eighth, a dotted quarter,
// running eighths) opened with a metre nobody chose is written in the compound metre of as many
// beats, its bars of dotted quarters; a chosen metre stays as it is.
TEST_F(RhythmDetectionTest, MusicInThreesOfEighthsTakesTheCompoundMetreUnlessOneWasChosen) {
  const std::vector<double> eighths = {2, 1, 3, 1, 1, 1, 2, 1};  // two bars of 6/8
  std::vector<BeatNote> melody;
  double at = 0.0;
  for (int repeat = 0; repeat < 6; ++repeat) {
    for (size_t i = 0; i < eighths.size(); ++i) {
      const bool barStart = std::fmod(at, 2.0) < 1e-9;
      melody.push_back({at, eighths[i] / 3.0, 60.0f + static_cast<float>(i), barStart ? 1.0f : 0.5f});
      at += eighths[i] / 3.0;
    }
  }
  struct Case {
    int numerator;
    int denominator;
    bool chosen;
    int writtenNumerator;
    int writtenDenominator;
    double barBeats;  // dotted quarters (or quarters) to the bar
  };
  const Case cases[] = {{4, 4, false, 12, 8, 4.0}, {2, 4, false, 6, 8, 2.0}, {4, 4, true, 4, 4, 0.0}};
  for (const Case& c : cases) {
    LayMelody(melody, 90.0, 0.005, c.numerator, c.denominator);
    ResetRhythmGlobals();
    g_TLMetreChosen = c.chosen ? 1 : 0;
    const double bar = DetectMeanBar();
    EXPECT_EQ(Track().timeSigNumerator, c.writtenNumerator) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(Track().timeSigDenominator, c.writtenDenominator) << c.numerator << "/" << c.denominator;
    if (c.barBeats > 0.0) {
      EXPECT_NEAR(bar, c.barBeats * 60.0 / 90.0, 0.04 * bar) << c.numerator << "/" << c.denominator;
    }
  }
}

// Four even notes that end with the recording: one bar of four beats from the first note (the
// bars after it lie past the track's frames and score nothing), and no second bar for the last
// note's release held a little past the bar line.
TEST_F(RhythmDetectionTest, FourEvenNotesEndingWithTheTrackMakeOneBar) {
  LayMelody(Steady(1, 4, 1.0), 120.0, 0.0, 4, 4);
  TLNote& last = Track().lists[0].notes[3];
  last.end += 0.04f;
  Track().frameCount = static_cast<uint32_t>(last.end / kFramePeriod);
  EXPECT_EQ(DetectRhythmFromNotes(0, 0, 0, 0), 1);
  ASSERT_EQ(Track().barCount, 1u);
  EXPECT_NEAR(Track().gridOrigin, 0.5, 0.05);
  EXPECT_NEAR(Track().barTimes[0] - Track().gridOrigin, 2.0, 2.0 * 0.04);
}

TEST_F(RhythmDetectionTest, AnUnsetMetreEndsAsFourFourAndTheGridStaysWithinItsCapacity) {
  LayMelody(Steady(4, 4, 1.0), 120.0, 0.0, 0, 0);
  EXPECT_EQ(DetectRhythmFromNotes(0, 0, 0, 0), 1);
  EXPECT_EQ(Track().timeSigNumerator, 4);
  EXPECT_EQ(Track().timeSigDenominator, 4);
  EXPECT_GE(Track().barCount, 4u);
  // A grid that is full already: detection stops at the capacity instead of writing past it.
  Track().barCount = kTLMaxBars;
  for (uint32_t b = 0; b < kTLMaxBars; ++b) Track().barTimes[b] = 0.001f * static_cast<float>(b + 1);
  EXPECT_EQ(DetectRhythmFromNotes(static_cast<int32_t>(kTLMaxBars), 0, 0x4, 0), 1);
  EXPECT_EQ(Track().barCount, kTLMaxBars);
}

TEST_F(RhythmDetectionTest, QuickModeAddsAtMostSixteenBars) {
  LayMelody(Steady(40, 4, 1.0), 120.0, 0.0, 4, 4);
  Track().barCount = 2;
  Track().barTimes[0] = 2.5f;
  Track().barTimes[1] = 4.5f;
  EXPECT_EQ(DetectRhythmFromNotes(2, 0, kRhythmFlagQuick | 0x4, 0), 1);
  EXPECT_LE(Track().barCount, 2u + 16u);
  EXPECT_GE(Track().barCount, 2u + 4u);
}

TEST_F(RhythmDetectionTest, BarScoreWeighsTheBeatsOfTheMetre) {
  // A curve with onsets every 25 frames: a bar of 100 frames in 4/4 lands on all its beats.
  std::vector<float> curve = OnsetsEvery(1000, 25);
  RhythmDetectionContext context = ContextOver(curve);
  const float onBeats = BarPeriodScore(context, 100, 500, false);
  const float offBeats = BarPeriodScore(context, 90, 500, false);
  EXPECT_GT(onBeats, offBeats);
  // A numerator without beat groups reads the bar lines alone.
  context.metre = CTimeSignature(5, 4);
  EXPECT_FLOAT_EQ(BarPeriodScore(context, 90, 500, false), 1.0f);
  EXPECT_FLOAT_EQ(BarPeriodScore(context, 90, 510, false), 0.0f);
}

// With the track's pulse known, a bar after the first keeps within its range even where the
// onsets (and the 10 % the bar before allows) would make it longer.
TEST_F(RhythmDetectionTest, BarsAfterTheFirstKeepToThePulse) {
  // Beats every 30 frames from frame 0: a bar of 120 frames fits them; a weaker bar line at 100.
  std::vector<float> curve = OnsetsEvery(2000, 30);
  curve[100] = 0.5f;
  RhythmDetectionContext context = ContextOver(curve);
  auto nextBar = [&](uint32_t bars) { return FramesLong(context, SearchedBars(context, 0, 110, bars)[0]); };
  EXPECT_EQ(nextBar(1), 120);  // no pulse: within 10 % of the bar before
  context.pulseBar = 96;       // later bars from 81 to 110 frames
  EXPECT_EQ(nextBar(1), 100);
}

// A bar line nearer the pulse's bar outweighs a stronger one 9 % away from it: over a tune whose
// downbeats are held notes, quiet repeated notes or rests, bars chasing its strongest attacks
// within the pulse's range ran a tenth longer than played, bar after bar.
TEST_F(RhythmDetectionTest, ABarLineAtThePulseOutweighsAStrongerOneAway) {
  std::vector<float> curve(1000, 0.0f);
  curve[100] = 0.7f;
  curve[109] = 1.0f;
  RhythmDetectionContext context = ContextOver(curve);
  context.pulseBar = 100;
  EXPECT_EQ(FramesLong(context, SearchedBars(context, 0, 100, 1)[0]), 100);
}

// Bars that each came out a little long (103 frames against the pulse's 100, over a tune whose
// downbeats are held notes or rests) are drawn back to the pulse's lines from the bar line laid
// before them: the next line falls at 300 frames, not at a stronger attack at 318 that a bar of
// 112 frames, within the pulse's range, reaches. Chasing such attacks, the bars of a tune ran 3 to
// 8 % long one after another and the grid drifted off the notes within a few bars.
TEST_F(RhythmDetectionTest, BarsDrawnBackToThePulsesLinesFromTheLineBefore) {
  std::vector<float> curve(1000, 0.0f);
  curve[300] = 0.6f;
  curve[318] = 1.0f;
  RhythmDetectionContext context = ContextOver(curve);
  context.pulseBar = 100;
  context.anchorFrame = 0;
  context.anchorLine = 0;
  EXPECT_NEAR(SearchedBars(context, 206, 103, 3)[0].time, 3.0, 0.005);
  // Without a line laid before to count from, the bar keeps to the pulse's length alone.
  context.anchorFrame = -1;
  EXPECT_NEAR(SearchedBars(context, 206, 103, 3)[0].time, 3.18, 0.005);
}

// Onsets every 10 frames fit bars of 110, 120 and 130 frames equally (5/4 reads its bar lines
// alone): the bar nearest the track's pulse is taken, not the first or the last that fits.
TEST_F(RhythmDetectionTest, AmongEquallyFittingBarsTheOneAtThePulse) {
  std::vector<float> curve = OnsetsEvery(3000, 10);
  RhythmDetectionContext context = ContextOver(curve);
  context.metre = CTimeSignature(5, 4);
  for (const int pulse : {110, 120, 130}) {
    context.pulseBar = pulse;
    EXPECT_EQ(FramesLong(context, SearchedBars(context, 0, 120, 1)[0]), pulse);
  }
}

// Bars looked ahead at past the music's end (no onset within their range) keep the bar length
// of the path. Taken at the shortest length allowed, they read as a tempo change that costs the
// path fitting the music its lead: over a piece closing on a whole note, a grid starting before
// the audio, its bar lines in the middle of the played bars, won against the one from the first
// note on its downbeat.
TEST_F(RhythmDetectionTest, BarsPastTheMusicKeepTheBarLength) {
  // Beats every 25 frames up to frame 200: two bars of 100 frames, then silence.
  std::vector<float> curve(1000, 0.0f);
  for (size_t i = 0; i <= 200; i += 25) curve[i] = 1.0f;
  RhythmDetectionContext context = ContextOver(curve);
  SearchedBars(context, 0, 100, 1);
  for (const BarPathEntry& bar : context.bestPath) EXPECT_EQ(FramesLong(context, bar), 100);
  EXPECT_GT(context.bestPath[0].score, 0.0f);
  EXPECT_EQ(context.bestPath[3].score, 0.0f);
}

}  // namespace
