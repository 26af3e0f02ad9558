// The play/stop strip: its geometry, its play state and its drawing.
#include "shell/play_stop_strip.h"

#include <string_view>

#include "host/draw_context.h"
#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "render/score_zoom.h"

namespace {

// Two button cells of one unit each make 48, and the extra half unit of 12 is room for the slanted
// right end.
constexpr int32_t kStripWidth = kStripUnit / 2 + 2 * kStripUnit;  // 60
// A button is 2 pixels smaller than its 24-pixel cell, which leaves a margin of 1 pixel on each
// side.
constexpr int32_t kButtonSize = kStripUnit - 2;                   // 22

using host::draw::ColourF;
using host::draw::Path;

// A point of the strip's own coordinates (y up) in the superview's (y down).
double ViewX(const TLWVToolbarView& strip, double x) { return strip.frame.x + x; }
// Flipping y swaps the edges of a rectangle: its top in the superview comes from its y plus its
// height. With the strip at y 0 and height 24, a button from 1 to 23 has its top at 24 - 23 = 1.
// The result holds only for a frame placed for a flipped superview.
double ViewY(const TLWVToolbarView& strip, double y) { return strip.frame.y + strip.frame.height - y; }

void FillRect(host::draw::Context* context, double x, double y, double width, double height,
              const ColourF& colour) {
  Path path;
  path.MoveTo(x, y);
  path.LineTo(x + width, y);
  path.LineTo(x + width, y + height);
  path.LineTo(x, y + height);
  path.Close();
  context->Fill(path, host::draw::FillRule::Winding, colour);
}

// The image of a button drawn in its frame (left, top in the superview, y down): a triangle for
// play, two bars for pause, both for play/pause, a square for stop.
void DrawImage(host::draw::Context* context, std::string_view image, double left, double top,
               const ColourF& ink) {
  // "tb_playpause" sets both flags, so the two shapes are drawn side by side. An empty name
  // matches nothing and leaves the button without an image.
  const bool play = image == "tb_play" || image == "tb_playpause";
  const bool pause = image == "tb_pause" || image == "tb_playpause";
  // Beside the bars the triangle shrinks to 7, so it covers 6 to 13 and the bars start at 14.
  const double width = play && pause ? 7 : 12;
  if (play) {
    Path triangle;
    triangle.MoveTo(left + 6, top + 5);
    triangle.LineTo(left + 6 + width, top + 11);
    triangle.LineTo(left + 6, top + 17);
    triangle.Close();
    context->Fill(triangle, host::draw::FillRule::Winding, ink);
  }
  if (pause) {
    // Beside the triangle the bars cover 14 to 17 and 19 to 22, ending exactly at the right edge
    // of the 22-pixel button. Alone they start at 6, like the triangle.
    const double x = play ? left + 14 : left + 6;
    FillRect(context, x, top + 5, 3, 12, ink);
    FillRect(context, x + 5, top + 5, 3, 12, ink);
  }
  if (image == "tb_stop") FillRect(context, left + 6, top + 6, 10, 10, ink);
}

}  // namespace

void TLWVToolbarView_Init(TLWVToolbarView* strip, std::function<void()> play, std::function<void()> stop,
                          bool inScoreWindow) {
  strip->playAction = std::move(play);
  strip->stopAction = std::move(stop);
  strip->inScoreWindow = inScoreWindow;
  // The origin is provisional until `TLWVToolbarView_UpdatePosition` runs; the size stays as set
  // here.
  strip->frame = {0, 0, kStripWidth, kStripUnit};
  strip->playImage = "tb_play";
  strip->stopImage = "tb_stop";
  strip->highlighted = StripButton::None;
}

const char* TLWVToolbarView_PlayImageName(uint32_t state) {
  switch (state) {
    case 0:
      return "tb_play";
    case 1:
      return "tb_playpause";
    case 2:
      return "tb_pause";
    default:
      return "";
  }
}

void TLWVToolbarView_UpdatePlayButton(TLWVToolbarView* strip, uint32_t state) {
  // The name is a string literal, so the pointer is still valid when the posted task runs later.
  const char* image = TLWVToolbarView_PlayImageName(state);
  // The string is assigned in the posted task and not here, because the drawing reads `playImage`
  // on the main thread. The task holds a bare pointer, so the strip must outlive it.
  MainQueue_Post([strip, image] { strip->playImage = image; });
}

void TLWVToolbarView_UpdatePosition(TLWVToolbarView* strip, int32_t superviewHeight, bool superviewFlipped) {
  const int32_t x = strip->inScoreWindow ? 1 : 0;
  const int32_t top = strip->inScoreWindow ? GetScoreViewTopOffset() : 0;
  strip->frame.x = x;
  // With a superview 500 high and a top of 0, the unflipped origin is 500 - 24 - 0 = 476, which
  // puts the strip at the same place on screen as y 0 does in a flipped one.
  strip->frame.y = superviewFlipped ? top : superviewHeight - strip->frame.height - top;
}

FrameRect TLWVToolbarView_ButtonFrame(StripButton button) {
  switch (button) {
    case StripButton::Play:
      return {1, 1, kButtonSize, kButtonSize};
    case StripButton::Stop:
      return {kStripUnit + 1, 1, kButtonSize, kButtonSize};
    case StripButton::None:
      break;
  }
  // None gets an empty frame, with no width or height.
  return {};
}

StripButton TLWVToolbarView_ButtonAt(const TLWVToolbarView& strip, int32_t x, int32_t y) {
  for (StripButton button : {StripButton::Play, StripButton::Stop}) {
    const FrameRect b = TLWVToolbarView_ButtonFrame(button);
    const double left = ViewX(strip, b.x);
    const double top = ViewY(strip, b.y + b.height);
    // The right and bottom edges are outside. With the strip at (0, 0), Play takes x 1 to 22 and
    // Stop x 25 to 46, so a press at x 23 or 24 falls between them and hits neither.
    if (x >= left && x < left + b.width && y >= top && y < top + b.height) return button;
  }
  return StripButton::None;
}

void TLWVToolbarView_MouseEntered(TLWVToolbarView* strip, StripButton button) { strip->highlighted = button; }

void TLWVToolbarView_MouseExited(TLWVToolbarView* strip, StripButton button) {
  // Only the button that holds the highlight can clear it, so an exit from Play that arrives after
  // the entry into Stop leaves Stop highlighted.
  if (strip->highlighted == button) strip->highlighted = StripButton::None;
}

bool TLWVToolbarView_FollowPointer(TLWVToolbarView* strip, StripButton over) {
  if (over == strip->highlighted) return false;
  // The exit comes before the entry, and it is all that is needed when the pointer is over no
  // button.
  TLWVToolbarView_MouseExited(strip, strip->highlighted);
  if (over != StripButton::None) TLWVToolbarView_MouseEntered(strip, over);
  return true;
}

bool TLWVToolbarView_Click(TLWVToolbarView* strip, int32_t x, int32_t y) {
  const StripButton button = TLWVToolbarView_ButtonAt(*strip, x, y);
  const std::function<void()>& action = button == StripButton::Play ? strip->playAction : strip->stopAction;
  // For None the reference above is bound to the stop action, so this return has to come before
  // the call.
  if (button == StripButton::None) return false;
  // Calling an empty `std::function` throws, so a button without an action only reports the hit.
  if (action) action();
  return true;
}

void TLWVToolbarView_Draw(TLWVToolbarView* strip, host::draw::Context* context, int32_t superviewHeight) {
  if (context == nullptr) return;
  // The frame stored here is also what `TLWVToolbarView_ButtonAt` reads, so presses are tested
  // against the last placement.
  TLWVToolbarView_UpdatePosition(strip, superviewHeight, true);
  const double w = strip->frame.width;
  const double h = strip->frame.height;
  const float alpha = g_Gdi.drawTransparencies ? 0.75f : 0.99609375f;
  Path shape;
  shape.MoveTo(ViewX(*strip, 0), ViewY(*strip, 0));
  shape.LineTo(ViewX(*strip, 0), ViewY(*strip, h));
  shape.LineTo(ViewX(*strip, w), ViewY(*strip, h));
  // The bottom edge ends at 2 * 24 = 48 and the top edge at 60, which gives the right end its
  // slant.
  shape.LineTo(ViewX(*strip, 2 * h), ViewY(*strip, 0));
  shape.Close();
  context->Fill(shape, host::draw::FillRule::Winding, ColourF{0, 0, 0, alpha});
  for (StripButton button : {StripButton::Play, StripButton::Stop}) {
    const FrameRect b = TLWVToolbarView_ButtonFrame(button);
    const double left = ViewX(*strip, b.x);
    const double top = ViewY(*strip, b.y + b.height);
    // A highlighted button has a white background and dark ink; otherwise light ink on the strip.
    const bool highlighted = strip->highlighted == button;
    if (highlighted) FillRect(context, left, top, b.width, b.height, ColourF{1, 1, 1, 1});
    const ColourF ink = highlighted ? ColourF{0.1f, 0.1f, 0.1f, 1} : ColourF{0.92f, 0.92f, 0.92f, 1};
    DrawImage(context, button == StripButton::Play ? strip->playImage : strip->stopImage, left, top, ink);
  }
}
