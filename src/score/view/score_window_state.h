// The state that ties the score document to the score window: the window's title (document name,
// zoom in percent, the unsaved mark), the zoom as a fraction of 100 %, the page picker's texts,
// the page image shown (none in this program: its placeholder name) and the resets of the
// window's view when the page or the score changes.
//
// Global records: `g_ScorePageImageName` (score_globals.h, reset by ResetScoreGlobals); it reads
// the score document, the zoom record and the window slots. Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"

// The page image name that marks "no page image": "waitimage!" followed by the byte 0xA3.
inline constexpr char16_t kNoPageImageName[] = u"waitimage!\u00A3";

// The score window's title for a document `name` (its leaf is taken), at `zoomFraction` (1.0 =
// 100 %, truncated to whole percent), marked with the unsaved star when `saved` is false:
// "MGS_tboutput" "MGS_spacedhyphen" leaf "MGS_spacedhyphen" "MGS_at" "MGS_space" percent
// "MGS_percent" ["MGS_spacestar"].
std::u16string FormatScoreWindowTitle(const TCHAR* name, double zoomFraction, bool saved);
// Sets the score window's title from `name` at the present zoom and saved state.
void SetScoreWindowTitle(const TCHAR* name);
// The score's name as the user knows it: the document's, else (a new score, whose name is still
// the "!*Use*Default*!" marker) the first remembered save base name, else the song's (a score
// made from the song); empty when none of them has one.
const TCHAR* ScoreDocumentShownName();
// Sets it from the name `ScoreDocumentShownName` gives.
void RetitleScoreWindow();
// The view scale divided by 1.33 (1.0 = 100 %).
double GetZoomFraction();

// The page picker's texts: the current page and the page count in decimal, or the texts of
// "MGS_blank" and "MGS_zero" when there is no current page (current < 1 or count < 1); the page
// text is never "0".
void ScorePageNumberTexts(int current, int count, std::u16string* page, std::u16string* ofCount);
// Shows the current page and the count in the score window's page picker (through the engine
// hooks' setScorePageNumber).
void UpdatePageNumberDisplay();

// Forgets the page-bound view state (selection, caret, hovered item and staff line) and updates
// the page picker.
void ResetScoreViewState();
// Drops the page image: the image name becomes the placeholder, the view state is forgotten and
// the page picker updated.
void ShowNoPageImage();
// Whether the page image shown is the placeholder (no image).
bool ScorePageImageIsPlaceholder();
// The page's size in window units at view scale `viewScale` for a reference staff height and a
// page size in tenths of a millimetre: z x d x page width (truncated) and z x d x page height,
// d = 24 / staff height.
struct PageSizeInWindow {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PageSizeInWindow&) const = default;
};
PageSizeInWindow ScorePageSizeAtZoom(double viewScale, int32_t staffHeightTenths, int32_t pageWidthTenths,
                                     int32_t pageHeightTenths);
// `UpdateScorePageMetrics` (show, no extent) is declared in score_view.h: it recomputes the page's
// size at the zoom; in fit mode the window's content size is added, otherwise the height is at
// least the one remembered from the first computation and the width gets 102 more units; unless
// `noExtent`, the score window's work area becomes (0, -(height + 1), width + 2, 0); with `show`,
// a score window that exists but is hidden is shown in front.

// Shows the score window; with `titles`, re-titles it from the present saved state and scrolls it
// to the top left.
void ResetScoreWindowView(bool titles);
