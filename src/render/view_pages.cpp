// The view-pages sidebar's lists: rows from the rip list, layout, drawing, hover and clicks.
#include "render/view_pages.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/files.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/files/score_backup.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"

// Shows the rip list as two scrolling lists, 1 for rips still queued or being read and 2 for
// finished ones, and turns pointer input into actions on the rips. Rows are rebuilt from the rip
// list under its lock on each use, so only scroll positions, sizes, hover and hit rectangles
// persist, in g_ViewPagesState. Hovering a finished row opens it to show its buttons, and a click
// acts on the part that the hover code last found. Actions that open, cancel or delete release the
// lock before the slow or list-changing call, and a click ends with a new layout because the rows
// may have changed.
ViewPagesState g_ViewPagesState;
// 0 when no press is held, otherwise 1 plus the number of the pressed RipRowPart. While it is not
// 0, ViewPagesMouseMoved ignores the pointer, so the hover stays on the pressed part until
// PageList_ReleasePress.
int PageListPressedState = 0;

namespace {

constexpr int kIconSize = 12;
constexpr int kButtonInset = kViewPagesOpenedRowHeight / 6;

bool InUpperList(std::uint8_t status) { return ViewPagesRowKind(status) == 1; }

std::u16string Text(const char* key) {
  TCHAR text[256];
  Msg_LookupKey(key, text, 256);
  return text;
}

int MeasureWidth(const std::u16string& text) { return Font_StringWidth(text.c_str()); }

// ---- Drawing (window coordinates, y downwards; the drawing layer's y grows upwards) ----------

void Fill(int x, int y, int width, int height, RGBColor colour) {
  if (width <= 0 || height <= 0) return;
  Gdi_SetColour(colour);
  Gdi_FillRect(x, -(y + height), width, height, nullptr);
}

void Line(int x1, int y1, int x2, int y2, RGBColor colour) {
  Gdi_SetColour(colour);
  Gdi_DrawSegment(x1, -y1, x2, -y2, 1, 0, 0, nullptr);
}

void Frame(int x, int y, int width, int height, RGBColor colour) {
  Line(x, y, x + width - 1, y, colour);
  Line(x + width - 1, y, x + width - 1, y + height - 1, colour);
  Line(x + width - 1, y + height - 1, x, y + height - 1, colour);
  Line(x, y + height - 1, x, y, colour);
}

// Unlike the shapes, the baseline is passed on without negation.
void Write(int x, int baseline, const std::u16string& text, RGBColor colour) {
  Gdi_SetColour(colour);
  Font_DrawString(x, baseline, text.c_str());
}

// Colour channels hold 16 bits and Gdi_RGB takes 8, hence the shift: a channel of 226 scaled by
// 0.8 becomes 180, the fraction cut off.
RGBColor Scaled(RGBColor colour, double factor) {
  return Gdi_RGB(static_cast<int>((colour.red >> 8) * factor), static_cast<int>((colour.green >> 8) * factor),
                 static_cast<int>((colour.blue >> 8) * factor));
}

// A vertical gradient from `colour` at the top line to 90 % of it at the bottom line.
void Gradient(int x, int y, int width, int height, RGBColor colour) {
  for (int line = 0; line < height; ++line) {
    // The divisor is kept at 1 or more so that a gradient one line high does not divide by zero;
    // its single line keeps the full colour.
    const double factor = 1.0 - 0.1 * line / std::max(1, height - 1);
    Fill(x, y + line, width, 1, Scaled(colour, factor));
  }
}

// The first match wins: opened over selected, selected over the list's own colour. An opened row
// therefore does not show its selection in the background, only in the frame that DrawRow adds.
RGBColor RowColour(const ViewPagesRow& row, bool hovered, bool opened) {
  if (opened) return Gdi_RGB(255, 244, 238);
  if (row.selected) return hovered ? Gdi_RGB(180, 180, 238) : Gdi_RGB(172, 190, 255);
  if (row.kind != 1) return hovered ? Gdi_RGB(214, 213, 216) : Gdi_RGB(252, 250, 255);
  return hovered ? Gdi_RGB(216, 216, 162) : Gdi_RGB(255, 255, 191);
}

// A raised box that looks pressed while the pointer is on it, its text centred; `dark` for the
// light text of the performance button.
void Button(const ViewPagesRect& r, int left, int top, const std::u16string& text, RGBColor textColour,
            bool pressed, bool dark) {
  // The rectangle is relative to the list view, as PlaceHitAreas stores it; `left` and `top` bring
  // it to window coordinates.
  const int x = left + r.x, y = top + r.y;
  const RGBColor body = dark ? Gdi_RGB(104, 104, 150) : Gdi_RGB(226, 226, 240);
  Gradient(x, y, r.width, r.height, pressed ? Scaled(body, 0.8) : body);
  Line(x, y, x + r.width - 1, y, pressed ? Gdi_RGB(120, 120, 150) : Gdi_RGB(255, 255, 255));
  Line(x, y, x, y + r.height - 1, pressed ? Gdi_RGB(120, 120, 150) : Gdi_RGB(255, 255, 255));
  Line(x + r.width - 1, y, x + r.width - 1, y + r.height - 1, Gdi_RGB(136, 136, 168));
  Line(x, y + r.height - 1, x + r.width - 1, y + r.height - 1, Gdi_RGB(136, 136, 168));
  TCHAR family[] = u"Helvetica";
  // The font grows with the button up to 15: a width of 90 gives 11, and from 126 on it stays 15.
  // It must be set before the text is measured for centring, and the UI font is put back at the
  // end for the caller.
  Font_SetFont(family, 0, std::min(15, r.width / 9 + 1));
  const int width = MeasureWidth(text);
  Write(x + (r.width - width) / 2, y + r.height / 2 + 5, text, textColour);
  Font_SelectUIFont(0);
}

// Relative to the list view and assuming that each row has the closed height. The opened row does
// not push later rows down; it covers them, so drawing and hit testing both have to treat it first
// or last.
int RowTop(int list, int index) {
  return kViewPagesHeaderHeight + index * kViewPagesRowHeight - g_ViewPagesState.scroll[list];
}

// Only the hovered row of list 2 can be open, so there is at most one opened row and it follows
// the pointer.
bool IsOpened(int list, int index, const ViewPagesRow& row) {
  const ViewPagesState& s = g_ViewPagesState;
  return list == 2 && s.hoverList == 2 && s.hoverRow == index && row.kind != 1;
}

// The rectangles of the row's icon and, opened, its buttons (list view coordinates); kept in the
// state for the row under the pointer.
void PlaceHitAreas(int list, int index, const ViewPagesRow& row) {
  ViewPagesState& s = g_ViewPagesState;
  const int top = RowTop(list, index);
  // One set of rectangles serves whichever row was placed last, so all four are cleared first.
  // Otherwise areas of the previous row would still react under this one.
  s.projectButton = s.scoreButton = s.cancelIcon = s.deleteIcon = {};
  if (row.kind == 1) {
    s.cancelIcon = {s.width - kIconSize - 4, top + (kViewPagesRowHeight - kIconSize) / 2, kIconSize,
                    kIconSize};
    return;
  }
  if (row.selected) {
    // The whole hint text at the right end is the delete area, so its width depends on the
    // translated message and the font selected at the time.
    const int hint = MeasureWidth(Text("MGS_vpclicktodelete")) + 8;
    s.deleteIcon = {s.width - hint, top, hint, kViewPagesRowHeight};
  }
  if (!IsOpened(list, index, row)) return;
  // The buttons share the width with a margin of 2 on each side: at a width of 200, the project
  // button covers 2 to 98 and the score button 102 to 198. A missing project or score leaves its
  // half empty instead of widening the other button.
  const int half = s.width / 2;
  const int buttonTop = top + kViewPagesRowHeight + 2;
  const int buttonHeight = kViewPagesOpenedRowHeight - kViewPagesRowHeight - 2 - kButtonInset;
  if (row.hasProject) s.projectButton = {2, buttonTop, half - 4, buttonHeight};
  if (row.hasScore) s.scoreButton = {half + 2, buttonTop, half - 4, buttonHeight};
}

// Paints in layers: background, progress, hint, name, frame, then buttons. For an opened row the
// button rectangles are read from the state, so PlaceHitAreas must have run for this same row
// before.
void DrawRow(int list, int index, const ViewPagesRow& row, int left, int top) {
  const ViewPagesState& s = g_ViewPagesState;
  const bool hovered = s.hoverList == list && s.hoverRow == index;
  const bool opened = IsOpened(list, index, row);
  const int y = top + RowTop(list, index);
  const int height = opened ? kViewPagesOpenedRowHeight : kViewPagesRowHeight;
  Gradient(left, y, s.width, height, RowColour(row, hovered, opened));
  if (row.kind == 1 && !opened && row.progress > 0) {
    // The bar covers the row's share of progress, drawn over the background: 45 % of a 200 wide
    // row is 90. The cap at 100 keeps it inside the row, and a queued rip with progress 0 has no
    // bar.
    Gradient(left, y, s.width * std::min(row.progress, 100) / 100, kViewPagesRowHeight,
             hovered ? Gdi_RGB(64, 255, 64) : Gdi_RGB(0, 255, 0));
  }
  // The right end: the cancel icon and its hint, or the delete hint of a selected finished row.
  int room = s.width - 8;
  Font_SelectUIFont(0);
  std::u16string hint;
  if (row.kind == 1) {
    const int iconX = left + s.width - kIconSize - 4, iconY = y + (kViewPagesRowHeight - kIconSize) / 2;
    Fill(iconX, iconY, kIconSize, kIconSize, Gdi_RGB(128, 128, 128));
    Fill(iconX + 1, iconY + 1, kIconSize - 2, kIconSize - 2, Gdi_RGB(255, 255, 255));
    hint = Text("MGS_vpclicktocancelread");
    room -= kIconSize + 4;
  } else if (row.selected) {
    hint = Text("MGS_vpclicktodelete");
  }
  if (!hint.empty() && hovered) {
    const int hintX = left + room - MeasureWidth(hint);
    Write(hintX, y + 12, hint, Gdi_RGB(64, 0, 128));
    Line(hintX - 5, y + 2, hintX - 5, y + kViewPagesRowHeight - 3, Gdi_RGB(160, 160, 160));
    Line(hintX - 4, y + 2, hintX - 4, y + kViewPagesRowHeight - 3, Gdi_RGB(255, 255, 255));
    // The name gets only what is left of the hint and its divider, so it is fitted again, shorter,
    // as soon as the row is hovered.
    room = hintX - left - 8;
  }
  const bool bold = row.currentProject && Window_IsReal(g_WaveWindow);
  // The font has to be chosen before FitRipName runs, because MeasureWidth measures in the
  // selected font and bold names are wider.
  Font_SelectUIFont(bold ? 1 : 0);
  Write(left + 4, y + 12, FitRipName(row.name, room - 4, MeasureWidth), Gdi_RGB(0, 0, 0));
  Font_SelectUIFont(0);
  Frame(left, y, s.width, height, row.selected ? Gdi_RGB(176, 176, 255) : Gdi_RGB(176, 176, 176));
  if (!opened) return;
  // Kind 3 offers a performance where kind 4 offers a score preview. Both buttons open the same
  // project; only caption and colours differ.
  const bool performance = row.kind == 3;
  if (row.hasProject) {
    Button(s.projectButton, left, top, Text(performance ? "MGS_TLvpperformance" : "MGS_TLvpscorepreview"),
           performance ? Gdi_RGB(255, 255, 192) : Gdi_RGB(0, 0, 64), s.hoverPart == RipRowPart::ProjectButton,
           performance);
  }
  if (row.hasScore) {
    Button(s.scoreButton, left, top, Text("MGS_TLvpscore"), Gdi_RGB(0, 0, 64),
           s.hoverPart == RipRowPart::ScoreButton, false);
  }
}

// The row under (x, y) of the list's view, the opened row first; -1 none.
int RowAt(int list, const std::vector<ViewPagesRow>& rows, int x, int y, bool withOpened) {
  const ViewPagesState& s = g_ViewPagesState;
  if (x < 0 || x >= s.width || y < kViewPagesHeaderHeight) return -1;
  // The opened row is tested first because it overlaps the rows below it. Without this, a pointer
  // on its buttons would hit a covered row and close the opened one.
  if (withOpened && s.hoverList == list && s.hoverRow >= 0 && s.hoverRow < static_cast<int>(rows.size()) &&
      IsOpened(list, s.hoverRow, rows[s.hoverRow])) {
    const int top = RowTop(list, s.hoverRow);
    if (y >= top && y < top + kViewPagesOpenedRowHeight) return s.hoverRow;
  }
  const int offset = y - RowTop(list, 0);
  // Integer division rounds toward zero, so a small negative offset would otherwise count as row
  // 0.
  if (offset < 0) return -1;
  const int index = offset / kViewPagesRowHeight;
  return index < static_cast<int>(rows.size()) ? index : -1;
}

// ---- Clicks ------------------------------------------------------------------------------------

void OpenRipProject(std::int32_t rip) {
  TLLockRipList();
  if (rip < 0 || rip >= g_TLRipCount) {
    TLUnlockRipList();
    return;
  }
  TCHAR path[kTLRipPathUnits];
  Str_CopyPadded(path, g_TLRips[rip].projectPath, kTLRipPathUnits);
  const std::int32_t id = g_TLRips[rip].id;
  const bool loaded = id == g_CurrentProjectRipId && g_TLTrackCount > 0;
  // A stored path whose file is gone is dropped from the rip, and the empty copy then ends the
  // call below.
  if (!loaded && path[0] != 0 && !File_Exists(path)) {
    ForgetRipProjectPath(rip);
    path[0] = 0;
  }
  TLUnlockRipList();
  if (loaded) {
    g_Hooks.openWaveviewWindows();
    return;
  }
  if (path[0] == 0) return;
  // The rip becomes the current project only after the open succeeded, so a failed open leaves the
  // current id as it was.
  if (TLOpenProject(path, false, false, false, -1) >= 0) {
    SetCurrentProjectRipId(id);
    UpdateCurrentRipReadState();
  }
}

// Opens the rip's score, trying the cheapest way first: a score already shown only needs a
// repaint, a stored file is read, and a rip without a score path falls back to its project.
void OpenRipScore(std::int32_t rip) {
  TLLockRipList();
  if (rip < 0 || rip >= g_TLRipCount) {
    TLUnlockRipList();
    return;
  }
  if (IsCurrentScoreRow(rip) && g_ScorePageCount > 0) {
    TLUnlockRipList();
    Window_Invalidate(g_OutputWindow);
    return;
  }
  TCHAR path[kTLRipPathUnits];
  Str_CopyPadded(path, g_TLRips[rip].scorePath, kTLRipPathUnits);
  const std::int32_t id = g_TLRips[rip].id;
  // A path to a missing file is forgotten and the call ends there, without going on to the
  // project.
  if (path[0] != 0 && !File_Exists(path)) {
    ForgetRipScorePath(rip);
    TLUnlockRipList();
    return;
  }
  // The lock is released before either branch, as OpenRipProject takes it itself and reading a
  // file can take long.
  TLUnlockRipList();
  if (path[0] == 0) {
    OpenRipProject(rip);
    return;
  }
  if (ReadScoreFile(path, false, false)) {
    SetCurrentScoreRipId(id);
    Window_Invalidate(g_OutputWindow);
  }
}

// Neither checks the index nor takes the lock; the callers here hold the lock while they use it.
bool IsSelected(std::int32_t rip) { return (g_TLRips[rip].flags & kTLRipFlagSelected) != 0; }

// Shift sets a range, command toggles only this row, and a plain click leaves at most this row
// selected. Shift with nothing selected acts like a click without it.
void Select(std::int32_t rip, bool command, bool shift) {
  TLLockRipList();
  int selected = 0, firstSelected = -1, lastSelected = -1;
  for (std::int32_t i = 0; i < g_TLRipCount; ++i) {
    if (!IsSelected(i)) continue;
    ++selected;
    if (firstSelected < 0) firstSelected = i;
    lastSelected = i;
  }
  if (shift && selected > 0) {
    // Extended from the selected range to this row, or shrunk back to it inside the range.
    const std::int32_t from = std::min(firstSelected, rip);
    // With rows 3 to 5 selected, a shift click on 8 gives 3 to 8, on 1 gives 1 to 5, and on 4
    // gives 3 to 4. The range counts rip list indices, so rips between the ends are included even
    // if they show in the other list.
    const std::int32_t to = rip >= firstSelected && rip <= lastSelected ? rip : std::max(lastSelected, rip);
    for (std::int32_t i = 0; i < g_TLRipCount; ++i) SetRipSelected(i, i >= from && i <= to);
  } else {
    if (!command) {
      for (std::int32_t i = 0; i < g_TLRipCount; ++i) {
        // With several rows selected, the clicked one is cleared too, so the toggle below turns it
        // back on and it alone remains. If it was the only selected row, it is left set here and
        // the toggle clears it.
        if (selected > 1 || i != rip) SetRipSelected(i, false);
      }
    }
    SetRipSelected(rip, !IsSelected(rip));
  }
  TLUnlockRipList();
}

void CancelRips(std::int32_t rip) {
  TLLockRipList();
  std::vector<std::int32_t> rips;
  // The selection counts only if the clicked row belongs to it and is not alone; cancelling an
  // unselected row leaves the selected rips running.
  const bool together = IsSelected(rip) &&
                        std::count_if(g_TLRips, g_TLRips + g_TLRipCount,
                                      [](const TLRip& r) { return (r.flags & kTLRipFlagSelected) != 0; }) > 1;
  for (std::int32_t i = 0; i < g_TLRipCount; ++i) {
    if (together ? IsSelected(i) && g_TLRips[i].state < 100 : i == rip && InUpperList(g_TLRips[i].state))
      rips.push_back(g_TLRips[i].id);
  }
  TLUnlockRipList();
  bool ask = true;
  for (const std::int32_t id : rips) {
    // Found again by id: a cancel may have taken rips out of the list.
    TLLockRipList();
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < g_TLRipCount && index < 0; ++i) index = g_TLRips[i].id == id ? i : -1;
    TLUnlockRipList();
    if (index < 0) continue;
    // Only the first cancel may ask. An answer of 2 stops the whole batch; after any other result
    // the remaining rips are cancelled without asking again.
    if (TLCancelRip(index, ask) == 2) return;
    ask = false;
  }
}

void DeleteRips(std::int32_t rip) {
  // The selected rips when more than one is selected, else the row's. Each is removed by its id
  // and without the locks held: removing the loaded project's rip closes its waveform window, which
  // asks about unsaved audio and clears the song (removing rips of its own).
  TLLockRipList();
  const int selected = static_cast<int>(std::count_if(
      g_TLRips, g_TLRips + g_TLRipCount, [](const TLRip& r) { return (r.flags & kTLRipFlagSelected) != 0; }));
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < g_TLRipCount; ++i) {
    // Ids are collected, not indices, because each removal shifts the rips behind it.
    if (selected > 1 ? IsSelected(i) : i == rip) ids.push_back(g_TLRips[i].id);
  }
  TLUnlockRipList();
  // One question covers the whole batch, worded for one or several pages; any answer but 1 leaves
  // the list as it is.
  if (AskQuestionByKey(selected > 1 ? "MGS_TLvpdelspages" : "MGS_TLvpdelspage") != 1) return;
  for (const std::int32_t id : ids) TLRemoveRipWithId(id, false);
  // Saved once after the loop, so the file gets the list with all removals done.
  TLSaveRipList(nullptr, false);
}

}  // namespace

// Kind 1 is queued or in progress, 4 is finished with the status kTLRipRead, and 3 is any other
// finished status. The kind also decides the list: 1 goes to the upper list, 3 and 4 to the lower.
int ViewPagesRowKind(std::uint8_t status) {
  if (status == kTLRipQueued || status < 100) return 1;
  return status == kTLRipRead ? 4 : 3;
}

// A status below 100 is the percentage itself, so 57 means 57 %. Queued rips give 0 and finished
// ones -1, which draws no bar.
int ViewPagesRowProgress(std::uint8_t status) {
  if (status == kTLRipQueued) return 0;
  return status < 100 ? status : -1;
}

// Takes a snapshot of one list in rip list order. row.rip is an index into the whole rip list, not
// the row number, and holds only until that list changes.
std::vector<ViewPagesRow> ViewPagesRows(int list) {
  std::vector<ViewPagesRow> rows;
  TLLockRipList();
  for (std::int32_t i = 0; i < g_TLRipCount; ++i) {
    const TLRip& rip = g_TLRips[i];
    if (InUpperList(rip.state) != (list == 1)) continue;
    ViewPagesRow row;
    row.rip = i;
    row.kind = ViewPagesRowKind(rip.state);
    row.progress = ViewPagesRowProgress(rip.state);
    row.name = rip.name;
    row.selected = (rip.flags & kTLRipFlagSelected) != 0;
    row.currentProject = IsCurrentProjectRow(i);
    // The loaded project counts even without a stored path, so its button still leads to the
    // waveform windows.
    row.hasProject = rip.projectPath[0] != 0 || row.currentProject;
    row.hasScore = row.kind != 1 && (rip.scorePath[0] != 0 || IsCurrentScoreRow(i));
    rows.push_back(row);
  }
  TLUnlockRipList();
  return rows;
}

void LayoutViewPagesLists(int width, int upperHeight, int lowerHeight) {
  ViewPagesState& s = g_ViewPagesState;
  s.width = std::max(0, width);
  s.height[1] = std::max(0, upperHeight);
  s.height[2] = std::max(0, lowerHeight);
  PageList_Relayout();
}

// Must run after a change in the rows or the size. It pulls a scroll position beyond the new end
// back into range and brings the scrollers in line with it.
void PageList_Relayout() {
  ViewPagesState& s = g_ViewPagesState;
  for (int list = 1; list <= 2; ++list) {
    const int range = static_cast<int>(ViewPagesRows(list).size()) * kViewPagesRowHeight;
    // Stored before SetViewPagesScroll, which turns the fraction back into pixels with it: a
    // scroll of 50 in 200 gives 0.25 and then 50 again. An old height here would move the list.
    s.contentHeight[list] = range;
    s.scroll[list] = std::clamp(s.scroll[list], 0, range);
    SetViewPagesScroll(list, range > 0 ? static_cast<double>(s.scroll[list]) / range : 0.0);
    const int visible = std::max(0, s.height[list] - kViewPagesHeaderHeight);
    SetViewPagesKnobProportion(list,
                               visible + range > 0 ? static_cast<double>(visible) / (visible + range) : 1.0);
  }
}

// Only 1 and 2 are lists; 0 stands for no list in the hover state. The pointer leads into
// g_ViewPagesState, so callers change the shared scroller directly.
ViewPagesScroller* GetViewPagesScroller(int list) {
  if (list != 1 && list != 2) {
    Window_AssertionFailed("GetViewPagesScroller", "Unsupported scroller");
    return nullptr;
  }
  return &g_ViewPagesState.scroller[list];
}

// Sets the list's offset and the scroller's value together but does not repaint; that is left to
// the caller.
void SetViewPagesScroll(int list, double fraction) {
  ViewPagesScroller* scroller = GetViewPagesScroller(list);
  // NaN has to be caught here, as clamping lets it through and converting it to int is undefined.
  if (scroller == nullptr || std::isnan(fraction)) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  g_ViewPagesState.scroll[list] = static_cast<int>(g_ViewPagesState.contentHeight[list] * fraction + 0.5);
  scroller->value = fraction;
}

void SetViewPagesKnobProportion(int list, double proportion) {
  ViewPagesScroller* scroller = GetViewPagesScroller(list);
  if (scroller == nullptr || std::isnan(proportion)) return;
  scroller->knobProportion = std::clamp(proportion, 0.0, 1.0);
}

// Moves the list and repaints but leaves the scroller's value alone, so the callers set that value
// first.
void ScrollViewPagesSectionTo(int list, double value) {
  if (list != 1 && list != 2) {
    Window_AssertionFailed("scrollSection:to:", "Unsupported scroller");
    return;
  }
  if (std::isnan(value)) return;
  g_ViewPagesState.scroll[list] =
      static_cast<int>(g_ViewPagesState.contentHeight[list] * std::clamp(value, 0.0, 1.0) + 0.5);
  Window_Invalidate(g_ViewPagesWindow);
}

void ScrollViewPagesSectionBy(int list, double delta) {
  ViewPagesScroller* scroller = GetViewPagesScroller(list);
  if (scroller == nullptr || std::isnan(delta)) return;
  // The scroller keeps its value within 0..1; the list follows what it reads back.
  scroller->value = std::clamp(scroller->value + delta, 0.0, 1.0);
  ScrollViewPagesSectionTo(list, scroller->value);
}

void ScrollViewPagesPage(int list, bool down) {
  if (GetViewPagesScroller(list) == nullptr) return;
  const ViewPagesState& s = g_ViewPagesState;
  // A page is the view height less 60 or 25, so some of the old rows stay in sight; a view smaller
  // than that gives a page of 0.
  const int page = std::max(0, s.height[list] - (list == 1 ? 60 : 25));
  const int range = s.contentHeight[list];
  if (range <= 0) return;  // an empty list stays at its top
  const float offset = static_cast<float>(s.scroll[list] + (down ? page : -page));
  // The offset may lie outside the list, since SetViewPagesScroll clamps it. In the lower list, a
  // height of 225 gives pages of 200, so paging down from 50 in a range of 600 lands on 250.
  SetViewPagesScroll(list, offset / static_cast<float>(range));
}

void ViewPagesScrollerAction(int list, ViewPagesScrollerPart part, double value) {
  ViewPagesScroller* scroller = GetViewPagesScroller(list);
  if (scroller == nullptr) return;
  switch (part) {
    case ViewPagesScrollerPart::None:
      return;
    case ViewPagesScrollerPart::DecrementPage:
    case ViewPagesScrollerPart::IncrementPage:
      ScrollViewPagesPage(list, part == ViewPagesScrollerPart::IncrementPage);
      // Paging does not repaint by itself, while the knob cases get their repaint from
      // ScrollViewPagesSectionTo.
      Window_Invalidate(g_ViewPagesWindow);
      return;
    case ViewPagesScrollerPart::Knob:
    case ViewPagesScrollerPart::KnobSlot:
      if (std::isnan(value)) return;
      scroller->value = std::clamp(value, 0.0, 1.0);
      ScrollViewPagesSectionTo(list, scroller->value);
      return;
    case ViewPagesScrollerPart::DecrementLine:
    case ViewPagesScrollerPart::IncrementLine:
      // Line steps are not supported and end in the assertion below, as does any part value not
      // listed.
      break;
  }
  Window_AssertionFailed("ViewPagesScrollerAction", "Unhandled scroller part");
}

void ScrollViewPagesWheel(int list, double deltaY) {
  if ((list != 1 && list != 2) || deltaY == 0) return;
  const int range = g_ViewPagesState.contentHeight[list];
  if (range <= 0) return;
  // Dividing by the range makes each wheel unit worth 16 pixels whatever the list's length: a
  // delta of -2 in a range of 320 adds 0.1, which is 32 pixels down.
  ScrollViewPagesSectionBy(list, -deltaY * (16.0 / range));
}

void DrawViewPagesList(int list, int left, int top) {
  if (list != 1 && list != 2) return;
  ViewPagesState& s = g_ViewPagesState;
  const std::vector<ViewPagesRow> rows = ViewPagesRows(list);
  Fill(left, top, s.width, s.height[list], Gdi_RGB(224, 224, 239));
  int opened = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (RowTop(list, i) >= s.height[list]) break;
    if (IsOpened(list, i, rows[i])) {
      // Put off until the other rows are drawn, because its extra height lies over the rows that
      // follow.
      opened = i;
      continue;
    }
    // Rows wholly behind the header are skipped; one partly behind it is drawn in full and then
    // covered by the header, which is painted last.
    if (RowTop(list, i) + kViewPagesRowHeight > kViewPagesHeaderHeight) DrawRow(list, i, rows[i], left, top);
  }
  if (opened >= 0) {
    // Placed again at each drawing, since scrolling moves the row and DrawRow takes the button
    // positions from the state.
    PlaceHitAreas(list, opened, rows[opened]);
    DrawRow(list, opened, rows[opened], left, top);
  }
  // The header over the rows.
  const int width = s.width;
  Fill(left, top, width, kViewPagesHeaderHeight, Gdi_RGB(200, 200, 216));
  Line(left, top, left + width - 1, top, Gdi_RGB(255, 255, 255));
  Line(left, top, left, top + kViewPagesHeaderHeight - 1, Gdi_RGB(255, 255, 255));
  Line(left, top + kViewPagesHeaderHeight - 1, left + width - 1, top + kViewPagesHeaderHeight - 1,
       Gdi_RGB(136, 136, 168));
  Line(left + width - 1, top, left + width - 1, top + kViewPagesHeaderHeight - 1, Gdi_RGB(136, 136, 168));
  Font_SelectUIFont(1);
  Write(left + 4, top + 14, Text(list == 1 ? "MGS_TLvpunread" : "MGS_vpread"), Gdi_RGB(0, 0, 64));
  Font_SelectUIFont(0);
}

// Updates the hover for a point in the list's view and returns whether anything changed, which
// tells the caller if a repaint is needed.
bool ViewPagesMouseMoved(int x, int y, int list) {
  if (PageListPressedState != 0) return false;
  ViewPagesState& s = g_ViewPagesState;
  const std::vector<ViewPagesRow> rows = ViewPagesRows(list);
  const int row = RowAt(list, rows, x, y, true);
  const int newList = row >= 0 ? list : 0;
  if (newList != s.hoverList || row != s.hoverRow) {
    s.hoverList = newList;
    s.hoverRow = row;
    // A newly entered row starts at Body, whatever lies under the pointer; its part is found by
    // the next call on the same row.
    s.hoverPart = RipRowPart::Body;
    if (row >= 0) PlaceHitAreas(list, row, rows[row]);
    return true;
  }
  if (row < 0) return false;
  // Placed again even on an unchanged row, because scrolling or a changed selection may have moved
  // or added areas.
  PlaceHitAreas(list, row, rows[row]);
  const ViewPagesRow& r = rows[row];
  RipRowPart part = RipRowPart::Body;
  if (s.projectButton.Contains(x, y)) {
    part = RipRowPart::ProjectButton;
  } else if (s.scoreButton.Contains(x, y)) {
    part = RipRowPart::ScoreButton;
  } else if (r.kind == 1 && s.cancelIcon.Contains(x, y)) {
    part = RipRowPart::CancelIcon;
  } else if (r.kind != 1 && r.selected && s.deleteIcon.Contains(x, y)) {
    part = RipRowPart::DeleteIcon;
  }
  if (part == s.hoverPart) return false;
  s.hoverPart = part;
  return true;
}

// Handles a press from start to end: it settles the hover, acts on the part found, lays the lists
// out again and then marks the press. Returns false for other click kinds and for points outside
// the rows.
bool ViewPagesMouseClick(int x, int y, int kind, int list, bool command, bool shift) {
  const bool single = kind == kViewPagesSingleClick || kind == kViewPagesSingleClickOption;
  const bool twice = kind == kViewPagesDoubleClick || kind == kViewPagesDoubleClickOption;
  if (!single && !twice) return false;
  // A press that never saw its release (the button went up outside the window) ends here.
  PageList_ReleasePress();
  ViewPagesMouseMoved(x, y, list);
  const ViewPagesState& s = g_ViewPagesState;
  const std::vector<ViewPagesRow> rows = ViewPagesRows(list);
  const int index = RowAt(list, rows, x, y, true);
  if (index < 0) return false;
  const ViewPagesRow row = rows[index];
  // Copied now because the hover update after the action may change s.hoverPart, and the press
  // must keep the part that was hit.
  const RipRowPart pressed = s.hoverPart;
  if (twice) {
    if (row.kind != 1) OpenRipScore(row.rip);
    // Passing command as true toggles only this row and leaves the rest of the selection alone.
    Select(row.rip, true, false);
  } else {
    switch (s.hoverPart) {
      case RipRowPart::Body:
        // A click in the opened row's extra area selects nothing.
        if (RowAt(list, rows, x, y, false) == index) Select(row.rip, command, shift);
        break;
      case RipRowPart::ProjectButton:
        OpenRipProject(row.rip);
        break;
      case RipRowPart::ScoreButton:
        OpenRipScore(row.rip);
        break;
      case RipRowPart::CancelIcon:
        CancelRips(row.rip);
        break;
      case RipRowPart::DeleteIcon:
        DeleteRips(row.rip);
        break;
    }
  }
  // The action may have added, removed or moved rows, so heights and scroll are worked out again
  // before the pointer is matched to a row.
  LayoutViewPagesLists(s.width, s.height[1], s.height[2]);
  ViewPagesMouseMoved(x, y, list);
  // Set last, because the hover update above would return at once with a press marked. The 1 keeps
  // the first part distinct from no press.
  PageListPressedState = 1 + static_cast<int>(pressed);
  return true;
}

void PageList_ReleasePress() { PageListPressedState = 0; }

// Shortens in steps until the name fits: first it drops the extension and trailing spaces, then it
// cuts the text before the closing digits, so that numbered names stay distinct. `width` must
// measure in the font used for drawing.
std::u16string FitRipName(const std::u16string& name, int room, int (*width)(const std::u16string&)) {
  if (width(name) <= room) return name;
  std::u16string fitted = name;
  // A dot at the very start is not taken as an extension, so such a name is not emptied.
  if (const std::size_t dot = fitted.find_last_of(u'.'); dot != std::u16string::npos && dot > 0)
    fitted.erase(dot);
  while (!fitted.empty() && fitted.back() == u' ') fitted.pop_back();
  if (width(fitted) <= room) return fitted;
  std::size_t digits = fitted.size();
  while (digits > 0 && fitted[digits - 1] >= u'0' && fitted[digits - 1] <= u'9') --digits;
  // For "Take five 12.wav" the tail is "12" and the head "Take five ", and the tries run "Take
  // five…12", "Take fiv…12" and so on.
  const std::u16string tail = fitted.substr(digits);
  std::u16string head = fitted.substr(0, digits);
  while (!head.empty()) {
    head.pop_back();
    const std::u16string candidate = head + u'\u2026' + tail;
    if (width(candidate) <= room) return candidate;
  }
  // The last resort is returned unmeasured, so with a long row of digits it can still be wider
  // than the room.
  return u'\u2026' + tail;
}

// Describes both lists as text from the same rows that are drawn, for example "  row 1: Song: 45 %
// ripped, selected". A rip at 0 % reads as queued, since its progress value is the same.
std::string ViewPagesDumpText() {
  std::string text;
  for (int list = 1; list <= 2; ++list) {
    const std::vector<ViewPagesRow> rows = ViewPagesRows(list);
    text += "list " + Str_Utf16ToUtf8(Text(list == 1 ? "MGS_TLvpunread" : "MGS_vpread")) + ": " +
            std::to_string(rows.size()) + (rows.size() == 1 ? " rip\n" : " rips\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ViewPagesRow& r = rows[i];
      std::string state = r.kind == 1
                              ? (r.progress == 0 ? "queued" : std::to_string(r.progress) + " % ripped")
                          : r.kind == 4 ? "finished, notes"
                                        : "finished";
      text += "  row " + std::to_string(i + 1) + ": " + Str_Utf16ToUtf8(r.name) + ": " + state;
      if (r.hasProject) text += ", project";
      if (r.hasScore) text += ", score";
      if (r.selected) text += ", selected";
      if (r.currentProject) text += ", current";
      text += "\n";
    }
  }
  return text;
}

void ResetViewPagesForTests() {
  g_ViewPagesState = ViewPagesState();
  // Reset separately because the press mark lives outside g_ViewPagesState; left set, it would
  // block the hover.
  PageListPressedState = 0;
}
