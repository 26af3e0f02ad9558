// The rubber band's selection: the notes it covers in time and height, toggling against the
// selection kept at Command-press, a long band that selects time only, the range widened to the
// notes, and the ends snapped to barlines and to 0.
#include "editing/rubber_band.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "editing/edit_song_fixture.h"
#include "editing/editing_globals.h"
#include "song/note_selections.h"
#include "song/song_globals.h"

namespace {

using testing::ElementsAreArray;

class RubberBandTest : public editing_test::EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    g_TLCurrentTrack = 0;
  }
  // A band over the pitches low..high (the fixture's notes have pitch 60 + index).
  static void Band(float from, float to, float low = 0, float high = 200, bool option = false) {
    ApplyRubberBand(from, to, option, [=](const TLNote& note, int32_t part, float, float) {
      return note.parts[part].pitch >= low && note.parts[part].pitch <= high;
    });
  }
  static std::vector<uint32_t> Selected() {
    const NoteSelection* s = g_NoteSelectionList;
    return std::vector<uint32_t>(s->noteIndices, s->noteIndices + s->count);
  }
  static float SpanStart() { return g_NoteSelectionList->spanStart; }
  static float SpanEnd() { return g_NoteSelectionList->spanEnd; }
};

TEST_F(RubberBandTest, TheBandSelectsTheNotesItCoversAndTheirTime) {
  struct Case {
    const char* what;
    float from, to, low, high;
    std::vector<uint32_t> selected;
    float start, end;
  };
  const Case cases[] = {
      {"left to right over three notes", 2.0f, 3.0f, 0, 200, {5, 6, 7}, 2.0f, Snap(2.9f) + 0.151f},
      {"right to left alike", 3.0f, 2.0f, 0, 200, {5, 6, 7}, 2.0f, Snap(2.9f) + 0.151f},
      {"not over the middle note's height", 2.0f, 3.0f, 65, 65, {5}, 2.0f, 3.0f},
      {"a band just after a note leaves it out", 2.26f, 2.4f, 0, 200, {}, 2.26f, 2.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({});
    SaveBandBaseSelection(false);
    StartRubberBand(0, 0, false);
    Band(c.from, c.to, c.low, c.high, true);
    EXPECT_THAT(Selected(), ElementsAreArray(c.selected));
    EXPECT_NEAR(SpanStart(), c.start, 0.003f);
    EXPECT_NEAR(SpanEnd(), c.end, 0.003f);
    // The time selection is shown only while no note is selected.
    EXPECT_EQ(g_TimeSelectionShown != 0, c.selected.empty());
  }
}

TEST_F(RubberBandTest, WithCommandTheBandTogglesAgainstTheSelectionBefore) {
  Select({6, 9});
  SaveSelectionSpanForBand(true);
  SaveBandBaseSelection(true);
  StartRubberBand(0, 0, false);
  Band(2.0f, 3.0f);
  // 6 was selected: out; 5 and 7 in; 9 stays.
  EXPECT_THAT(Selected(), ElementsAreArray({5u, 7u, 9u}));
  // The range reaches over the kept span (to the end of note 9).
  EXPECT_NEAR(SpanEnd(), Snap(3.7f) + 0.151f, 0.003f);
}

TEST_F(RubberBandTest, ALongBandThatSelectedNoNotesKeepsSelectingTimeOnly) {
  Select({});
  SaveBandBaseSelection(false);
  StartRubberBand(0, 0, false);
  Band(0.0f, 0.05f);  // over no note
  ASSERT_THAT(Selected(), ElementsAreArray(std::vector<uint32_t>{}));
  Band(0.0f, 3.5f);  // 3.5 s: crossing notes now, but time only
  EXPECT_THAT(Selected(), ElementsAreArray(std::vector<uint32_t>{}));
  EXPECT_NE(g_TimeSelectionShown, 0);
  // A band that held notes goes on selecting them however long it grows.
  Select({});
  StartRubberBand(0, 0, false);
  Band(0.0f, 1.0f);
  ASSERT_FALSE(Selected().empty());
  Band(0.0f, 3.5f);
  EXPECT_EQ(Selected().size(), 9u);
}

TEST_F(RubberBandTest, EndsSnapToBarlinesAndZero) {
  struct Case {
    const char* what;
    float from, to;
    bool option;
    float start, end;
  };
  const Case cases[] = {
      {"0.05 s after a barline starts at it", 2.05f, 2.6f, false, 2.0f, 2.6f},
      {"0.05 s before a barline ends at it", 2.6f, 3.95f, false, 2.6f, 4.0f},
      {"with Option no snapping to 0.1 s", 2.05f, 2.6f, true, 2.05f, 2.6f},
      {"earlier than a frame period starts at 0", 0.003f, 0.05f, true, 0.0f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({});
    SaveBandBaseSelection(false);
    StartRubberBand(0, 0, true);
    Band(c.from, c.to, -1, -1, c.option);  // over no note's height
    EXPECT_NEAR(SpanStart(), c.start, 0.002f);
    EXPECT_NEAR(SpanEnd(), c.end, 0.002f);
  }
}

}  // namespace
