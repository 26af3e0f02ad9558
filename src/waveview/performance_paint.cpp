// The drawing helpers of the performance view's painters.
#include "waveview/performance_paint.h"

#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/text/text.h"

namespace {

// Turns work-area positions into context pixels by subtracting the dirty rectangle's origin and
// the scroll, then hands them to the drawing layer in the current colour. Shapes also have y
// negated, since that layer's y grows upwards; text does not.
int32_t SX(const PerformancePaint& p, int32_t x) { return x - p.dirty.left - p.scrollX; }
int32_t SY(const PerformancePaint& p, int32_t y) { return y - p.dirty.top - p.scrollY; }

}  // namespace

int32_t PerformanceTimeX(const PerformancePaint& p, double seconds) {
  // The offset is cut to whole pixels before the origin is added: 1.5 s at 128 pixels per second
  // gives origin + 192.
  return p.origin + static_cast<int32_t>(seconds * p.pixelsPerSecond);
}

void PerfFillRect(const PerformancePaint& p, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The log pitch grid passes right - left, which is negative once the song ends left of the view.
  if (width <= 0 || height <= 0) return;
  const int32_t sy = SY(p, y);
  // The rectangle is anchored at its lower edge: sy 50 and height 10 give -60, covering -60 to
  // -50.
  Gdi_FillRect(SX(p, x), -(sy + height), width, height, nullptr);
}

void PerfLine(const PerformancePaint& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Gdi_DrawSegment(SX(p, x1), -SY(p, y1), SX(p, x2), -SY(p, y2), 1.0f, 0, 0, nullptr);
}

void PerfTriangle(const PerformancePaint& p, float x1, float y1, float x2, float y2, float x3, float y3) {
  // Float offsets keep the half-pixel centre of the time selection's triangles.
  const float dx = static_cast<float>(p.dirty.left + p.scrollX);
  const float dy = static_cast<float>(p.dirty.top + p.scrollY);
  Gdi_FillTriangle(nullptr, x1 - dx, -(y1 - dy), x2 - dx, -(y2 - dy), x3 - dx, -(y3 - dy));
}

void PerfShadedBar(const PerformancePaint& p, int32_t x, int32_t y, int32_t width, int32_t height,
                   bool selected) {
  if (width <= 0 || height <= 0) return;
  const int32_t sy = SY(p, y);
  Gdi_DrawShadedBar(SX(p, x), -(sy + height), width, height, selected, nullptr);
}

void PerfText(const PerformancePaint& p, int32_t x, int32_t y, const char* utf8) {
  const std::u16string wide = Str_Utf8ToUtf16(utf8);
  Font_DrawString(SX(p, x), SY(p, y), wide.c_str());
}

void PerfDottedVertical(const PerformancePaint& p, int32_t x, int32_t y1, int32_t y2) {
  Gdi_MoveTo(SX(p, x), -SY(p, y1));
  // The length is relative to the pen position set just before, and negative to run down the
  // screen.
  Gdi_DottedLineBy(0, -(y2 - y1), 1.0f, 0, 0, nullptr);
}
