// The page-image window's view (`OutputImageView`): the strip window of the score window that
// shows the current page's image, painted by the page-image pane (render/page_image_pane.h), and
// hands its clicks to the engine. Nothing in this program makes the window
// (`g_PageImageWindow` stays 0), but the view's calls are the shell's all the same.
//
// Global records: none of its own. Main task only.
#pragma once

#include <cstdint>

// `drawRect:`: the pane over the view's bounds (`width` x `height` pixels).
void OutputImageView_Draw(int width, int height);
// The buttons value of a click in the view: the right button acts as the left one: 1 (double
// click with Option), 4 (double click), 256 (Option) or 1024.
int32_t PageImageClickButtons(bool doubleClick, bool option);
// A press at (x, y) of the view (y downwards): the click goes to the engine with icon 0; no press
// is recorded for dragging.
void OutputImageView_MouseDown(int x, int y, bool doubleClick, bool option);
// The pointer moved to (x, y): only its position is kept.
void OutputImageView_MouseMoved(int x, int y);
// The release ends the click.
void OutputImageView_MouseUp();
