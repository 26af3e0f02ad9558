// The controls drawn on the waveform window's panes: the level slider's recorded rectangles and
// its thumb, the step under the pointer (clamped, and followed during a drag), the label rows
// under the pointer with their colour box and name parts, the ">" marker and the opacity rule.
#include "waveview/wave_controls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "song/instrument_slot.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

bool operator==(const IntRect& a, const IntRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class WaveControls : public WaveviewTest {
 protected:
  void SetUp() override {
    WaveviewTest::SetUp();
    Gdi_SetCurrentContext(&recording);
  }
  void TearDown() override {
    Gdi_SetCurrentContext(nullptr);
    WaveviewTest::TearDown();
  }
  // The slider at x 500, y 100, 256 long: panel rows 100..344, travel from 134 (step 0) to 310.
  void DrawSlider(int32_t step) {
    Wave_DrawSliderPanel(0, 1, 500, 100, 256, nullptr);
    Wave_DrawSlider(0, 1, 500, 100, 256, step, nullptr);
  }
  bool Drawn(const std::string& call) const {
    return std::find(recording.calls.begin(), recording.calls.end(), call) != recording.calls.end();
  }
  // Hit-tests (x, y) with no horizontal offset.
  static bool Hit(int32_t x, int32_t y, bool drag = false) {
    bool wasHovered = false, changed = false;
    return Wave_HitControls(x, y, 0, drag, &wasHovered, &changed);
  }
};

TEST_F(WaveControls, TheSliderRecordsItsPanelAndTravelAndPlacesItsThumb) {
  struct Case {
    int32_t step;
    int32_t thumbY;  // A + (W - A) x step / steps - 2
  };
  const Case cases[] = {{0, 132}, {50, 220}, {100, 308}, {150, 308}, {-5, 132}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    recording.calls.clear();
    DrawSlider(c.step);
    EXPECT_TRUE(g_SliderPanelRect == (IntRect{100, 476, 344, 500}));
    EXPECT_TRUE(g_SliderTravelRect == (IntRect{134, 482, 310, 494}));
    const std::string y = std::to_string(c.thumbY), bottom = std::to_string(c.thumbY + 4);
    EXPECT_TRUE(Drawn("stroke w1 cap0 join0 1,1,1,0.5 M 482," + y + " L 494," + y + " L 494," + bottom +
                      " L 482," + bottom + " Z"))
        << ::testing::PrintToString(recording.calls);
  }
}

TEST_F(WaveControls, ThePointerOnTheSliderGivesTheStepUnderIt) {
  struct Case {
    const char* what;
    int32_t x;
    int32_t y;
    bool drag;
    bool hit;
    int32_t step;
  };
  const Case cases[] = {
      {"the middle of the travel", 490, 222, false, true, 50},
      {"above the track: step 0", 490, 101, false, true, 0},
      {"below the track: the last step", 480, 343, false, true, 100},
      {"left of the panel", 470, 222, false, false, -1},
      {"below the panel", 490, 350, false, false, -1},
      {"a drag follows the pointer off the panel", 100, 1000, true, true, 100},
      {"a drag above everything", 100, -50, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawSlider(0);
    EXPECT_EQ(Hit(c.x, c.y, c.drag), c.hit);
    EXPECT_EQ(g_SliderHover.step, c.step);
    EXPECT_EQ(g_SliderHover.highlighted, c.hit ? 0 : -1);
    EXPECT_EQ(g_SliderHover.hovered, c.hit ? 0 : -1);
  }
  // The offset of the view shifts the pointer's x back into the view.
  ASSERT_TRUE(Hit(490, 222));
  bool wasHovered = false, changed = false;
  EXPECT_TRUE(Wave_HitControls(1490, 222, 1000, false, &wasHovered, &changed));
  EXPECT_FALSE(changed);  // the same step as before
}

TEST_F(WaveControls, ThePointerOnTheLabelPanelFindsTheRowAndItsPart) {
  struct Case {
    const char* what;
    int32_t x;
    int32_t y;
    int32_t id;
    bool colourBox;
    bool name;
  };
  // The panel stands on (600, 500): rows from y 180 (14 each) between x 506 and 588.
  const Case cases[] = {
      {"the first row's colour box", 510, 181, 0, true, false},
      {"the fourth row's name", 530, 181 + 14 * 3, 14, false, true},
      {"the last row", 560, 180 + 14 * 21, 1, false, true},
      {"the bottom edge is past the 22nd row", 560, 488, -1, false, false},
      {"right of the panel", 590, 200, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wave_DrawInstrumentLabels(0, 600, 500, nullptr);
    EXPECT_TRUE(g_InstrumentLabelRect == (IntRect{180, 506, 488, 588}));
    EXPECT_EQ(Hit(c.x, c.y), c.id != -1);
    EXPECT_EQ(g_InstrumentLabelHover.id, c.id);
    EXPECT_EQ(g_InstrumentLabelHover.overColourBox, c.colourBox);
    EXPECT_EQ(g_InstrumentLabelHover.overName, c.name);
  }
}

TEST_F(WaveControls, TheMarkerFollowsTheHoveredRow) {
  g_InstrumentLabelHover = InstrumentLabelHover{14, false, true};
  Wave_DrawInstrumentLabels(0, 600, 500, nullptr);
  // Row 3's baseline: 500 - 14 x 22 - 2 + 14 x 3; dark grey, as the row is not emphasised.
  int markers = 0;
  for (const std::string& call : recording.calls) {
    if (call.rfind("text \">\"", 0) != 0) continue;
    ++markers;
    EXPECT_EQ(call.substr(0, 21), "text \">\" 506,232 Nimb") << call;
    EXPECT_NE(call.find("0.25,0.25,0.25,1"), std::string::npos) << call;
  }
  EXPECT_EQ(markers, 1);
}

TEST_F(WaveControls, LabelTextsFallBackToTheIdAndUnset) {
  TCHAR text[64];
  Wave_InstrumentLabelText(0, text, 64);
  EXPECT_EQ(std::u16string(text), u"Unset");
  Wave_InstrumentLabelText(29, text, 64);
  EXPECT_EQ(std::u16string(text), u"Inst 29");
  TCHAR name[] = u"Marimba";
  g_TLInstruments[29].name = name;
  Wave_InstrumentLabelText(29, text, 64);
  g_TLInstruments[29].name = nullptr;  // not the store's to free
  EXPECT_EQ(std::u16string(text), u"Marimba");
  Wave_InstrumentLabelText(29, text, 4);  // cut to the room given
  EXPECT_EQ(std::u16string(text), u"Ins");
}

// A highlighted slider labels itself with its text and the threshold in percent of the level
// scale; one that is not highlighted has no label.
TEST_F(WaveControls, AHighlightedSliderShowsItsLabelWithTheThreshold) {
  const struct {
    int32_t highlighted;
    float threshold;
    const char* label;  // null: none drawn
  } cases[] = {
      {0, 100.0f, "Note level filter: 50%"}, {0, 0.0f, "Note level filter: 0%"}, {-1, 100.0f, nullptr}};
  for (const auto& c : cases) {
    recording.calls.clear();
    g_SliderHover = SliderHover{c.highlighted, c.highlighted, 10};
    g_TLNoteLevelThreshold = c.threshold;
    DrawSlider(10);
    std::vector<std::string> texts;
    for (const std::string& call : recording.calls)
      if (call.rfind("text \"", 0) == 0) texts.push_back(call.substr(6, call.find('"', 6) - 6));
    EXPECT_EQ(texts, c.label != nullptr ? std::vector<std::string>{c.label} : std::vector<std::string>{});
  }
}

TEST_F(WaveControls, PanelsAreOpaqueWithoutTransparencies) {
  for (bool transparencies : {true, false}) {
    SCOPED_TRACE(transparencies);
    recording.calls.clear();
    g_Gdi.drawTransparencies = transparencies;
    Wave_DrawSliderPanel(0, 1, 500, 100, 256, nullptr);
    ASSERT_FALSE(recording.calls.empty());
    EXPECT_EQ(recording.calls[0].substr(0, 20),
              transparencies ? "fill evenodd 0,0,0,0" : "fill evenodd 0,0,0,1");
  }
}

}  // namespace
}  // namespace waveview_test
