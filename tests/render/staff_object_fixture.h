// Staff objects drawn into a recording: a staff stream built in the test, the walk memory and a
// drawing context over a five-line staff at a known place, and readers of the recorded glyphs,
// texts and fills by name and position.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/glyph_map.h"
#include "render/glyph_table.h"
#include "render/staff_draw_context.h"
#include "render_fixture.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

struct RecordedPoint {
  double x, y;  // window units, y down
};

class StaffObjects : public ScoreDrawing {
 protected:
  void SetUp() override {
    ScoreDrawing::SetUp();
    g_ScoreZoom.screenZoom = 1;
    memory = std::make_unique<StaffWalkMemory>();
    ResetStaffWalkMemory(memory.get());
    context.memory = memory.get();
    context.staffTop = -100;
    context.staffHeight = 24;
    context.staffLeft = 60;
    context.staffEnd = 600;
  }

  // Makes `bytes` the stream and points the context at the object at `offset`, at x.
  void Use(const std::vector<std::uint8_t>& bytes, int offset = 0, double x = 100) {
    stream = bytes;
    context.stream = stream.data();
    context.streamLength = static_cast<std::int32_t>(stream.size());
    context.pageEnd = context.streamLength;
    context.offset = offset;
    context.x = x;
    context.penX = x;
  }

  // The recorded positions of glyph `name` (by its glyph index in the music font).
  std::vector<RecordedPoint> Glyphs(const char* name) const {
    const GlyphEntry* entry = FindGlyph(name);
    const GlyphArt* art = entry != nullptr ? GlyphArtForRow(GlyphRowOf(entry)) : nullptr;
    if (art == nullptr || art->components.empty()) return {};
    return Positions("glyph " + std::to_string(art->components[0].glyphIndex) + " ");
  }

  // The recorded texts equal to `text`, with their positions.
  std::vector<RecordedPoint> Texts(const std::string& text) const {
    return Positions("text \"" + text + "\" ");
  }

  // The point that follows `prefix` in every recorded line that starts with it.
  std::vector<RecordedPoint> Positions(const std::string& prefix) const {
    std::vector<RecordedPoint> out;
    for (const auto& call : recording.calls) {
      if (call.rfind(prefix, 0) != 0) continue;
      RecordedPoint p{};
      std::sscanf(call.c_str() + prefix.size(), "%lf,%lf", &p.x, &p.y);
      out.push_back(p);
    }
    return out;
  }

  // The points of every recorded path whose line starts with `prefix` ("fill evenodd", "stroke").
  std::vector<std::vector<RecordedPoint>> Paths(const std::string& prefix) const {
    std::vector<std::vector<RecordedPoint>> out;
    for (const auto& call : recording.calls) {
      if (call.rfind(prefix, 0) != 0) continue;
      std::vector<RecordedPoint> points;
      for (size_t at = call.find(" M "); at != std::string::npos; at = call.find_first_of("ML", at + 1)) {
        RecordedPoint p{};
        if (std::sscanf(call.c_str() + at + (call[at] == ' ' ? 3 : 2), "%lf,%lf", &p.x, &p.y) == 2)
          points.push_back(p);
        if (call[at] == ' ') ++at;
      }
      out.push_back(points);
    }
    return out;
  }

  const ObjectBox& LastBox() const { return g_ScorePageBoxes.boxes[g_ScorePageBoxes.count - 1]; }

  std::unique_ptr<StaffWalkMemory> memory;
  StaffDrawContext context;
  std::vector<std::uint8_t> stream;
};
