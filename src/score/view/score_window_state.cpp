// The score window's state: its title, zoom fraction, page picker texts, the page image
// placeholder and the resets of its view.
#include "score/view/score_window_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo_slot.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"
#include "song/song_globals.h"

namespace {

// Builds the score window's title and page texts from the global score records and passes them to
// the window. Each title change ends in SetScoreWindowTitle, which reads the zoom and the saved
// mark at the time of the call, so a change to either shows only after another retitling. View
// resets clear the selection and caret, then refresh the page texts and ask for a redraw.
// UpdateScorePageMetrics turns page size and zoom into the window's extent. A message key that
// can't be looked up adds empty text.
std::u16string Text(const char* key) {
  TCHAR text[256];
  if (!Msg_LookupKey(key, text, 256)) return {};
  // The texts take no arguments: "%%" stands for a percent sign.
  std::u16string plain = text;
  // Searching on from at + 1 keeps the percent sign just left from pairing with the next one:
  // "%%%%" becomes "%%", not "%".
  for (std::size_t at = plain.find(u"%%"); at != std::u16string::npos; at = plain.find(u"%%", at + 1))
    plain.erase(at, 1);
  return plain;
}

std::u16string Decimal(long long n) { return Str_Utf8ToUtf16(std::to_string(n)); }

}  // namespace

// The result points into global storage and is no copy, so it holds only while that name stays
// unchanged.
const TCHAR* ScoreDocumentShownName() {
  const std::u16string_view name = g_ScoreDocument.name;
  if (!name.empty() && name != u"!*Use*Default*!") return g_ScoreDocument.name;
  for (const auto& base : g_ScoreSaveBaseNames)
    if (base[0] != 0) return base;
  return g_TLProjectName;  // a score made from the song before it was saved: the song's name
}

std::u16string FormatScoreWindowTitle(const TCHAR* name, double zoomFraction, bool saved) {
  std::u16string title = Text("MGS_tboutput") + Text("MGS_spacedhyphen");
  title += Str_LeafName(name != nullptr ? name : u"");
  title += Text("MGS_spacedhyphen") + Text("MGS_at") + Text("MGS_space");
  // The cast truncates, so the tiny addend keeps a fraction such as 0.29, whose product with 100
  // comes out just under 29, from showing as 28.
  title += Decimal(static_cast<long long>(zoomFraction * 100 + 1e-9)) + Text("MGS_percent");
  if (!saved) title += Text("MGS_spacestar");
  return title;
}

void SetScoreWindowTitle(const TCHAR* name) {
  const std::u16string title = FormatScoreWindowTitle(name, GetZoomFraction(), g_ScoreSaved != 0);
  Window_SetTitle(g_OutputWindow, title.c_str());
}

double GetZoomFraction() { return GetViewScale() / 1.33; }

void RetitleScoreWindow() { SetScoreWindowTitle(ScoreDocumentShownName()); }

// Declared with the document (score_document.h): the saved mark and the title that shows it.
void SetScoreSavedState(int saved) {
  g_ScoreSaved = saved != 0 ? 1 : 0;
  RetitleScoreWindow();
}

// Leaves the saved mark alone, unlike the overload that takes a value.
void SetScoreSavedState() {
  ++g_ScoreViewFacts.savedStateRefreshes;
  RetitleScoreWindow();
}

void ScorePageNumberTexts(int current, int count, std::u16string* page, std::u16string* ofCount) {
  // Either value below 1 replaces both texts: page 0 of 5 shows the "MGS_zero" text, not the count
  // 5.
  if (current < 1 || count < 1) {
    *page = Text("MGS_blank");
    *ofCount = Text("MGS_zero");
    return;
  }
  *page = Decimal(current);
  *ofCount = Decimal(count);
}

void UpdatePageNumberDisplay() {
  std::u16string page, count;
  ScorePageNumberTexts(g_ScoreCurrentPage, g_ScorePageCount, &page, &count);
  g_Hooks.setScorePageNumber(page.c_str(), count.c_str());
}

void ResetScoreViewState() {
  g_ScoreCaretState.selectionCount = 0;
  g_ScoreCaretState.caret = -1;
  SetHoveredStaffRow(-1);
  UpdatePageNumberDisplay();
  Window_Invalidate(g_OutputWindow);
}

void ShowNoPageImage() {
  Str_CopyPadded(g_ScorePageImageName, kNoPageImageName, kScorePageImageNameUnits);
  ResetScoreViewState();
}

// Compares up to the first null, so padding after the name makes no difference.
bool ScorePageImageIsPlaceholder() {
  return std::u16string_view(g_ScorePageImageName) == std::u16string_view(kNoPageImageName);
}

PageSizeInWindow ScorePageSizeAtZoom(double viewScale, int32_t staffHeightTenths, int32_t pageWidthTenths,
                                     int32_t pageHeightTenths) {
  // A staff of the reference height becomes 24 units at scale 1; the lower bound of 1 avoids a
  // division by zero. Staff height 80, scale 1.33 and a page of 2100 x 2970 give d = 0.3 and 837 x
  // 1185.
  const double d = 24.0 / std::max<int32_t>(1, staffHeightTenths);
  return {static_cast<int32_t>(viewScale * d * pageWidthTenths),
          static_cast<int32_t>(viewScale * d * pageHeightTenths)};
}

// Zero means nothing is remembered: the next metrics update outside fit mode takes its own height
// as the new minimum.
void ForgetScoreWorkAreaHeight() { g_ScoreRememberedPageHeight = 0; }

void UpdateScorePageMetrics(int show, int noExtent) {
  ++g_ScoreViewFacts.relayoutCount;
  const ScoreDocument& doc = g_ScoreDocument;
  PageSizeInWindow size = ScorePageSizeAtZoom(GetViewScale(), doc.staffHeight, doc.pageWidth, doc.pageHeight);
  if (g_ScoreZoom.zoomToFit) {
    size.width += g_ScoreViewFacts.windowContentWidth;
    size.height += g_ScoreViewFacts.windowContentHeight;
  } else {
    // The height never shrinks below the first one computed; the width leaves room beside the page.
    if (g_ScoreRememberedPageHeight == 0) g_ScoreRememberedPageHeight = size.height;
    // With 1185 remembered, a later 800 stays at 1185, while 1500 is used as it is and doesn't
    // raise the remembered height.
    size.height = std::max(size.height, g_ScoreRememberedPageHeight);
    size.width += 102;
  }
  // The sizes are widened to 64 bits before the margins are added, so the sums can't overflow. A
  // size of 939 x 1185 gives the extent (0, -1186, 941, 0).
  if (noExtent == 0)
    Wimp_SetExtent(g_OutputWindow, 0, -(int64_t{size.height} + 1), int64_t{size.width} + 2, 0);
  // A window that is already visible isn't raised again by a mere relayout.
  if (show != 0 && Window_IsReal(g_OutputWindow) && !Window_IsVisible(g_OutputWindow)) {
    Window_Show(g_OutputWindow);
    Window_BringToFront(g_OutputWindow);
  }
}

void ResetScoreWindowView(bool titles) {
  Window_Show(g_OutputWindow);
  if (!titles) return;
  SetScoreSavedState();
  g_Hooks.setScoreScrollOffsets(0, 0);
}
