// The play/stop strip (`TLWVToolbarView`): a small dark strip with a play button and a stop
// button in the top-left corner of each pane of the waveform window and of the score window. Its
// owner gives it the two actions; the strip places itself, highlights the button under the
// pointer and shows the play state as the play button's image.
//
// Global records: none; the strips are members of their window controllers, which live for the
// whole program (a play state posted to the main queue always finds its strip). Main thread,
// except `TLWVToolbarView_UpdatePlayButton`, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/main_window_layout.h"

namespace host::draw {
class Context;
}

// The strip unit U (pixels), shared with the waveform window's sliders.
inline constexpr int32_t kStripUnit = 24;

enum class StripButton : uint8_t { None, Play, Stop };

struct TLWVToolbarView {
  std::function<void()> playAction;
  std::function<void()> stopAction;
  bool inScoreWindow = false;  // its window is controlled by an `OutputWindowController`
  FrameRect frame;             // in the superview (y as it counts there), set by `updatePosition`
  std::string playImage;       // "tb_play", "tb_playpause", "tb_pause" or empty (no image)
  std::string stopImage;       // "tb_stop"
  StripButton highlighted = StripButton::None;  // its cell background is white
};

// `initWithTarget:playAction:stopAction:`: the frame (0, 0, U/2 + 2U, U), the play button with
// "tb_play" and the stop button with "tb_stop".
void TLWVToolbarView_Init(TLWVToolbarView* strip, std::function<void()> play, std::function<void()> stop,
                          bool inScoreWindow);

// The play button's image of a play state: 0 "tb_play", 1 "tb_playpause", 2 "tb_pause", any
// other none ("").
const char* TLWVToolbarView_PlayImageName(uint32_t state);
// `updatePlayButton:`: looks the image up on the calling thread and sets it on the main queue.
// Any thread.
void TLWVToolbarView_UpdatePlayButton(TLWVToolbarView* strip, uint32_t state);

// `updatePosition`: x 1 and top `GetScoreViewTopOffset` in the score window, else 0 and 0; in a
// flipped superview the origin is (x, top), else (x, superview height - strip height - top).
void TLWVToolbarView_UpdatePosition(TLWVToolbarView* strip, int32_t superviewHeight, bool superviewFlipped);

// The button frames in the strip's own coordinates (y up, as the strip is not flipped).
FrameRect TLWVToolbarView_ButtonFrame(StripButton button);
// The button at (x, y) of a flipped superview (y down), or None.
StripButton TLWVToolbarView_ButtonAt(const TLWVToolbarView& strip, int32_t x, int32_t y);

// `mouseEntered:` / `mouseExited:` of a button: its background white on entry, clear on exit.
void TLWVToolbarView_MouseEntered(TLWVToolbarView* strip, StripButton button);
void TLWVToolbarView_MouseExited(TLWVToolbarView* strip, StripButton button);
// The pointer now over `over` (None: over no button): the highlight leaves the button it was on
// and enters this one. True when it moved.
bool TLWVToolbarView_FollowPointer(TLWVToolbarView* strip, StripButton over);
// A press at (x, y) of a flipped superview: the button's action runs. True when a button was hit.
bool TLWVToolbarView_Click(TLWVToolbarView* strip, int32_t x, int32_t y);

// `drawRect:`: `updatePosition` for a flipped superview of `superviewHeight`, then the slanted
// dark strip (alpha 0.75 with "TL Draw transparencies", else 0.99609375) and its two buttons, drawn
// on `context` in the superview's coordinates (y down).
void TLWVToolbarView_Draw(TLWVToolbarView* strip, host::draw::Context* context, int32_t superviewHeight);
