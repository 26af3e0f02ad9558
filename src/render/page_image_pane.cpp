// The page-image pane: the surround, the page edge and the notice for a page without image.
#include "render/page_image_pane.h"

#include <tuple>

#include "platform/drawing/drawing.h"
#include "platform/messages/message_tables.h"
#include "render/score_page_draw.h"
#include "render/score_zoom.h"
#include "render/text_styles.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

constexpr int kSurroundColour = 27;
constexpr int kNoticeStyle = 27;
constexpr int kFar = 8191;

// A vertical line of the pane's height in a colour-table entry, from `top` (y up) downwards.
void EdgeLine(int x, int top, int bottom, int colour) {
  Gdi_SelectTableColour(colour);
  Gdi_MoveTo(x, top);
  Gdi_LineTo(x, bottom, 1, 0, 0, nullptr);
}

}  // namespace

void PaintPageImagePane(int x, int y, int, const int clip[4]) {
  (void)clip;
  // 1. The surround.
  Gdi_SelectTableColour(kSurroundColour);
  Gdi_FillRect(0, -14000, 14000, 14000, nullptr);
  // 2. No image is ever loaded: the strip above the page keeps the surround, and a page without an
  // image entry says so while the score has pages.
  //
  // The image's plot, its frame, the staff strip's overlay and the two hints over it ("MGS_dbclfl":
  // double-click a staff to see its part of the image; "MGS_pleasewait": the image is being
  // prepared) belong to a loaded image, which no page here has: a page has an image only when its
  // page-list record says so, and nothing adds such records. The image name's "waitimage!" marker
  // is this program's name for "no image", never an image being prepared, so it shows neither
  // hint: "please wait" would wait for ever and "double-click a staff" would show nothing.
  Gdi_FillRect(x - 2, y - (GetScoreViewTopOffset() + 10),
               static_cast<int>(ScaleToScreen(ScorePageWidth())) + 5, GetScoreViewTopOffset() + 10, nullptr);
  if (g_ScorePageCount > 0) {
    TCHAR text[256] = {};
    Msg_LookupKey("ER_noimage", text, 256);
    DrawRichText(text, 1, kNoticeStyle, nullptr, false, false, 15, -32, false, -1);
  }
}

void DrawPageFrame(int x, int y, int pageWidth, int topOffset) {
  const int w = pageWidth;
  const int bottom = y - topOffset - 2;
  Gdi_SelectTableColour(kSurroundColour);
  Gdi_FillRect(x + w, bottom, kFar, -bottom, nullptr);
  for (const auto& [dx, colour, lower] : {std::tuple{-1, 7, 0},
                                          {0, 7, 0},
                                          {1, 4, 0},
                                          {w - 1, 3, 1},
                                          {w, 1, 1},
                                          {w + 1, 2, 2},
                                          {w + 2, 2, 2},
                                          {w + 3, 4, 3},
                                          {w + 4, 4, 3}}) {
    EdgeLine(x + dx, -lower, bottom, colour);
  }
}
