// Fuzz target for the staff object drawers over staff streams of any content.
//
// Input: byte 0 picks the stream format version (1 to 5, by its value mod 5); the rest is one
// staff stream, walked object by object (as far as whole objects lie in it) through the clef,
// key, time, barline, symbol and text drawers and the spanner collection, drawn into a recording
// context; then the ties, beams and tuplets still open are ended. A drawer must stop at the
// stream's end: a crash or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/font_leaks.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "render/spanner_collection.h"
#include "render/staff_draw_context.h"
#include "render/staff_objects.h"
#include "render/text_objects.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool fontsReady = [] {
    std::string error;
    return InitScoreFonts(&error);
  }();
  (void)fontsReady;  // without the music font the glyphs are skipped; the walk is the same
  if (size < 1) return 0;
  // The exact bytes in their own allocation, so that a read past the end leaves it.
  const std::vector<uint8_t> stream(data + 1, data + size);
  host::draw::RecordingContext recording;
  Gdi_SetCurrentContext(&recording);
  auto memory = std::make_unique<StaffWalkMemory>();
  ResetStaffWalkMemory(memory.get());
  g_ScorePageBoxes.count = 0;
  StaffDrawContext context;
  context.memory = memory.get();
  context.stream = stream.data();
  context.streamLength = static_cast<int32_t>(stream.size());
  context.pageEnd = context.streamLength;
  context.version = 1 + data[0] % 5;
  context.slot = 1;
  context.staffTop = -100;
  context.hasLayout = (data[0] & 0x80) != 0;
  int32_t offset = 0;
  for (int steps = 0; offset >= 0 && offset < context.streamLength && steps < 4096; ++steps) {
    context.offset = offset;
    context.x = context.penX;
    TextObjectResult result;
    switch (ScoreObjectKindOf(stream[offset])) {
      case ScoreObjectKind::kBarLine:
        if (stream[offset] == LayoutMarkSystemEnd)
          EndTiesAtSystemBreak(context);
        else
          DrawBarline(context);
        break;
      case ScoreObjectKind::kClef:
        DrawClefObject(context);
        break;
      case ScoreObjectKind::kKeySignature:
        DrawKeySignatureObject(context);
        break;
      case ScoreObjectKind::kTimeSignature:
        DrawTimeSignatureObject(context);
        break;
      case ScoreObjectKind::kChord: {
        SpanChord chord;
        chord.x = context.penX;
        chord.voice = steps % 4;
        chord.ticks = 8 << (steps % 8);
        AdvanceSpannersAtChord(context, chord);
        DrawPendingFingering(context, chord.x, -90, true);
        context.penX += 12;
        break;
      }
      case ScoreObjectKind::kRest: {
        SpanRest rest;
        rest.x = context.penX;
        rest.voice = steps % 4;
        rest.tupletTicks = rest.spannerTicks = 8 << (steps % 8);
        AdvanceSpannersAtRest(context, rest);
        break;
      }
      case ScoreObjectKind::kSymbol:
        DrawSymbolObject(context);
        break;
      case ScoreObjectKind::kText:
        DrawTextObject(context, &result);
        break;
    }
    if (g_ScorePageBoxes.count >= kMaxObjectBoxes) g_ScorePageBoxes.count = 0;
    offset = NextObjectOffset(context, offset, context.streamLength);
  }
  EndTiesAtSystemBreak(context);
  FlushBeamsAndTuplets(context);
  Gdi_SetCurrentContext(nullptr);
  return 0;
}
