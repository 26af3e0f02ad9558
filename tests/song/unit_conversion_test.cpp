// The shared frequency/pitch and decibel/gain conversions: the scale's fixed points, the two
// precisions, the inverses and the rounding to note numbers.
#include "song/unit_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace song_test {
namespace {

// Pitch is 69 + 12 * log2(frequency / reference), so the reference itself lands on 69 and each
// octave is 12. The round trip uses fractional pitches because neither direction may snap to whole
// notes.
TEST(UnitConversion, FrequencyAndPitchInDoublePrecision) {
  EXPECT_DOUBLE_EQ(FrequencyToPitchDouble(440.0, 440.0), 69.0);
  EXPECT_NEAR(FrequencyToPitchDouble(261.6256, 440.0), 60.0, 1e-5);
  EXPECT_DOUBLE_EQ(PitchToFrequencyDouble(69.0, 440.0), 440.0);
  EXPECT_NEAR(FrequencyToPitchDouble(442.0, 442.0), 69.0, 1e-12);
  for (double pitch : {16.5, 33.3, 60.0, 61.2, 107.9}) {
    EXPECT_NEAR(FrequencyToPitchDouble(PitchToFrequencyDouble(pitch, 440.0), 440.0), pitch, 1e-9);
  }
}

TEST(UnitConversion, SinglePrecisionIsTheDoubleRounded) {
  EXPECT_FLOAT_EQ(FrequencyToPitch(440.0, 440.0), 69.0f);
  // 261.63 Hz lies 0.0044 Hz above middle C, about 0.0003 semitones.
  EXPECT_NEAR(FrequencyToPitch(261.63, 440.0), 60.0003, 1e-4);
  EXPECT_NEAR(FrequencyToPitch(880.0, 440.0), 81.0, 1e-5);
  // The log of 0 Hz is not finite and is passed on unguarded; only NearestNoteNumber turns it into
  // a note.
  EXPECT_FALSE(std::isfinite(FrequencyToPitch(0.0, 440.0)));
  for (double frequencyHz : {27.5, 97.3, 443.21, 1234.5, 4186.0}) {
    // Exact equality, not a tolerance: the value must be computed in double and narrowed once,
    // since float arithmetic on the way could change the last bit.
    EXPECT_EQ(FrequencyToPitch(frequencyHz, 440.0),
              static_cast<float>(FrequencyToPitchDouble(frequencyHz, 440.0)));
  }
  for (double pitch : {21.0, 55.55, 69.0, 100.25}) {
    EXPECT_EQ(PitchToFrequency(pitch, 440.0), static_cast<float>(PitchToFrequencyDouble(pitch, 440.0)));
  }
}

TEST(UnitConversion, NoteNumbers) {
  struct Case {
    double frequencyHz;
    double referenceHz;
    uint8_t note;
  };
  // Rounding adds 0.5 and truncates toward zero; a floor would turn the 1 Hz case into -36, or
  // 0xDC. Zero or negative frequencies and a zero reference give note 0 instead of narrowing an
  // infinity or NaN.
  const Case cases[] = {
      {440.0, 440.0, 69},   {261.63, 440.0, 60}, {27.5, 440.0, 21},
      {4186.0, 440.0, 108}, {452.0, 440.0, 69},  {454.0, 440.0, 70},  // 69.47 and 69.55 semitones
      {442.0, 442.0, 69},   {0.0, 440.0, 0},     {-5.0, 440.0, 0},
      {440.0, 0.0, 0},      {1.0, 440.0, 0xDD},  // pitch -36.38 + 0.5 truncates to -35: its low 8 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestNoteNumber(c.frequencyHz, c.referenceHz), c.note) << c.frequencyHz << " Hz";
  }
  EXPECT_DOUBLE_EQ(NoteNumberToFrequency(69, 440.0), 440.0);
  EXPECT_DOUBLE_EQ(NoteNumberToFrequency(81, 440.0), 880.0);
  // Five octaves below 69: 440 / 32.
  EXPECT_DOUBLE_EQ(NoteNumberToFrequency(9, 440.0), 13.75);
  for (int32_t note = 21; note <= 108; ++note) {
    EXPECT_EQ(NearestNoteNumber(NoteNumberToFrequency(note, 440.0), 440.0), note);
  }
}

TEST(UnitConversion, DecibelGains) {
  EXPECT_NEAR(DbToGain(-30), 0.0316227766, 1e-10);
  EXPECT_NEAR(DbToGain(20), 10.0, 1e-12);
  EXPECT_NEAR(DbToGain(-2), 0.7943282347, 1e-10);
  EXPECT_NEAR(DbToGain(-40), 0.01, 1e-12);
  // The gain is 10^(dB / 20) with no cut-off to silence. The tolerance shrinks with the value, as
  // 1e-12 would already be 1% of it.
  EXPECT_NEAR(DbToGain(-200), 1e-10, 1e-20);
  EXPECT_DOUBLE_EQ(DbToGain(0), 1.0);
}

}  // namespace
}  // namespace song_test
