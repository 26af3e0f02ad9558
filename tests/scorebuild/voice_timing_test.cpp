// Bar voice timing: aligning the voices where chords and rests begin together (also across
// tuplets), snapping to the bar length, and the played length of tuplets.
#include "score/walk/voice_timing.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scorebuild/note_values.h"

namespace {

using Four = std::array<int32_t, 4>;

Four Flags() {
  uint8_t flags[4];
  VoiceActivityFlags(flags);
  return {flags[0], flags[1], flags[2], flags[3]};
}

class VoiceTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetVoiceTimingForTests(); }
  void TearDown() override { ResetVoiceTimingForTests(); }

  // One group: the voices' times move in place.
  static void Group(Four& times, Four chords, Four rests, Four* extra = nullptr) {
    AlignVoiceTimes(times.data(), chords.data(), rests.data(), extra != nullptr ? extra->data() : nullptr);
  }
};

TEST_F(VoiceTimingTest, TheFirstGroupOfABarOnlyMarksTheVoicesThatBegin) {
  Four times{512, 0, 0, 0};
  Group(times, {256, 0, 0, 0}, {0, 0, 0, 0});  // flags from an earlier bar
  ASSERT_EQ(Flags(), (Four{1, 0, 0, 0}));

  times = {0, 0, 0, 0};
  Group(times, {0, 256, 0, 0}, {0, 0, 128, 0});
  EXPECT_EQ(times, (Four{0, 0, 0, 0}));  // all flags cleared first: nobody is moved
  EXPECT_EQ(Flags(), (Four{0, 1, 1, 0}));
}

TEST_F(VoiceTimingTest, AVoiceThatStartsAgainIsBroughtUpToTheSoundingVoices) {
  Four times{0, 0, 0, 0};
  Group(times, {512, 256, 0, 0}, {0, 0, 0, 0});
  times = {512, 256, 0, 0};
  Group(times, {256, 0, 0, 0}, {0, 0, 0, 0});  // voice 1 idles at 256: not later than voice 0
  ASSERT_EQ(Flags(), (Four{1, 0, 0, 0}));

  Four extra{0, -5, 0, 0};
  Group(times, {256, 128, 0, 0}, {0, 0, 0, 0}, &extra);
  EXPECT_EQ(times, (Four{512, 512, 0, 0}));
  EXPECT_EQ(extra, (Four{0, 0, 0, 0}));
  EXPECT_EQ(Flags(), (Four{1, 1, 0, 0}));
}

TEST_F(VoiceTimingTest, AnIdleVoiceAheadOfAnActiveOneStaysMarked) {
  Four times{0, 0, 0, 0};
  Group(times, {256, 1024, 0, 0}, {0, 0, 0, 0});
  times = {256, 1024, 0, 0};
  Group(times, {256, 0, 0, 0}, {0, 0, 0, 0});  // voice 1 still sounds past voice 0
  EXPECT_EQ(Flags(), (Four{1, 1, 0, 0}));
  times = {512, 512, 0, 0};
  Group(times, {256, 0, 0, 0}, {0, 0, 0, 0});  // not later any more
  EXPECT_EQ(Flags(), (Four{1, 0, 0, 0}));
}

// Voice 0 plays a triplet of eighths (85 + 85 + the group's rest, span form) while voice 1
// waits; when both begin at beat 2, voice 1 is brought to the triplet's exact end.
TEST_F(VoiceTimingTest, AlignmentAtASimultaneityAfterATuplet) {
  TLNotationPart member{};
  member.valueCode = 4;
  member.tupletNormal = 2;
  member.tupletActual = 3;
  member.tupletUnit = 4;
  Four times{0, 0, 0, 0};
  Group(times, {85, 0, 0, 0}, {0, 0, 0, 0});
  uint32_t carried = 0;
  for (uint8_t position : {0, 1, 2}) {
    member.tupletPosition = position;
    const uint32_t plain = NotationPartTicks(member, false);
    const uint32_t span = NotationPartTicks(member, true);
    times[0] += static_cast<int32_t>(position == 2 ? span - carried : plain);
    carried += plain;
    if (position < 2) Group(times, {static_cast<int32_t>(plain), 0, 0, 0}, {0, 0, 0, 0});
  }
  ASSERT_EQ(times[0], TupletScaledValue(3, 384));
  Group(times, {256, 256, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(times, (Four{256, 256, 0, 0}));
}

TEST_F(VoiceTimingTest, SnappingCountsTheOtherVoicesFull) {
  struct Case {
    Four before;
    Four after;
  };
  for (const Case& c :
       {Case{{1024, 0, 512, 768}, {1024, 0, 1024, 1024}}, Case{{1024, 0, 1100, 768}, {1024, 0, 1100, 768}},
        Case{{512, 1024, 256, 0}, {1024, 1024, 1024, 0}}, Case{{512, 768, 256, 0}, {512, 768, 256, 0}}}) {
    Four times = c.before;
    SnapVoiceTimes(times.data(), 1024);
    EXPECT_EQ(times, c.after);
  }
}

TEST_F(VoiceTimingTest, TupletPlayedLengths) {
  struct Case {
    int32_t count;
    int32_t written;
    int32_t played;
  };
  for (const Case& c : {Case{3, 384, 256}, Case{5, 640, 512}, Case{7, 100, 57}, Case{4, 100, 150},
                        Case{2, 5, 7}, Case{300, 300, 128}, Case{9, 900, 800}, Case{6, 600, 400}}) {
    EXPECT_EQ(TupletScaledValue(c.count, c.written), c.played) << c.count << " in " << c.written;
  }
}

}  // namespace
