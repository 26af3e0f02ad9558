// A drawing state started afresh with a recording context as the current drawing context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"

class RecordedDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdi_ResetForTests();
    Font_ResetForTests();
    Gdi_SetCurrentContext(&recording);
  }
  void TearDown() override { Gdi_ResetForTests(); }

  host::draw::RecordingContext recording;
};
