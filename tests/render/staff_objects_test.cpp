// Clefs, key signatures, time signatures and barlines drawn into a recording, with their object
// boxes and pen advances; and objects cut short by the end of their stream.
#include "render/staff_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "render/spanner_collection.h"
#include "render/staff_rows.h"
#include "render/text_objects.h"
#include "score/score_document.h"
#include "staff_object_fixture.h"

namespace {

using StaffObjectDrawing = StaffObjects;

TEST(KeySignaturePositionsTest, StepsLieHalfSpacesFromTheTopLine) {
  struct Case {
    int step;
    double spacing, y;
  } const table[] = {{9, 6, 0}, {10, 6, 3}, {4, 6, -15}, {0, 6, -27}, {9, 4, 0}, {7, 4, -4}};
  for (const Case& c : table)
    EXPECT_EQ(KeySignatureStepY(c.step, c.spacing), c.y) << c.step << " " << c.spacing;
  EXPECT_EQ(KeySignatureSharpPositions[1][0], 9);  // treble clef: F sharp on the top line
  EXPECT_EQ(KeySignatureFlatPositions[7][6], 0);
}

TEST_F(StaffObjectDrawing, AClefChangeInsideALineIsSmall) {
  struct Case {
    double x;
    int lastBarSubKind;
    int boxWidth;
  } const table[] = {
      {70, -1, 21},   // at the line start: full size
      {100, -1, 14},  // more than 6 spaces into the staff: a clef change
      {100, 9, 21},   // the first clef after a coda gap stays full size
  };
  for (const Case& c : table) {
    Use({1 << 3 | 1, 0}, 0, c.x);
    context.lastBarSubKind = c.lastBarSubKind;
    DrawClefObject(context);
    EXPECT_EQ(LastBox().right - LastBox().left, c.boxWidth) << c.x;
    EXPECT_EQ(context.penX, c.x + 28);
  }
  EXPECT_EQ(Glyphs("tclef").size(), 3u);
}

// A clef that sounds an octave or two lower than written (octave codes 1 and 3, the guitar's
// treble clef) carries its 8 or 15 under the staff; one that sounds higher (2 and 4) over it.
TEST_F(StaffObjectDrawing, AnOctaveMarkStandsUnderAClefThatSoundsLowerAndOverOneThatSoundsHigher) {
  struct Case {
    std::uint8_t octave;
    const char* glyph;
    bool below;
  } const table[] = {{1, "clefs8", true}, {2, "clefs8", false}, {3, "clefs15", true}, {4, "clefs15", false}};
  for (const Case& c : table) {
    recording.calls.clear();
    Use({1 << 3 | 1, c.octave}, 0, 70);
    DrawClefObject(context);
    const auto marks = Glyphs(c.glyph);
    ASSERT_EQ(marks.size(), 1u) << int{c.octave};
    // The staff's lines lie from window y 100 (top) to 124 (bottom).
    if (c.below) {
      EXPECT_GT(marks[0].y, 124 + 6) << int{c.octave};
    } else {
      EXPECT_LT(marks[0].y, 100 - 6) << int{c.octave};
    }
  }
}

TEST_F(StaffObjectDrawing, KeySignaturesAndTheirCancellation) {
  Use({3 << 4 | 0x08 | 2});  // three sharps
  DrawKeySignatureObject(context);
  const auto sharps = Glyphs("sharp");
  ASSERT_EQ(sharps.size(), 3u);
  const double steps[3] = {9, 6, 10};  // F, C, G of the treble clef
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(sharps[k].x, 100 + 7 * k, 0.01);
    EXPECT_NEAR(sharps[k].y, -(context.staffTop + KeySignatureStepY(static_cast<int>(steps[k]), 6)), 0.01);
  }
  EXPECT_EQ(context.penX, 100 + 21 + 10);

  recording.calls.clear();
  Use({0x02});  // no accidentals: the three sharps are cancelled
  DrawKeySignatureObject(context);
  EXPECT_EQ(Glyphs("natural").size(), 3u);

  recording.calls.clear();
  DrawKeySignatureObject(context);  // none after none: nothing
  EXPECT_TRUE(Glyphs("natural").empty());
}

TEST_F(StaffObjectDrawing, AnEmptyFirstKeyShowsAGreyMarkerOnScreenOnly) {
  Use({0x02});
  DrawKeySignatureObject(context);
  EXPECT_EQ(Glyphs("natural").size(), 1u);
  recording.calls.clear();
  ResetStaffWalkMemory(memory.get());
  context.printing = true;
  DrawKeySignatureObject(context);
  EXPECT_TRUE(Glyphs("natural").empty());
}

TEST_F(StaffObjectDrawing, TimeSignatureNumbersAndSymbols) {
  struct Case {
    std::uint8_t byte0, byte1;
    const char* top;
    double topX;
    const char* bottom;
    double bottomX;
    double advance;
  } const table[] = {
      {6 << 3 | 3, 4, "ts6", 100, "ts8", 100, 28},        // 6/8
      {12 << 3 | 3, 4, "ts1", 100, "ts8", 105, 38},       // 12/8: the 8 moves 5 units right
      {4 << 3 | 3, 5 | 0x20, "44", 100, nullptr, 0, 28},  // common time
  };
  for (const Case& c : table) {
    recording.calls.clear();
    Use({c.byte0, c.byte1});
    DrawTimeSignatureObject(context);
    const auto top = Glyphs(c.top);
    ASSERT_FALSE(top.empty()) << c.top;
    EXPECT_NEAR(top[0].x, c.topX, 0.01) << c.top;
    EXPECT_NEAR(top[0].y, 112, 0.01) << c.top;  // the staff's middle line
    if (c.bottom != nullptr) {
      const auto bottom = Glyphs(c.bottom);
      ASSERT_FALSE(bottom.empty()) << c.bottom;
      EXPECT_NEAR(bottom.back().x, c.bottomX, 0.01) << c.bottom;
      EXPECT_NEAR(bottom.back().y, 124, 0.01) << c.bottom;
    }
    EXPECT_EQ(context.penX, 100 + c.advance) << c.top;
  }
}

TEST_F(StaffObjectDrawing, AScreenOnlyTimeSignatureIsLeftOutOfPrint) {
  Use({4 << 3 | 3, 5 | 0x08});
  context.printing = true;
  DrawTimeSignatureObject(context);
  EXPECT_TRUE(Glyphs("ts4").empty());
  EXPECT_EQ(LastBox().left, -100);
}

TEST_F(StaffObjectDrawing, BarlinesThatEndALineLandOnTheirPlaceBeforeTheStaffEnd) {
  struct Case {
    std::uint8_t barline;
    double x, expected;
    double advance;
  } const table[] = {
      {0x00, 590, 600, 12},  // single: on the staff end
      {0x18, 590, 589, 21},  // end repeat: 11 units before it
      {0x38, 590, 594, 19},  // final: 6 units before it
      {0x00, 570, 570, 12},  // more than 16 units away: stays
  };
  for (const Case& c : table) {
    Use({c.barline, LayoutMarkSystemEnd}, 0, c.x);
    context.hasLayout = true;
    EXPECT_NEAR(DrawBarline(context), c.expected, 1e-9) << int(c.barline);
    EXPECT_EQ(context.lastBarlineX, c.expected);
    EXPECT_EQ(context.penX, c.expected + c.advance);
  }
}

TEST_F(StaffObjectDrawing, BarlinesOfASystemShareTheirColumnOnSequentialLayout) {
  Use({0x00, 0x00}, 0, 200);
  DrawBarline(context);
  context.barlineNumber = 0;  // the next staff of the system
  context.x = 180;
  EXPECT_EQ(DrawBarline(context), 200);
}

TEST_F(StaffObjectDrawing, ABarlineOfAnInstrumentGroupRunsDownToItsNextStaff) {
  for (int slot : {1, 2}) {
    std::u16string(u"Piano").copy(g_ScoreDocument.staffNames[slot], 5);
    g_ScoreDocument.descriptors[slot].lineCount = 5;
  }
  g_StaffRows.count = 2;
  g_StaffRows.rows[0].slot = 1;
  g_StaffRows.rows[1].slot = 2;
  g_StaffRows.rows[1].startY = -160;
  Use({0x00});
  DrawBarline(context);
  EXPECT_EQ(LastBox().top, 100);
  EXPECT_EQ(LastBox().bottom, 160);
  const auto strokes = Paths("fill evenodd");
  ASSERT_EQ(strokes.size(), 1u);
  double bottom = 0;
  for (const RecordedPoint& p : strokes[0]) bottom = std::max(bottom, p.y);
  EXPECT_NEAR(bottom, 160, 1.01);
}

TEST_F(StaffObjectDrawing, ACodaGapErasesTheStaffLinesUpToTheBarline) {
  Use({0x48}, 0, 200);
  context.previousRight = 150;
  DrawBarline(context);
  const auto fills = Paths("fill evenodd 1,1,1,1");  // white paper
  ASSERT_EQ(fills.size(), 1u);
  double left = 1e9, right = -1e9;
  for (const RecordedPoint& p : fills[0]) left = std::min(left, p.x), right = std::max(right, p.x);
  EXPECT_NEAR(left, 150, 0.01);
  EXPECT_NEAR(right, 200, 0.01);
  EXPECT_EQ(context.penX, 216);
  EXPECT_EQ(context.lastBarSubKind, 9);
}

TEST_F(StaffObjectDrawing, RepeatBarlinesDrawTheirDots) {
  Use({0x20});  // start and end repeat
  DrawBarline(context);
  EXPECT_EQ(Glyphs("dot").size() + static_cast<size_t>(CountCalls("fill evenodd")), 4u + 3u);
}

// Objects cut short by the end of the stream record an empty box and draw nothing.
TEST_F(StaffObjectDrawing, ObjectsCutByTheStreamEndDrawNothing) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    void (*draw)(StaffDrawContext&);
  } const table[] = {
      {{1 << 3 | 1}, &DrawClefObject},
      {{4 << 3 | 3}, &DrawTimeSignatureObject},
      {{1 << 3 | 6, 0, 1, 64}, &DrawSymbolObject},
      {{}, &DrawKeySignatureObject},
      {{0x77, 9, 0, 5},
       [](StaffDrawContext& c) {  // a text object whose length runs past the stream
         TextObjectResult result;
         DrawTextObject(c, &result);
       }},
  };
  for (const Case& c : table) {
    Use(c.bytes);
    const int before = g_ScorePageBoxes.count;
    c.draw(context);
    EXPECT_EQ(g_ScorePageBoxes.count, before + 1);
    EXPECT_EQ(LastBox().left, -100);
  }
  EXPECT_TRUE(recording.calls.empty());
}

// Streams of random bytes walked object by object through every drawer: each stops at its
// stream's end (the run under the address sanitizer checks the reads), records its one box, and
// the walk ends.
TEST_F(StaffObjectDrawing, RandomStreamsAreDrawnWithoutReadingPastTheirEnd) {
  std::mt19937 random(46);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bytes(random() % 48);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    Use(bytes);
    // The exact size, so that a read past the end leaves the allocation.
    stream.shrink_to_fit();
    context.stream = stream.data();
    context.hasLayout = round % 2 == 0;
    std::int32_t offset = 0;
    for (int steps = 0; offset >= 0 && offset < context.streamLength && steps < 64; ++steps) {
      context.offset = offset;
      TextObjectResult result;
      const int boxesBefore = g_ScorePageBoxes.count;
      const int kind = stream[offset] & 7;
      switch (kind) {
        case 0:
          DrawBarline(context);
          break;
        case 1:
          DrawClefObject(context);
          break;
        case 2:
          DrawKeySignatureObject(context);
          break;
        case 3:
          DrawTimeSignatureObject(context);
          break;
        case 4: {
          SpanChord chord;
          chord.x = 100 + steps;
          chord.voice = steps % 4;
          chord.ticks = 128;
          AdvanceSpannersAtChord(context, chord);
          break;
        }
        case 6:
          DrawSymbolObject(context);
          break;
        case 7:
          DrawTextObject(context, &result);
          break;
        default:
          break;
      }
      // Every object but chords, rests and layout marks takes exactly one box, drawn or not.
      if (kind != 4 && kind != 5 && !(kind == 0 && stream[offset] >= 0x80)) {
        EXPECT_EQ(g_ScorePageBoxes.count, boxesBefore + 1) << "round " << round << " kind " << kind;
      }
      offset = NextObjectOffset(context, offset, context.streamLength);
    }
    context.penX = 300;
    EndTiesAtSystemBreak(context);
    FlushBeamsAndTuplets(context);
    ResetStaffWalkMemory(memory.get());
    g_ScorePageBoxes.count = 0;
  }
}

}  // namespace
