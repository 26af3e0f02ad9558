// The staff stream editor's state and the table bookkeeping of every stream edit.
#include "score/staff/score_edit_state.h"

#include <algorithm>
#include <cstring>

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

// Holds the one editing state that the staff editing code shares, and keeps the page's parallel
// tables in step while a stream is edited. Opening or removing an item shifts the item table, the
// page's object list and the staff rows' first-item indices together, so one index means the same
// item in all three. Page starts are shifted separately, by the byte change of the stream. The
// finish step then lays out margins, writes the page data and measures the items again, so it
// belongs after the table changes.
ScoreEditorState g_ScoreEditor;

void ResetScoreEditorForTests() {
  ScoreEditorState& e = g_ScoreEditor;
  e.insertBefore = false;
  e.caretLine = -2;
  e.editBuffer = nullptr;
  e.editLength = 0;
  e.sheetStoresNew = false;
  std::fill(std::begin(e.caretBox), std::end(e.caretBox), 0);
  e.snapshotOwed = false;
  e.keypadVoice = 0;
  e.pointerX = e.pointerY = 0;
  e.currentLine = -1;
  // Templates are indexed by object kind, the low three bits of byte 0: 0x04 & 7 = 4 for the
  // chord, 0x55 & 7 = 5 for the rest. The chord's head count, 0x04 >> 3, is 0.
  for (auto& t : e.templates) std::fill(std::begin(t), std::end(t), 0);
  const uint8_t chord[] = {0x04, 0x14, 0x00, 0x00, 0x00};
  std::copy(std::begin(chord), std::end(chord), e.templates[4]);
  e.templates[5][0] = 0x55;
  e.templates[5][1] = 0x00;
  std::fill(std::begin(e.scratchText), std::end(e.scratchText), 0);
}

// ---- Tables -----------------------------------------------------------------------------------

void OpenItemEntry(int index, int staff, int32_t offset, int32_t line, const int32_t box[4]) {
  ScorePageBoxes& t = g_ScorePageBoxes;
  index = std::clamp(index, 0, t.count);
  // After the clamp this holds only when appending to a full table; nothing is opened then, in the
  // object list or the rows either.
  if (index >= kMaxObjectBoxes) return;
  // In a full table the count stops one short, so the last entry is overwritten instead of being
  // moved past the end.
  const int moved = std::min(t.count, kMaxObjectBoxes - 1) - index;
  std::memmove(&t.boxes[index + 1], &t.boxes[index],
               sizeof(ObjectBox) * static_cast<size_t>(std::max(0, moved)));
  ObjectBox& b = t.boxes[index];
  // Fields not set below are inherited from the item before. At index 0 the slot still holds the
  // old first entry, because the move copies it up without clearing it.
  const ObjectBox neighbour = index > 0 ? t.boxes[index - 1] : t.boxes[index];
  b = neighbour;
  b.staffSlot = staff;
  b.offset = offset;
  b.staffRow = line;
  t.count = std::min(t.count + 1, kMaxObjectBoxes);
  PageLayout& layout = g_PageLayout;
  const int items = std::clamp<int>(layout.itemCount, 0, kPageMaxItems);
  // The object list has its own count and limit; an index past its end would leave a gap, so the
  // list is then left alone.
  if (index <= items) {
    const int listMoved = std::min(items, kPageMaxItems - 1) - index;
    if (listMoved > 0) {
      std::memmove(&layout.objectBoxes[index + 1], &layout.objectBoxes[index],
                   sizeof(layout.objectBoxes[0]) * static_cast<size_t>(listMoved));
      std::memmove(&layout.itemValues[index + 1], &layout.itemValues[index],
                   sizeof(float) * static_cast<size_t>(listMoved));
    }
    if (index < kPageMaxItems) {
      std::copy(box, box + 4, layout.objectBoxes[index]);
      layout.itemValues[index] = 0;
    }
    layout.itemCount = static_cast<int16_t>(std::min(items + 1, kPageMaxItems));
  }
  for (int r = 0; r < g_ScoreStaffRows.count; ++r) {
    ScoreStaffRow& row = g_ScoreStaffRows.rows[r];
    // A row starting exactly at the index moves on unless the new item belongs to it, in which
    // case the item becomes its first. With firsts 0, 5, 9, inserting at 5 for row 1 gives 0, 5,
    // 10; for row 0 it gives 0, 6, 10.
    if (row.firstObject > index || (row.firstObject == index && r != line)) ++row.firstObject;
  }
}

void RemoveItemEntry(int index) {
  ScorePageBoxes& t = g_ScorePageBoxes;
  if (index < 0 || index >= t.count) return;
  std::memmove(&t.boxes[index], &t.boxes[index + 1],
               sizeof(ObjectBox) * static_cast<size_t>(t.count - index - 1));
  --t.count;
  PageLayout& layout = g_PageLayout;
  const int items = std::clamp<int>(layout.itemCount, 0, kPageMaxItems);
  if (index < items) {
    std::memmove(&layout.objectBoxes[index], &layout.objectBoxes[index + 1],
                 sizeof(layout.objectBoxes[0]) * static_cast<size_t>(items - index - 1));
    std::memmove(&layout.itemValues[index], &layout.itemValues[index + 1],
                 sizeof(float) * static_cast<size_t>(items - index - 1));
    layout.itemCount = static_cast<int16_t>(items - 1);
  }
  for (int r = 0; r < g_ScoreStaffRows.count; ++r) {
    // A row whose first item is the removed one keeps its index, which now names the item that
    // followed.
    if (g_ScoreStaffRows.rows[r].firstObject > index) --g_ScoreStaffRows.rows[r].firstObject;
  }
}

void ShiftLaterPageStarts(int stream, int32_t delta) {
  // The entry at the current page number is shifted as well; those below it keep their offsets.
  for (int p = std::max(0, g_ScoreCurrentPage); p < g_ScorePageCount; ++p) {
    g_ScorePageStarts[p].offsets[stream] += delta;
  }
}

void FinishScoreEdit(bool tookSnapshot) {
  // Read before the margins are recomputed, since only the difference tells how far the content
  // moved. An offset going from 100 to 120 gives dx = 20, and a caret left edge of 300 becomes
  // 280.
  const int32_t offsetX = g_PageLayout.offsetX, offsetY = g_PageLayout.offsetY;
  AutoPageMargins();
  WritePageData(false, nullptr);
  SyncViewOriginToScroll();
  RebuildObjectBoxes();
  // The margins moved the page's content: the caret box (the caret's object-list entry, which the
  // next write of the caret puts back) and the remembered pointer move with it, or the next edit of
  // the same caret (a drag's next tick, the next Up) would put the item back where the page was.
  const int32_t dx = g_PageLayout.offsetX - offsetX, dy = g_PageLayout.offsetY - offsetY;
  ScoreEditorState& e = g_ScoreEditor;
  e.caretBox[0] -= dx;
  e.caretBox[1] -= dx;
  e.caretBox[2] -= dy;
  e.caretBox[3] -= dy;
  e.pointerX -= dx;
  e.pointerY -= dy;
  UpdateScoreHover(1, 0);
  SetScoreSavedState(0);
  if (tookSnapshot) {
    Window_Invalidate(g_PageImageWindow);
    g_ScoreUndoUpToDate = false;
  }
}

uint8_t* ScoreEditedObject() { return g_ScoreEditor.editBuffer; }

// A length of 0 also occurs with no object loaded, so the buffer must be set too.
bool ScoreNewItemFlag() { return g_ScoreEditor.editBuffer != nullptr && g_ScoreEditor.editLength == 0; }
