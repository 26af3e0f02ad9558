// The score page drawing and the staff renderer: layout values of chords and rests (stem lengths,
// seconds, accidental columns, rest ticks), the pass loop and its limit, object boxes that match
// the drawn noteheads, and damaged pages that draw what they can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "platform/files/folders.h"
#include "platform/input/input_events.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"
#include "render/chord_drawing.h"
#include "render/glyph_map.h"
#include "render/glyph_names.h"
#include "render/page_walk.h"
#include "render/render_fixture.h"
#include "render/render_globals.h"
#include "render/rest_drawing.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "render/staff_renderer.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_pages.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"
#include "song/app_settings.h"
#include "song/song_globals.h"
#include "staff_object_fixture.h"

namespace {

TEST(ChordLayout, StemLengthsByValueAndBeaming) {
  struct Case {
    int duration;
    bool beamed;
    double s;
    bool small;
    double length;
  } const kCases[] = {
      {5, false, 6, false, 21},  // quarter: 3.5 s
      {4, true, 6, false, 15},   // beamed eighth: 2.5 s
      {4, false, 6, true, 14},   // small eighth: 3.5 s x 2/3
      {3, false, 4, false, 14},  // reduced staff 16th: round(3.5 x 4)
      {2, false, 6, false, 30},  // 32nd: floor(2.5 s) + 5 per flag (3 flags)
      {0, true, 6, false, 29},   // beamed 128th: floor(1.5 s) + 20
      {7, false, 6, false, 0},   // whole: no stem
      {8, false, 6, false, 0},   // breve: no stem
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(ChordStemLength(c.duration, c.beamed, c.s, c.small), c.length)
        << "duration " << c.duration << (c.beamed ? " beamed" : "");
  }
}

TEST(ChordLayout, SecondsStandOnTheOtherSideOfTheStem) {
  struct Case {
    std::vector<int> positions;
    bool stemDown;
    std::vector<bool> displaced;
  } const kCases[] = {
      {{10, 11}, false, {false, true}},              // C4-D4 stem up: D4 right of the stem
      {{10, 11}, true, {true, false}},               // stem down: C4 left of the stem
      {{10, 11, 12}, false, {false, true, false}},   // a cluster alternates from the lowest
      {{10, 11, 12}, true, {false, true, false}},    // ... and from the highest
      {{10, 14, 15}, true, {false, true, false}},    // only the second moves
      {{10, 12, 14}, false, {false, false, false}},  // thirds: none
  };
  for (const Case& c : kCases) {
    bool displaced[kMaxChordHeads] = {};
    FindDisplacedHeads(c.positions.data(), static_cast<int>(c.positions.size()), c.stemDown, displaced);
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(displaced[i], c.displaced[i]) << "head " << i << " of case at " << c.positions[0];
    }
  }
}

TEST(ChordLayout, AccidentalColumns) {
  struct Case {
    const char* what;
    std::vector<int> positions, accidentals;
    bool stemDown;
    std::vector<int> offsets;
  } const kCases[] = {
      {"three sharps two apart alternate", {10, 12, 14}, {2, 2, 2}, false, {0, 8, 0}},
      {"far apart: one column", {8, 16}, {3, 3}, false, {0, 0}},
      {"the nearest above gives the width", {12, 14}, {2, 5}, false, {13, 0}},
      {"heads without accidentals keep none", {12, 13, 16}, {0, 0, 1}, false, {0, 0, 0}},
      {"stem down: beside a lower head moves a column further", {11, 12}, {0, 2}, true, {0, 8}},
  };
  for (const Case& c : kCases) {
    const int n = static_cast<int>(c.positions.size());
    bool displaced[kMaxChordHeads] = {};
    FindDisplacedHeads(c.positions.data(), n, c.stemDown, displaced);
    int offsets[kMaxChordHeads] = {};
    ComputeAccidentalOffsets(c.positions.data(), c.accidentals.data(), n, c.stemDown, displaced, offsets);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(offsets[i], c.offsets[static_cast<size_t>(i)]) << c.what << ", head " << i;
  }
}

TEST(RestLayout, TicksAndPlaces) {
  EXPECT_EQ(RestTicks(5, 1), 384);  // a dotted quarter
  EXPECT_EQ(RestTicks(7, 0), 1024);
  EXPECT_EQ(RestTicks(0, 3), 15);              // 8 x 1.875
  const std::uint8_t lower[2] = {0x45, 0x40};  // an eighth rest of the lower voice
  EXPECT_DOUBLE_EQ(RestVerticalOffset(lower, 6, false, false, 14, 14), 12);
  const std::uint8_t plain[2] = {0x55, 0x00};
  EXPECT_DOUBLE_EQ(RestVerticalOffset(plain, 6, false, false, 14, 14), 0);
}

// A rest that does not share a chord's time moves clear of the chords the voices on the other
// side hold in its bar: an upper voice's rest up, a lower voice's rest down.
TEST(RestLayout, RestsMoveClearOfTheOtherVoices) {
  const double s = 6;
  OtherVoicesReach middle;  // a lower voice's note on the middle line, and one a third below
  middle.found = true;
  middle.high = 16;
  middle.low = 14;
  OtherVoicesReach highUpper;  // an upper voice's notes high above the staff
  highUpper.found = true;
  highUpper.high = 24;
  highUpper.low = 22;
  OtherVoicesReach lowUpper;  // an upper voice's note just above the bottom line
  lowUpper.found = true;
  lowUpper.high = 16;
  lowUpper.low = 13;
  struct Case {
    const char* what;
    std::uint8_t rest[2];
    OtherVoicesReach others;
    double offset;
  } const kCases[] = {
      {"a voice alone keeps the middle line", {0x55, 0x00}, {}, 0},
      {"a quarter rest of voice 0 rises over a note on the middle line", {0x55, 0x00}, middle, -4 * s},
      {"a whole rest of voice 2 rises likewise (codes 4, 6 and 7 keep the step)",
       {0x75, 0x80},
       middle,
       -3 * s},
      {"beside low notes it stays where it stands alone", {0x65, 0x00}, OtherVoicesReach{true, 9, 7}, 0},
      {"a lower voice alone keeps its 2 s", {0x55, 0x40}, {}, 2 * s},
      {"a lower voice's rest sinks below a low upper note", {0x55, 0x40}, lowUpper, 4 * s},
      {"and keeps its 2 s beside high ones", {0x75, 0x40}, highUpper, 2 * s},
  };
  for (const Case& c : kCases)
    EXPECT_DOUBLE_EQ(RestVerticalOffset(c.rest, s, false, false, 14, 14, c.others), c.offset) << c.what;
}

// The reach of the other voices is read from the rest's own bar only, and only from the voices on
// the other side.
TEST(RestLayout, TheOtherVoicesOfTheRestsBar) {
  // chord: head count << 3 | 4, three bytes, the voice in bits 3-4 of byte 4, then the heads
  const std::vector<std::uint8_t> stream = {
      0x00,                              // bar line
      0x0C, 0,    0, 0, 1 << 3, 20,      // voice 1, high in the bar before
      0x00,                              // bar line
      0x14, 0,    0, 0, 1 << 3, 12, 16,  // voice 1: bottom line and middle line
      0x55, 0x00,                        // the rest (voice 0), at offset 15
      0x0C, 0,    0, 0, 2 << 3, 26,      // voice 2 is on the rest's own side
      0x0C, 0,    0, 0, 3 << 3, 18,      // voice 3
      0x00,                              // bar line
      0x0C, 0,    0, 0, 1 << 3, 25,      // the next bar
      0x80,                              // system end
  };
  PageWalk walk;
  walk.bytes = stream.data();
  walk.streamLength = static_cast<std::int32_t>(stream.size());
  walk.rowStart = 0;
  walk.offset = 15;
  ASSERT_EQ(stream[static_cast<size_t>(walk.offset)], 0x55);
  const OtherVoicesReach upper = OtherVoicesInBar(walk, false);
  EXPECT_TRUE(upper.found);
  EXPECT_EQ(upper.high, 18);
  EXPECT_EQ(upper.low, 12);
  // For a lower voice's rest only voice 2's note counts.
  const OtherVoicesReach lower = OtherVoicesInBar(walk, true);
  EXPECT_TRUE(lower.found);
  EXPECT_EQ(lower.high, 26);
  EXPECT_EQ(lower.low, 26);
  // A bar whose other side holds no chord leaves the rest alone.
  walk.offset = 0;
  walk.streamLength = 1;
  EXPECT_FALSE(OtherVoicesInBar(walk, false).found);
}

class RestDrawing : public StaffObjects {
 protected:
  // A walk over `stream` on row 0, a staff of line space 6 whose top line is at 100.
  PageWalk RestWalk(const std::vector<std::uint8_t>& stream) {
    PageWalk walk;
    walk.bytes = stream.data();
    walk.streamLength = static_cast<std::int32_t>(stream.size());
    walk.staff.s = 6;
    walk.staff.top = 100;
    walk.staff.height = 24;
    walk.staff.row = 0;
    walk.draw.memory = memory.get();
    return walk;
  }
};

// Whole rests of two voices in one bar: the lower voice's hangs 2 spaces below the upper voice's
// instead of lying on it, and an upper voice's whole rest beside the lower voice's chord on the
// middle line rises clear of it.
TEST_F(RestDrawing, WholeRestsOfTwoVoicesStandApart) {
  const std::vector<std::uint8_t> stream = {
      0x75, 0x00,                    // whole rest, voice 0
      0x75, 0x40,                    // whole rest, voice 1
      0x00,                          // bar line
      0x75, 0x00,                    // whole rest, voice 0, beside ...
      0x0C, 0,    0, 0, 1 << 3, 16,  // ... voice 1's note on the middle line
      0x80,
  };
  PageWalk walk = RestWalk(stream);
  std::vector<double> ys;
  for (const std::int32_t offset : {0, 2, 5}) {
    walk.offset = offset;
    walk.objectX = 100 + 40 * offset;
    recording.calls.clear();
    DrawRestObject(&walk, stream.data() + offset);
    const std::vector<RecordedPoint> rests = Glyphs("sbrest");
    ASSERT_EQ(rests.size(), 1u) << offset;
    ys.push_back(rests[0].y);
  }
  EXPECT_NEAR(ys[1] - ys[0], 12, 0.5);  // 2 s lower (window y grows downwards)
  EXPECT_LT(ys[2], ys[0] - 12);         // at least 2 s higher
}

// A multi-bar rest's H-bar hangs left of its x (w = the room since the previous object); on a row
// whose page-layout entry has its style word set it is twice as wide, its right end w past x, and
// the pen moves on by w instead of w / 2.
TEST_F(RestDrawing, AMultiBarRestIsTwiceAsWideOnARowWithItsStyleWord) {
  const std::vector<std::uint8_t> stream = {0x3D, 0x00, 0x80};  // a rest of 3 bars
  auto layout = std::make_unique<PageLayout>();
  layout->staffEntryCount = 1;
  PageWalk walk = RestWalk(stream);
  walk.layout = layout.get();
  const struct {
    int16_t styleWord;
    double left, right, pen;
  } cases[] = {{0, 160, 200, 200 + 20 + 24}, {1, 160, 240, 200 + 40 + 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.styleWord);
    layout->staffEntries[0].words[4] = c.styleWord;
    walk.objectX = 200;
    walk.previousObjectX = 160;  // w = 40
    recording.calls.clear();
    DrawRestObject(&walk, stream.data());
    const std::vector<RecordedPoint> count = Texts("3");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_NEAR(count[0].x, (c.left + c.right) / 2 - 5, 0.5);  // the count centred over the bar
    EXPECT_NEAR(walk.penX, c.pen, 1e-9);
  }
}

TEST(PagePasses, TenPassesEndALayoutThatNeverSettles) {
  int calls = 0;
  const int passes = RunLayoutPasses(
      [&](bool, bool, std::uint8_t* changed) {
        ++calls;
        *changed = 1;
        return true;
      },
      false, true, true);
  EXPECT_EQ(passes, kMaxLayoutPasses);
  EXPECT_EQ(calls, kMaxLayoutPasses);
}

TEST(PagePasses, SettledLayoutGetsOneFinalPassAndPrintOnlyOne) {
  std::vector<std::pair<bool, bool>> flags;
  const LayoutPass pass = [&](bool settle, bool finalPass, std::uint8_t*) {
    flags.emplace_back(settle, finalPass);
    return true;
  };
  g_ScoreDraw.relayoutRequested = 0;
  EXPECT_EQ(RunLayoutPasses(pass, false, true, true), 2);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0], std::make_pair(true, false));  // furniture only
  EXPECT_EQ(flags[1], std::make_pair(false, true));  // the music over it
  flags.clear();
  g_ScoreDraw.relayoutRequested = 1;
  EXPECT_EQ(RunLayoutPasses(pass, true, false, true), 1);
  EXPECT_EQ(g_ScoreDraw.relayoutRequested, 0);
  EXPECT_EQ(RunLayoutPasses([](bool, bool, std::uint8_t*) { return false; }, false, false, true), -1);
}

class PageDrawing : public ScoreDrawing {
 protected:
  void Measure() {
    g_ScoreDraw.measuring = 1;
    static constexpr int kRect[4] = {0, 0, 100, 100};
    DrawScorePage(0, 0, nullptr, kRect, 0, nullptr);
  }
  void Paint() {
    static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
    DrawScorePage(1, 1, nullptr, kRect, 0, nullptr);
  }
};

// The centre of every notehead, as the renderer records it for the caret, hits its chord's box.
TEST_F(PageDrawing, NoteheadCentresHitTheirChords) {
  score_test::ScoreFixture()
      .Staff(u"Piano", "clef:treble q:10,11 e:12/2,14/2,16/2 h:8,20 w:16 q:9,10,11:d r:q | q:.22 s:4 | /")
      .Staff(u"Bass", "clef:bass h:12:d r:h | w:12,16 | /")
      .Apply();
  Measure();
  ASSERT_GT(g_ScorePageBoxes.count, 8);
  int chords = 0;
  for (int object = 0; object < g_ScorePageBoxes.count; ++object) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[object];
    const std::uint8_t* bytes = g_ScoreDocument.staves[box.staffSlot].bytes + box.offset;
    if ((bytes[0] & 7) != 4) continue;
    ++chords;
    g_ScoreCaretState.caret = object;
    Measure();
    ASSERT_EQ(g_ScoreCaret.count, bytes[0] >> 3);
    for (int head = 0; head < g_ScoreCaret.count; ++head) {
      const double x = g_ScoreCaret.headX[head] + 4;
      const double y = -g_ScoreCaret.positionY[bytes[5 + head] & 0x1F];
      const int hit = HitTestObjectBoxes(x, y);
      ASSERT_GE(hit, 0) << "object " << object << " head " << head;
      EXPECT_EQ(g_ScorePageBoxes.boxes[hit].offset, box.offset) << "object " << object << " head " << head;
      EXPECT_EQ(g_ScorePageBoxes.boxes[hit].staffSlot, box.staffSlot);
    }
  }
  EXPECT_EQ(chords, 9);
}

TEST_F(PageDrawing, EveryObjectTakesItsNumberAndRowsAreRecorded) {
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble key:+2 time:3/4 q:16 text:dolce q:18 r:q | / R:4 | /")
      .Staff(u"Oboe", "clef:treble key:+2 time:3/4 h:.14 | / w:12 | /")
      .Apply();
  Measure();
  EXPECT_EQ(g_ScorePageBoxes.count, 17);  // 10 + 7 objects, none dropped
  ASSERT_EQ(g_ScoreStaffRows.count, 4);   // two systems of two staves
  EXPECT_EQ(g_ScoreStaffRows.rows[0].slot, 1);
  EXPECT_EQ(g_ScoreStaffRows.rows[1].slot, 2);
  EXPECT_EQ(g_ScoreStaffRows.rows[2].system, 1);
  EXPECT_LT(g_ScoreStaffRows.rows[1].middleY, g_ScoreStaffRows.rows[0].middleY);
  EXPECT_EQ(g_ScoreDraw.measuring, 0);    // always cleared
  EXPECT_EQ(recording.calls.size(), 0u);  // a measuring pass draws nothing
}

TEST_F(PageDrawing, PaintDrawsHeadsStemsAndFlags) {
  score_test::ScoreFixture().Staff(u"Solo", "q:12 e:14 t:16:d /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  Paint();
  EXPECT_EQ(g_ScorePageDrawStats.passes, 2);
  // Three heads and two flags, drawn once: by the final pass, over the settled pass's staff.
  EXPECT_EQ(CountCalls("glyph "), 5);
  // Three stems: two up from their heads, the 32nd's down.
  int stems = 0, up = 0;
  for (const auto& call : recording.calls) {
    int x0, y0, x1, y1;
    const size_t m = call.find(" M ");
    if (call.rfind("stroke", 0) != 0 || m == std::string::npos) continue;
    if (std::sscanf(call.c_str() + m, " M %d,%d L %d,%d", &x0, &y0, &x1, &y1) != 4) continue;
    if (x0 != x1 || y0 == y1 || std::abs(y1 - y0) > 60) continue;
    ++stems;
    up += y1 < y0;
  }
  EXPECT_EQ(stems, 3);
  EXPECT_EQ(up, 2);
}

// Beamed eighths keep stems of full length: each chord draws its stem from the head, the beam
// carries it on to the beam line, and head to beam spans at least the 2.5 spaces of a beamed stem.
TEST_F(PageDrawing, BeamedStemsReachTheBeamFromTheirHeads) {
  score_test::ScoreFixture().Staff(u"Solo", "clef:treble e:12:n e:14:b e:13:n e:12:b /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  Paint();
  std::map<double, std::pair<double, double>> stems;  // x: lowest and highest device y
  std::set<double> lines;                             // the staff lines' y
  for (const auto& call : recording.calls) {
    double x0, y0, x1, y1;
    const size_t m = call.find(" M ");
    if (call.rfind("stroke", 0) != 0 || m == std::string::npos) continue;
    if (std::sscanf(call.c_str() + m, " M %lf,%lf L %lf,%lf", &x0, &y0, &x1, &y1) != 4) continue;
    if (y0 == y1 && x1 - x0 > 100) lines.insert(y0);
    if (x0 != x1 || y0 == y1 || std::abs(y1 - y0) > 200) continue;  // not the page's frame
    auto [it, added] = stems.try_emplace(x0, std::min(y0, y1), std::max(y0, y1));
    if (!added)
      it->second = {std::min(it->second.first, std::min(y0, y1)),
                    std::max(it->second.second, std::max(y0, y1))};
  }
  ASSERT_GE(lines.size(), 5u);
  double space = 1e9;  // the smallest gap between neighbouring lines
  for (auto it = std::next(lines.begin()); it != lines.end(); ++it)
    space = std::min(space, *it - *std::prev(it));
  ASSERT_EQ(stems.size(), 4u);
  for (const auto& [x, span] : stems)
    EXPECT_GE(span.second - span.first, 2.5 * space - 1) << "stem at x " << x;
  EXPECT_GE(CountCalls("fill "), 2);  // the two beams
}

// A mark on the stem side of a beamed chord stands beyond the beam: the low note's beam line lies
// far beyond its own stem end (its neighbour is high), and a fermata stacked from that stem end
// would sit under the beam. A fermata on the head side (voice 2 puts it below) stays by the head.
TEST_F(PageDrawing, AMarkOnTheStemSideOfABeamedChordStandsBeyondTheBeam) {
  score_test::ScoreFixture().Staff(u"Solo", "clef:treble e:6:na1 e:22:b e:6:nv1a1 e:22:bv1 /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  Paint();
  const auto glyphYs = [&](const char* name) {
    const GlyphArt* art = GlyphArtForRow(GlyphRowOf(FindGlyph(name)));
    std::vector<double> ys;
    if (art == nullptr) return ys;
    const std::string prefix = "glyph " + std::to_string(art->components[0].glyphIndex) + " ";
    for (const auto& call : recording.calls) {
      if (call.rfind(prefix, 0) != 0) continue;
      const std::string rest = call.substr(prefix.size());
      ys.push_back(std::stod(rest.substr(rest.find(',') + 1)));
    }
    return ys;
  };
  // The beams' highest and lowest device y.
  double beamTop = 1e9, beamBottom = -1e9;
  int beams = 0;
  for (const auto& call : recording.calls) {
    if (call.rfind("fill ", 0) != 0) continue;
    const size_t m = call.find(" M ");
    double x0, y0, x1, y1;
    if (m == std::string::npos ||
        std::sscanf(call.c_str() + m, " M %lf,%lf L %lf,%lf", &x0, &y0, &x1, &y1) != 4)
      continue;
    if (std::abs(x1 - x0) > 200) continue;  // not the page
    ++beams;
    beamTop = std::min({beamTop, y0, y1});
    beamBottom = std::max({beamBottom, y0, y1});
  }
  ASSERT_GE(beams, 2);
  const std::vector<double> above = glyphYs("fermatau"), below = glyphYs("fermatad");
  ASSERT_EQ(above.size(), 1u);
  EXPECT_LT(above[0], beamTop) << "the stem side's fermata stands above the beam";
  ASSERT_EQ(below.size(), 1u);
  EXPECT_GT(below[0], beamBottom) << "the head side's fermata stays under its head";
}

TEST_F(PageDrawing, DamagedStreamsDrawWhatTheyCan) {
  score_test::ScoreFixture().Staff(u"Solo", "clef:treble q:12 q:14 | /").Apply();
  // A chord whose head count runs past the end of its stream, then nothing more.
  StaffStream& s = g_ScoreDocument.staves[1];
  const int32_t at = 2;
  s.bytes[at] = static_cast<std::uint8_t>(0x04 | (31 << 3));
  Measure();
  EXPECT_GE(g_ScorePageBoxes.count, 1);
  // Page starts past the stream's end and a page number beyond the count draw nothing.
  g_ScorePageStarts[0].offsets[1] = 100000;
  Measure();
  g_ScoreCurrentPage = 7;
  Paint();
  EXPECT_FALSE(g_ScorePageDrawStats.pageDrawn);
}

// A rubber band dragged over empty paper is drawn over the painted page, pen width 2 in the
// exclusive-or of colour-table entries 1 and 9, between the press and the pointer; the paint after
// the band ends has no band.
TEST_F(PageDrawing, ARubberBandIsDrawnOverThePageWhileItIsDragged) {
  // With its page data the page is open for editing, as a created score's page is; the data file
  // lives in the program's folder tree, made as at start-up.
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 q:18 | /").PageData().Apply();
  ASSERT_FALSE(g_ScoreEditLocked);
  Measure();
  ASSERT_GT(g_ScorePageBoxes.count, 0);
  const auto bandStrokes = [&] {
    std::vector<std::string> strokes;
    for (const std::string& call : recording.calls) {
      if (call.rfind("stroke w2 ", 0) == 0) strokes.push_back(call);
    }
    return strokes;
  };
  // Press on empty paper below the staff and drag: "Output Drag Mode" 1 makes a plain drag a band.
  g_TLPreferences.outputDragMode = 1;
  g_ScoreHover.item = -1;
  Mouse_NoteButtonDown(g_OutputWindow, 40, -300, 0);
  WimpMouseClickBlock press;
  press.x = 40;
  press.y = -300;
  press.buttons = kClickSelectDrag;
  press.icon = -1;
  press.window = g_OutputWindow;
  HandleScoreMouseDown(press);
  ASSERT_TRUE(g_ScoreMouse.marqueeActive);
  Mouse_SetPointerWindow(g_OutputWindow);
  Mouse_StorePosition(200, 160);  // 100 units lower, 120 units further right
  MarqueeDragUpdate();
  const std::int32_t* r = g_ScoreMouse.marqueeRect;
  ASSERT_NE(r[0], r[2]);
  ASSERT_NE(r[1], r[3]);

  recording.calls.clear();
  Paint();
  const std::vector<std::string> strokes = bandStrokes();
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(recording.calls.back(), strokes[0]);  // over everything else
  recording.calls.clear();
  SetXorColour(1, 9);
  Gdi_DrawRect(ScoreToDeviceX(std::min(r[0], r[2])), ScoreToDeviceY(-std::min(r[1], r[3])),
               ScoreToDeviceX(std::max(r[0], r[2])) - ScoreToDeviceX(std::min(r[0], r[2])),
               ScoreToDeviceY(-std::max(r[1], r[3])) - ScoreToDeviceY(-std::min(r[1], r[3])), 2, nullptr);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(strokes[0], recording.calls[0]);

  Mutex_Lock(&g_EngineMutex, kWaitForever);  // as the drag machinery holds it
  MarqueeDragEnd();
  Mutex_Unlock(&g_EngineMutex);
  EXPECT_FALSE(g_ScoreMouse.marqueeActive);
  recording.calls.clear();
  Paint();
  EXPECT_TRUE(bandStrokes().empty());
}

TEST_F(PageDrawing, AScreenPaintDuringAPrintDrawsNothing) {
  score_test::ScoreFixture().Staff(u"Solo", "clef:treble q:12 | /").Apply();
  SetScorePrinting(true);
  Paint();
  EXPECT_EQ(recording.calls.size(), 0u);
  SetScorePrinting(false);
}

}  // namespace

namespace {

TEST_F(PageDrawing, BarRestsDrawTheirCountOrAWholeRest) {
  score_test::ScoreFixture().Staff(u"Solo", "R:12 | R:1 | /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  Paint();
  int countTexts = 0;
  for (const auto& call : recording.calls) countTexts += call.rfind("text \"12\"", 0) == 0;
  EXPECT_EQ(countTexts, 1);
  EXPECT_EQ(CountCalls("glyph "), 1);  // the one-bar rest's whole rest
  // The printed page shows the count too.
  recording.calls.clear();
  SetScorePrinting(true);
  static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
  DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
  SetScorePrinting(false);
  countTexts = 0;
  for (const auto& call : recording.calls) countTexts += call.rfind("text \"12\"", 0) == 0;
  EXPECT_EQ(countTexts, 1);
}

TEST_F(PageDrawing, HiddenRestIsGreyOnScreenAndAbsentInPrint) {
  score_test::ScoreFixture().Staff(u"Solo", "raw:55,20 | /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  Paint();
  ASSERT_EQ(CountCalls("glyph "), 1);
  recording.calls.clear();
  SetScorePrinting(true);
  static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
  DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
  SetScorePrinting(false);
  EXPECT_EQ(CountCalls("glyph "), 0);
  EXPECT_EQ(g_ScorePageDrawStats.passes, 1);
}

}  // namespace

namespace {

TEST_F(PageDrawing, PerformanceModeSaysPageNOfMAndMapsTheSystems) {
  score_test::ScoreFixture().Staff(u"Solo", "q:12 | / q:14 | / // q:16 | /").Apply();
  g_ScoreCurrentPage = 2;
  g_ScoreViewFacts.performanceMode = true;
  Paint();
  g_ScoreViewFacts.performanceMode = false;
  std::string footer;
  for (const auto& call : recording.calls) {
    if (call.rfind("text \"", 0) == 0 && call.find(" 30 b") != std::string::npos) footer = call;
  }
  ASSERT_FALSE(footer.empty());
  const std::string text = footer.substr(6, footer.find('"', 6) - 6);
  // "page 2 of 2": the current page and, last, the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '2'), 2) << text;
  EXPECT_EQ(text.back(), '2') << text;
}

// Performance mode draws the rows of its current screen only, while every row keeps its boxes.
// Each system holds one note of its own value, so the glyphs drawn name the rows drawn.
TEST_F(PageDrawing, PerformanceModeDrawsTheRowsOfItsScreenOnly) {
  score_test::ScoreFixture().Staff(u"Solo", "w:12 | / h:12 | / q:12 | /").Apply();
  Measure();
  ASSERT_EQ(g_ScoreStaffRows.count, 3);
  const int boxes = g_ScorePageBoxes.count;
  const auto glyphs = [&] {
    std::set<std::string> drawn;
    for (const auto& call : recording.calls)
      if (call.rfind("glyph ", 0) == 0) drawn.insert(call.substr(0, call.find(' ', 6)));
    return drawn;
  };
  Paint();
  const std::set<std::string> all = glyphs();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(CountCalls("text \"Sol"), 3);  // every row's staff name
  // A window too low for more than one system: a screen for each.
  g_ScoreViewFacts.windowContentWidth = 800;
  g_ScoreViewFacts.windowContentHeight = 1;
  EnterPerformanceMode();
  ASSERT_EQ(g_PerfScreenCount, 3);
  std::set<std::string> seen;
  for (int screen = 0; screen < 3; ++screen) {
    SCOPED_TRACE(screen);
    if (screen > 0) {
      ASSERT_TRUE(ShowPerformanceScreen(2));
    }
    recording.calls.clear();
    Paint();
    const std::set<std::string> drawn = glyphs();
    ASSERT_EQ(drawn.size(), 1u);
    seen.insert(*drawn.begin());
    EXPECT_EQ(CountCalls("text \"Sol"), 1);  // the one row's staff name ("Solo" or "Sol.")
    // The page map: a line per row, the screen's in black, the others grey.
    std::vector<bool> mapLines;
    for (const auto& call : recording.calls) {
      int y0 = 0, x1 = 0, y1 = 0;
      const size_t at = call.find(" M 6,");
      if (call.rfind("stroke", 0) != 0 || at == std::string::npos) continue;
      if (std::sscanf(call.c_str() + at, " M 6,%d L %d,%d", &y0, &x1, &y1) == 3 && x1 > 6 && y0 == y1)
        mapLines.push_back(call.find(" 0,0,0,1 ") != std::string::npos);
    }
    std::vector<bool> expected(3, false);
    expected[static_cast<size_t>(screen)] = true;
    EXPECT_EQ(mapLines, expected);
    EXPECT_EQ(g_ScorePageBoxes.count, boxes);
    EXPECT_EQ(g_ScoreStaffRows.count, 3);
  }
  EXPECT_EQ(seen, all);
  LeavePerformanceMode();
}

}  // namespace

namespace {

// The colour of each glyph drawn, in drawing order.
std::vector<std::string> GlyphColours(const host::draw::RecordingContext& recording) {
  std::vector<std::string> colours;
  for (const auto& call : recording.calls) {
    if (call.rfind("glyph ", 0) == 0) colours.push_back(call.substr(call.rfind(' ') + 1));
  }
  return colours;
}

constexpr const char* kBlack = "0,0,0,1";

TEST_F(PageDrawing, SelectedChordsAndHeadsTakeTheSelectionColour) {
  score_test::ScoreFixture().Staff(u"Solo", "q:12 q:14,16 | /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  std::fill(std::begin(g_HeadFlags), std::end(g_HeadFlags), 1);
  g_ScoreCaretState.caret = 1;
  Paint();
  std::vector<std::string> colours = GlyphColours(recording);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], kBlack);
  EXPECT_NE(colours[1], kBlack);
  EXPECT_EQ(colours[1], colours[2]);  // the whole chord
  // Only the lower head selected: that head alone.
  std::fill(std::begin(g_HeadFlags), std::end(g_HeadFlags), 0);
  g_HeadFlags[0] = 1;
  recording.calls.clear();
  Paint();
  colours = GlyphColours(recording);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_NE(colours[1], kBlack);
  EXPECT_EQ(colours[2], kBlack);
}

TEST_F(PageDrawing, ShadedMusicIsGreyOnScreenAndBlackInPrint) {
  score_test::ScoreFixture().Staff(u"Solo", "q:12 r:q | /").Apply();
  g_ScoreDraw.relayoutRequested = 0;
  g_ScoreViewFacts.shadedMusic = true;
  Paint();
  for (const std::string& colour : GlyphColours(recording)) EXPECT_NE(colour, kBlack);
  recording.calls.clear();
  SetScorePrinting(true);
  static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
  DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
  SetScorePrinting(false);
  EXPECT_TRUE(g_ScoreViewFacts.shadedMusic);  // put back after the print
  g_ScoreViewFacts.shadedMusic = false;
  const std::vector<std::string> printed = GlyphColours(recording);
  ASSERT_EQ(printed.size(), 2u);
  for (const std::string& colour : printed) EXPECT_EQ(colour, kBlack);
}

TEST_F(PageDrawing, TabStavesPrintFretsWithoutRhythmWhenAsked) {
  score_test::ScoreFixture().TabStaff(u"Guitar", "raw:14,10,00,00,00,23,45 e:3 | /").Apply();
  g_TabRhythmHidden = 1;
  SetScorePrinting(true);
  static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
  DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
  SetScorePrinting(false);
  int frets = 0;  // texts of digits only (the staff's name is a text too)
  for (const auto& call : recording.calls) {
    if (call.rfind("text \"", 0) != 0) continue;
    const std::string text = call.substr(6, call.find('"', 6) - 6);
    frets += !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  }
  EXPECT_EQ(frets, 3);                 // "3" on string 1, "5" on string 2, "3" on the bottom line
  EXPECT_EQ(CountCalls("glyph "), 0);  // no flag
  g_TabRhythmHidden = 0;
}

}  // namespace

namespace {

// Objects beyond the table's 4096 boxes share its end; the walk still reaches the page's end.
TEST_F(PageDrawing, APageOfMoreThan4096ObjectsKeepsWorking) {
  std::string objects;
  for (int i = 0; i < 5000; ++i) objects += "q:12 ";
  score_test::ScoreFixture().Staff(u"Solo", objects + "| / q:14 | /").Apply();
  Measure();
  EXPECT_EQ(g_ScorePageBoxes.count, kMaxObjectBoxes);
  EXPECT_EQ(g_ScoreStaffRows.count, 2);
  EXPECT_TRUE(g_ScorePageDrawStats.pageDrawn);
}

}  // namespace

namespace {

// Streams with random bytes inside (the stream ends and page starts kept or thrown anywhere) are
// measured, painted and printed: whatever they hold, the walk ends and reads nothing outside.
TEST_F(PageDrawing, RandomlyDamagedStreamsDrawWhatTheyCan) {
  std::uint32_t seed = 12345;
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int round = 0; round < 200; ++round) {
    score_test::ScoreFixture()
        .Staff(u"A", "clef:treble key:+2 time:3/4 q:10,11/2 e:12 r:e | R:3 | / h:.22 t:4 | // w:16 |]")
        .Staff(u"B", "clef:bass q:12:d r:h | w:12,16 | / s:3 x:4 y:5 | // r:w |]")
        .Apply();
    for (int k = 1; k <= 2; ++k) {
      StaffStream& s = g_ScoreDocument.staves[k];
      for (int n = 0; n < 4; ++n) s.bytes[next() % (s.length - 1)] = static_cast<std::uint8_t>(next());
    }
    if (round % 3 == 0) g_ScorePageStarts[1].offsets[1] = static_cast<std::int32_t>(next()) - 100;
    g_ScoreCurrentPage = 1 + round % 2;
    Measure();
    Paint();
    SetScorePrinting(true);
    static constexpr int kRect[4] = {-2000, -2000, 2000, 2000};
    DrawScorePage(1, 1, &recording, kRect, 1, nullptr);
    SetScorePrinting(false);
    recording.calls.clear();
    ASSERT_LE(g_ScorePageBoxes.count, kMaxObjectBoxes);
  }
}

}  // namespace
