// A note's analysis filled from a velocity (127 is 0 dB, each halving 10 dB less; 255 continues
// the level before), only in its empty frames when asked, and its level read back.
#include <gtest/gtest.h>

#include <vector>

#include "editing/note_edit_fixture.h"
#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_operations.h"
#include "song/time_base.h"

namespace {

using editing_test::NoteEditTest;

class NoteVelocityLevelTest : public NoteEditTest {
 protected:
  static constexpr int32_t kFrames = 10;
  // The fundamental's amplitude and frequency in each frame of note 0.
  static std::vector<float> Levels() {
    std::vector<float> levels;
    for (int32_t f = 0; f < kFrames; ++f)
      levels.push_back(TLGetNotePartLevelAt(&Note(0), 0, 0, FirstFrame() + f));
    return levels;
  }
  static std::vector<float> Frequencies() {
    std::vector<float> hz;
    for (int32_t f = 0; f < kFrames; ++f)
      hz.push_back(TLGetNotePartFrequencyAt(&Note(0), 0, FirstFrame() + f));
    return hz;
  }
  static int32_t FirstFrame() {
    int32_t first = 0;
    int32_t end = 0;
    TLGetNotePartFrames(&Note(0), 0, &first, &end, 0, -1);
    return first;
  }
};

TEST_F(NoteVelocityLevelTest, AVelocityGivesTheFundamentalItsLevel) {
  // Expected levels that depend on the analysis: the frame's own level before the call, and the
  // level of the last frame before the empty ones.
  const float kept = -1.0f;
  const float carried = -2.0f;
  struct Case {
    const char* what;
    int32_t velocity;
    int32_t onlyEmpty;
    int32_t emptyFrom, emptyTo;  // frames without a frequency before the call
    std::vector<float> levels;
  };
  const auto all = [](float level) { return std::vector<float>(kFrames, level); };
  const Case cases[] = {
      {"127 is full scale", 127, 0, 0, 0, all(32767.0f)},
      {"64 is -9.887 dB", 64, 0, 0, 0, all(10498.0f)},
      {"1", 1, 0, 0, 0, all(10.0f)},
      {"0 is silent", 0, 0, 0, 0, all(0.0f)},
      {"only the empty frames",
       64,
       1,
       3,
       6,
       {kept, kept, kept, 10498.0f, 10498.0f, 10498.0f, kept, kept, kept, kept}},
      {"255 continues the level before",
       255,
       1,
       3,
       6,
       {kept, kept, kept, carried, carried, carried, kept, kept, kept, kept}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TLNote& note = AddAnalysedNote(0.5f, kFrames, 69.0f, 1);
    TLNoteAnalysis* analysis = note.parts[0].analysis;
    for (int32_t f = c.emptyFrom; f < c.emptyTo; ++f) analysis->fundamental[f] = 0.0f;
    const std::vector<float> before = Levels();
    SetNoteVelocityLevel(&note, c.onlyEmpty, c.velocity);
    const std::vector<float> levels = Levels();
    for (int32_t f = 0; f < kFrames; ++f) {
      const float expected = c.levels[f] == kept      ? before[f]
                             : c.levels[f] == carried ? before[c.emptyFrom - 1]
                                                      : c.levels[f];
      EXPECT_NEAR(levels[f], expected, 1.0f) << f;
    }
    EXPECT_EQ(Frequencies(), std::vector<float>(kFrames, 440.0f));
  }
}

TEST_F(NoteVelocityLevelTest, TheFrequencyStaysInsideTheNoteRangeAndTheLevelComesFromTheAnalysis) {
  TLNote& note = AddAnalysedNote(0.5f, kFrames, 69.0f, 1);
  note.parts[0].frequency = 9000.0f;
  SetNoteVelocityLevel(&note, 0, 64);
  EXPECT_EQ(Frequencies(), std::vector<float>(kFrames, 4186.0f));
  note.parts[0].level = 0;
  ResetNoteLevelFromAnalysis(&note);
  EXPECT_NEAR(note.parts[0].level, 10497, 1);

  TLNote bare{};
  SetNoteVelocityLevel(&bare, 0, 64);  // no analysis: nothing
  ResetNoteLevelFromAnalysis(&bare);
  EXPECT_EQ(bare.parts[0].level, 0);
}

}  // namespace
