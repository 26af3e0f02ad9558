// Edit effects of note analyses: the accumulation rules of the effect list, applying it, the
// pitch curves, pitch correction and scale snapping, and the level, pan and gate setters.
#include "song/note_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis_fixtures.h"
#include "song/note_analysis.h"
#include "song/unit_conversion.h"

namespace song_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint16_t kCMajor = 0x0AB5;  // C D E F G A B

class NoteEffectsTest : public testing::Test {
 protected:
  void SetUp() override { TLResetNoteAnalysisGlobals(); }
};

double PitchOf(double frequencyHz) { return FrequencyToPitchDouble(frequencyHz, 440.0); }

// A steady analysis whose every frame lies at `pitch`, with harmonic 2 at twice the fundamental.
TLNoteAnalysis* SteadyAtPitch(int frames, double pitch, uint16_t level, uint16_t flags = 0) {
  return MakeSteadyAnalysis(frames, 2, static_cast<float>(PitchToFrequencyDouble(pitch, 440.0)), level,
                            flags);
}

std::vector<uint8_t> Types(const TLNoteAnalysis* a) {
  std::vector<uint8_t> types;
  for (int i = 0; i < a->effectCount; ++i) types.push_back(a->effects[i].type);
  return types;
}

TEST_F(NoteEffectsTest, PitchEffectTypes) {
  EXPECT_TRUE(IsPitchEffectType(kTLEffectVibrato));
  EXPECT_TRUE(IsPitchEffectType(kTLEffectSnapToScale));
  EXPECT_FALSE(IsPitchEffectType(kTLEffectTranspose));
  EXPECT_FALSE(IsPitchEffectType(kTLEffectVolume));
}

TEST_F(NoteEffectsTest, SlidesAccumulateAndCancel) {
  AnalysisHolder note(SteadyAtPitch(8, 60.0, 1000));
  // Slide Up twice, Slide Down three times: one entry of -1.0 is left.
  for (float amount : {1.0f, 1.0f, -1.0f, -1.0f, -1.0f}) {
    ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectSlide, 1, amount, 0.0f));
  }
  ASSERT_EQ(note.a->effectCount, 1);
  EXPECT_EQ(note.a->effects[0].type, kTLEffectSlide);
  EXPECT_FLOAT_EQ(note.a->effects[0].amount, -1.0f);
  EXPECT_EQ(note.a->effects[0].mode, 1);
  // Slide Up once more: the entry is removed.
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectSlide, 1, 1.0f, 0.0f));
  EXPECT_EQ(note.a->effectCount, 0);
  EXPECT_FALSE(TLHasPitchEffect(note.a));
}

TEST_F(NoteEffectsTest, AddRules) {
  AnalysisHolder note(SteadyAtPitch(8, 60.0, 1000));
  TLNoteAnalysis* a = note.a;
  // A negative amount of a new vibrato, none or stereo entry stores nothing.
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectVibrato, 0, -0.2f, 7.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectStereo, 0, -1.0f, 0.0f));
  EXPECT_EQ(a->effectCount, 0);
  // Types outside 1..10 are refused.
  EXPECT_FALSE(TLAddNoteEffect(a, 0, 0, 1.0f, 0.0f));
  EXPECT_FALSE(TLAddNoteEffect(a, 11, 0, 1.0f, 0.0f));
  EXPECT_FALSE(TLAddNoteEffect(nullptr, kTLEffectVolume, 1, 1.0f, 0.0f));

  // Pan and gate are clamped; vibrato sums remove the entry below 0.001.
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectPan, 1, 70000.0f, 0.0f));
  EXPECT_FLOAT_EQ(a->effects[TLFindNoteEffect(a, kTLEffectPan)].amount, 65534.0f);
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectPan, 1, 10.0f, 0.0f));
  EXPECT_FLOAT_EQ(a->effects[TLFindNoteEffect(a, kTLEffectPan)].amount, 65534.0f);
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectGate, 0, 5.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectGate, 0, 5.0f, 0.0f));
  EXPECT_FLOAT_EQ(a->effects[TLFindNoteEffect(a, kTLEffectGate)].amount, 7.0f);
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectVibrato, 0, 0.3f, 7.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectVibrato, 0, -0.2995f, 0.0f));
  EXPECT_EQ(TLFindNoteEffect(a, kTLEffectVibrato), -1);

  // A pitch correction replaces the older one and moves to the end: the newest mode wins.
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectPitchCorrect, 0, 0.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectVolume, 1, 3.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectPitchCorrect, 2, 0.0f, 0.0f));
  EXPECT_EQ(Types(a),
            (std::vector<uint8_t>{kTLEffectPan, kTLEffectGate, kTLEffectVolume, kTLEffectPitchCorrect}));
  EXPECT_EQ(a->effects[3].mode, 2);
  EXPECT_TRUE(TLHasPitchEffect(a));
  EXPECT_FALSE(TLHasTransposeEffect(a));

  // Eight entries: a new type is refused, an existing one still accumulates.
  for (uint8_t type : {kTLEffectVibrato, kTLEffectSlide, kTLEffectNone, kTLEffectTranspose}) {
    ASSERT_TRUE(TLAddNoteEffect(a, type, 1, 1.0f, 0.0f));
  }
  ASSERT_EQ(a->effectCount, kTLMaxNoteEffects);
  EXPECT_FALSE(TLAddNoteEffect(a, kTLEffectSnapToScale, kCMajor, 0.0f, 0.0f));
  EXPECT_FALSE(TLAddNoteEffect(a, kTLEffectStereo, 0, 1.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(a, kTLEffectVolume, 1, 2.0f, 0.0f));
  EXPECT_FLOAT_EQ(a->effects[TLFindNoteEffect(a, kTLEffectVolume)].amount, 5.0f);
  EXPECT_TRUE(TLHasTransposeEffect(a));

  // Removal and deletion by index.
  EXPECT_TRUE(TLRemoveNoteEffect(a, kTLEffectGate));
  EXPECT_FALSE(TLRemoveNoteEffect(a, kTLEffectGate));
  TLDeleteNoteEffectAt(a, 0);
  TLDeleteNoteEffectAt(a, 40);
  EXPECT_EQ(Types(a), (std::vector<uint8_t>{kTLEffectVolume, kTLEffectPitchCorrect, kTLEffectVibrato,
                                            kTLEffectSlide, kTLEffectNone, kTLEffectTranspose}));
}

TEST_F(NoteEffectsTest, PercussiveAnalysisRefusesPitchAccumulation) {
  AnalysisHolder drum(SteadyAtPitch(8, 40.0, 1000, kTLAnalysisPercussive));
  // A first entry is stored even so (and never applied); accumulating it is refused.
  EXPECT_TRUE(TLAddNoteEffect(drum.a, kTLEffectVibrato, 0, 0.3f, 0.0f));
  EXPECT_FALSE(TLAddNoteEffect(drum.a, kTLEffectVibrato, 0, 0.3f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(drum.a, kTLEffectSlide, 1, 1.0f, 0.0f));
  EXPECT_FALSE(TLAddNoteEffect(drum.a, kTLEffectSlide, 1, 1.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(drum.a, kTLEffectVolume, 1, 6.0f, 0.0f));
  EXPECT_TRUE(TLAddNoteEffect(drum.a, kTLEffectVolume, 1, 0.0206f, 0.0f));
  EXPECT_FLOAT_EQ(drum.a->effects[0].amount, 0.3f);

  // Applying: the pitch effects are skipped, the volume applies.
  const float f0 = drum.a->fundamental[0];
  bool changed = false;
  TLApplyNoteEffectList(drum.a, 0, 1, &changed, kTestFramePeriod, 1.0);
  EXPECT_EQ(drum.a->fundamental[0], f0);
  EXPECT_FALSE(changed);
  EXPECT_NEAR(TLGetHarmonicLevel(drum.a, 0, 3, 0), 2000.0f, 1.0f);
}

TEST_F(NoteEffectsTest, SlideOfRateZeroRaisesTwoSemitonesOverTheNote) {
  // 256 frames of 1/128 s: a 2 s note.
  AnalysisHolder note(SteadyAtPitch(256, 60.0, 1000));
  note.a->fundamental[100] = 0.0f;
  TLApplyPitchCurve(note.a, GlideUpCurve, 1, kTestFramePeriod, 0.0f, 0.0f);
  EXPECT_NEAR(PitchOf(note.a->fundamental[0]), 60.0, 1e-4);
  EXPECT_NEAR(PitchOf(note.a->fundamental[128]), 61.0, 1e-4);
  EXPECT_NEAR(PitchOf(note.a->fundamental[255]), 60.0 + 2.0 * 255 / 256, 1e-4);
  EXPECT_NEAR(note.a->harmonics[1]->frequencies[255], 2.0f * note.a->fundamental[255], 0.01f);
  EXPECT_EQ(note.a->fundamental[100], 0.0f);  // a silent frame stays silent

  AnalysisHolder down(SteadyAtPitch(256, 60.0, 1000));
  TLApplyPitchCurve(down.a, GlideDownCurve, 1, kTestFramePeriod, 1.5f, 0.0f);
  EXPECT_NEAR(PitchOf(down.a->fundamental[128]), 58.5, 1e-4);
}

TEST_F(NoteEffectsTest, CurvesStayWithinTheNoteRange) {
  AnalysisHolder up(SteadyAtPitch(256, 100.0, 1000));
  TLApplyPitchCurve(up.a, GlideUpCurve, 1, kTestFramePeriod, 100.0f, 0.0f);
  EXPECT_FLOAT_EQ(up.a->fundamental[255], 4186.0f);
  AnalysisHolder down(SteadyAtPitch(256, 20.0, 1000));
  TLApplyPitchCurve(down.a, GlideDownCurve, 1, kTestFramePeriod, 100.0f, 0.0f);
  EXPECT_FLOAT_EQ(down.a->fundamental[255], 21.0f);
}

TEST_F(NoteEffectsTest, VibratoDepthFollowsTheLocalLevel) {
  struct Case {
    uint16_t level;
    float amount;
    double depth;  // the depth the curve must swing with
  };
  const Case cases[] = {
      {2048, 0.3f, 0.15},                     // half the full level: half the depth
      {4096, 0.3f, 0.3},  {9000, 0.3f, 0.3},  // never more than the amount
      {0, 0.3f, 0.15},                        // scaled to 0, which the curve reads as its default
      {9000, 0.0f, 0.15},                     // an entry of depth 0 always uses 0.15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " amount " << c.amount);
    AnalysisHolder note(SteadyAtPitch(64, 69.0, c.level));
    TLApplyPitchCurve(note.a, VibratoCurve, 1, kTestFramePeriod, c.amount, 0.0f);
    // Interior frames, whose averaging window lies wholly inside the note.
    for (int f = 1; f < 63; ++f) {
      const double t = f * kTestFramePeriod;
      const double expected = 69.0 - c.depth / 3.75 + std::sin(2.0 * kPi * 7.0 * t) * c.depth;
      ASSERT_NEAR(PitchOf(note.a->fundamental[f]), expected, 1e-4) << "frame " << f;
    }
  }
}

TEST_F(NoteEffectsTest, SnapToScale) {
  struct Case {
    const char* name;
    double pitch;
    uint16_t mask;
    int32_t target;
  };
  const Case cases[] = {
      {"61.2: C sharp, above it: up to D", 61.2, kCMajor, 62},
      {"60.7: C sharp, below it: down to C", 60.7, kCMajor, 60},
      {"allowed pitch class stays", 64.3, kCMajor, 64},
      {"only A allowed, from above", 61.1, 1u << 9, 69},
      {"only A allowed, from below", 60.6, 1u << 9, 57},
      {"no pitch class allowed: the nearest", 61.2, 0x1000, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder note(SteadyAtPitch(16, c.pitch, 1000));
    note.a->fundamental[5] = 0.0f;  // silent frames are set too
    ASSERT_TRUE(TLSetNotePitch(note.a, c.mask, 1, 0.0f, 0.0f));
    const double expected = PitchToFrequencyDouble(c.target, 440.0);
    for (int f = 0; f < 16; ++f) ASSERT_NEAR(note.a->fundamental[f], expected, 1e-3) << f;
    EXPECT_NEAR(note.a->harmonics[1]->frequencies[3], 2.0 * expected, 2e-3);
  }
  // Without any level the mean is unknown: nothing changes.
  AnalysisHolder silent(SteadyAtPitch(16, 61.2, 0));
  EXPECT_FALSE(TLSetNotePitch(silent.a, kCMajor, 1, 0.0f, 0.0f));

  // Through the effect list (the way the analysis engine passes a scale mask).
  AnalysisHolder listed(SteadyAtPitch(16, 61.2, 1000));
  ASSERT_TRUE(TLAddNoteEffect(listed.a, kTLEffectSnapToScale, kCMajor, 0.0f, 0.0f));
  bool changed = false;
  TLApplyNoteEffectList(listed.a, 0, 1, &changed, kTestFramePeriod, 1.0);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(PitchOf(listed.a->fundamental[7]), 62.0, 1e-4);
}

TEST_F(NoteEffectsTest, PitchCorrectionWithoutMask) {
  struct Case {
    const char* name;
    float target;
    float ratio;
    bool written;
    std::vector<float> after;  // frames 0..3 after the call
  };
  // Frames: 450 Hz, 0 Hz (silent), 20 Hz, 300 Hz.
  const Case cases[] = {
      {"ratio within 0.001 does nothing", 0.0f, 0.0005f, false, {450.0f, 0.0f, 20.0f, 300.0f}},
      {"ratio shifts every voiced frame",
       0.0f,
       static_cast<float>(std::log(2.0)),
       true,
       {900.0f, 0.0f, 40.0f, 600.0f}},
      {"target sets frames above 32 Hz", 330.0f, 0.0f, true, {330.0f, 0.0f, 20.0f, 330.0f}},
      {"each frame to its own semitone",
       0.0f,
       0.0f,
       true,
       {440.0f, 0.0f, static_cast<float>(PitchToFrequencyDouble(15, 440.0)),
        static_cast<float>(PitchToFrequencyDouble(62, 440.0))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder note(MakeSteadyAnalysis(4, 2, 100.0f, 1000));
    const float frames[] = {450.0f, 0.0f, 20.0f, 300.0f};
    for (int f = 0; f < 4; ++f) {
      note.a->fundamental[f] = frames[f];
      note.a->harmonics[1]->frequencies[f] = 2.0f * frames[f];
    }
    EXPECT_EQ(TLSetNotePitch(note.a, 0, 1, c.target, c.ratio), c.written);
    for (int f = 0; f < 4; ++f) {
      EXPECT_NEAR(note.a->fundamental[f], c.after[f], 0.01f) << f;
      EXPECT_NEAR(note.a->harmonics[1]->frequencies[f], 2.0f * c.after[f], 0.02f) << f;
    }
  }
}

TEST_F(NoteEffectsTest, PitchCorrectionModesThroughTheList) {
  // Pitch rising evenly from 60.0 to 60.66 over 7 frames: mean 60.33, nearest semitone 60.
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<double> pitches;
  };
  const Case cases[] = {
      {"mode 0: each frame to its own semitone", 0, {60, 60, 60, 60, 60, 61, 61}},
      {"mode 1: the whole note shifted onto the semitone",
       1,
       {59.67, 59.78, 59.89, 60.0, 60.11, 60.22, 60.33}},
      {"mode 2: flattened to the mean's semitone", 2, {60, 60, 60, 60, 60, 60, 60}},
      {"other modes do nothing", 5, {60.0, 60.11, 60.22, 60.33, 60.44, 60.55, 60.66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder note(SteadyAtPitch(7, 60.0, 1000));
    for (int f = 0; f < 7; ++f) {
      note.a->fundamental[f] = static_cast<float>(PitchToFrequencyDouble(60.0 + 0.11 * f, 440.0));
    }
    ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectPitchCorrect, c.mode, 0.0f, 0.0f));
    TLApplyNoteEffectList(note.a, 0, 1, nullptr, kTestFramePeriod, 1.0);
    for (int f = 0; f < 7; ++f) EXPECT_NEAR(PitchOf(note.a->fundamental[f]), c.pitches[f], 1e-3) << f;
  }
}

TEST_F(NoteEffectsTest, TranspositionEffectDividesThePreEditSeries) {
  AnalysisHolder note(SteadyAtPitch(4, 60.0, 1000));
  const float before = note.a->detectedFundamental[2];
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectTranspose, 0, 7.0f, 0.0f));
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectTranspose, 0, 5.0f, 0.0f));
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectNone, 0, 3.0f, 0.0f));
  TLApplyNoteEffectList(note.a, 0, 1, nullptr, kTestFramePeriod, 1.0);
  EXPECT_NEAR(note.a->detectedFundamental[2], before / 2.0f, 1e-3f);
  EXPECT_NEAR(PitchOf(note.a->fundamental[2]), 60.0, 1e-4);  // the played pitch is not moved
}

TEST_F(NoteEffectsTest, GainPanAndGate) {
  AnalysisHolder note(MakeSteadyAnalysis(16, 2, 200.0f, 1000));
  note.a->harmonics[1]->amplitudes[0] = 20000;
  for (int f = 0; f < 16; ++f) note.a->pan[f] = static_cast<int16_t>(f * 2000);

  TLApplyNoteGain(note.a, 1, 6.0206f);
  EXPECT_NEAR(TLGetHarmonicLevel(note.a, 0, 4, 0), 2000.0f, 1.0f);
  EXPECT_EQ(TLGetHarmonicLevel(note.a, 1, 0, 0), 32767.0f);  // at most 32767

  TLShiftNotePan(note.a, 5000, 1);
  EXPECT_EQ(note.a->pan[0], 5000);
  EXPECT_EQ(note.a->pan[13], 31000);
  EXPECT_EQ(note.a->pan[15], 32767);
  TLShiftNotePan(note.a, -70000, 2);  // every second frame
  EXPECT_EQ(note.a->pan[2], -32767);
  EXPECT_EQ(note.a->pan[3], 11000);

  // Gate at the median (4 eighths): the quieter half of the frames is silenced.
  AnalysisHolder gated(MakeSteadyAnalysis(16, 2, 200.0f, 0));
  for (int f = 0; f < 16; ++f) {
    SetFrameLevel(gated.a, f, static_cast<uint16_t>(100 * (f + 1)));
    gated.a->harmonics[1]->amplitudes[f] = 7;
  }
  TLGateQuietFrames(gated.a, 1, 4.0f);
  for (int f = 0; f < 16; ++f) {
    const float level = TLSumHarmonicLevels(gated.a, f, -1, 0, 0, nullptr);
    EXPECT_EQ(level, f < 8 ? 0.0f : 100.0f * (f + 1) + 7.0f) << f;
  }
  EXPECT_EQ(gated.a->harmonicCount, 2);
}

TEST_F(NoteEffectsTest, ApplyingTheList) {
  // Volume down 6 dB, then a slide: with the changed flag the note is re-phased.
  AnalysisHolder note(SteadyAtPitch(128, 60.0, 2000));
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectVolume, 0, 6.0206f, 0.0f));
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectSlide, 1, 2.0f, 0.0f));
  ASSERT_TRUE(TLAddNoteEffect(note.a, kTLEffectPan, 0, 100.0f, 0.0f));

  // The pitch copy: only the slide, the original untouched.
  TLNoteAnalysis* pitchCopy = TLCloneWithPitchEffects(note.a, kTestFramePeriod);
  ASSERT_NE(pitchCopy, nullptr);
  EXPECT_NEAR(PitchOf(pitchCopy->fundamental[64]), 61.0, 1e-4);
  EXPECT_EQ(TLGetHarmonicLevel(pitchCopy, 0, 64, 0), 2000.0f);
  EXPECT_NEAR(PitchOf(note.a->fundamental[64]), 60.0, 1e-4);
  TLReleaseNoteAnalysis(pitchCopy);
  delete pitchCopy;

  bool changed = false;
  TLApplyNoteEffectList(note.a, 0, 1, &changed, kTestFramePeriod, 1.0);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(PitchOf(note.a->fundamental[64]), 61.0, 1e-4);
  EXPECT_NEAR(TLGetHarmonicLevel(note.a, 0, 64, 0), 1000.0f, 1.0f);
  EXPECT_EQ(note.a->pan[10], -100);

  // Without pitch effects the changed flag stays as it was; an empty list does nothing.
  AnalysisHolder quiet(SteadyAtPitch(8, 60.0, 2000));
  ASSERT_TRUE(TLAddNoteEffect(quiet.a, kTLEffectVolume, 1, 6.0206f, 0.0f));
  changed = false;
  TLApplyNoteEffectList(quiet.a, 0, 1, &changed, kTestFramePeriod, 1.0);
  EXPECT_FALSE(changed);
  EXPECT_NEAR(TLGetHarmonicLevel(quiet.a, 0, 2, 0), 4000.0f, 2.0f);
  TLApplyNoteEffectList(nullptr, 0, 1, &changed, kTestFramePeriod, 1.0);
}

// A stored pan entry is not clamped the way the add rules clamp it (a project file may hold any
// finite amount): applying it moves the pan the entry's way, as far as it goes.
TEST_F(NoteEffectsTest, HugeStoredPanAmountClampsInItsOwnDirection) {
  for (const int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    AnalysisHolder note(SteadyAtPitch(8, 60.0, 2000));
    note.a->effects[0] = TLNoteEffect{kTLEffectPan, 1.0e30f, 0.0f, mode};
    note.a->effectCount = 1;
    TLApplyNoteEffectList(note.a, 0, 1, nullptr, kTestFramePeriod, 1.0);
    EXPECT_EQ(note.a->pan[3], mode != 0 ? 32767 : -32767);
  }
}

}  // namespace
}  // namespace song_test
