// Staff line changes within a system: a staff row of the current page moves its music of the
// row's system into another staff, making room among the system's other rows or exchanging
// staves so that every system's staves stay in ascending order; and the stream-level services
// this is built from (a staff's section of one system, moving a section between staves,
// rebuilding a staff's page starts, the empty-staff test).
//
// The page lines are the staff rows of the current page (`g_ScoreStaffRows`: per row its staff
// slot and system); the current line is `g_ScoreEditor.currentLine` (staff_stream_editor.h).
// These operations change the rows' staves and empty the row list at the end so that the next
// layout rebuilds it. The caller takes the undo snapshot. Failures are reported by key:
// "ER_memss", "ER_memts", "ER_badshft", "ER_noinstf", "ER_noinstp" (and "ER_stafflong" for a
// move that would make a stream longer than the editor allows). Main thread only.
#pragma once

#include <cstdint>

// A range of a staff stream: [start, end).
struct SectionRange {
  int32_t start = 0;
  int32_t end = 0;
};

// The section of staff `staff` that belongs to system `system` (0-based) of page `page`
// (1-based): behind the system-th system end counted from the page start, up to the next system
// end (or the page mark, when the page's last system has no system end of its own; or the used
// length). A system the page does not have gives [used length - 1, used length).
SectionRange FindSystemSection(int page, int system, int staff);
// Page 0 starts at 0, each later page behind the next page mark 0x88 not followed by 0x90.
void RebuildStaffPageStarts(int staff);
// Moves the bytes of `from`'s section of `system` on the current page to the front of `to`'s
// section of the same system. False after "ER_memts" (nothing changed).
bool MoveSystemSection(int from, int to, int system);
// True for a staff 1 to g_StaffCount - 1 whose stream holds nothing but layout marks.
bool IsStaffEmpty(int staff);
// Redraws the staff-name labels (the score window, when it is visible).
void RefreshStaffNameLabels();
// Whether `staff` is shown on a later (earlier) row of the current line's system.
bool IsStaffShownLater(int staff);
bool IsStaffShownEarlier(int staff);
// Makes the row that shows `staff` in `system` the current line.
void SelectLineOfStaff(int system, int staff);
// Moves the current line's music from staff `from` to staff `to`, the rows of the system between
// them pushed on so that the staves stay in order; then the page is laid out again.
void ChangeLineStaff(int from, int to);
// Moves the current line's music of its system from staff `a` to staff `b` (see the .cpp).
// `repeat` marks a call made by the operation itself: it empties the page lines at the end.
void SwapLineStaves(int a, int b, bool repeat);
