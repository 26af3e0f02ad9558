// Score drawing started afresh: view scale 1.33 at origin 0, a recording context current, the
// music font loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/recording_draw.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/windows/windows.h"
#include "render/glyph_map.h"
#include "render/glyph_table.h"
#include "render/score_draw_state.h"
#include "render/score_font_cache.h"
#include "render/score_zoom.h"
#include "score/view/score_view.h"

class ScoreDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InitScoreFonts(&error)) << error;
  }
  void SetUp() override {
    host::MainLoop_PumpPending();  // requests an earlier test left behind
    melo_test::ResetEngine();
    Gdi_SetCurrentContext(&recording);
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // Lines of the recording that start with `prefix`.
  int CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const auto& call : recording.calls) n += call.rfind(prefix, 0) == 0;
    return n;
  }

  host::draw::RecordingContext recording;
};
