// The item-table lookup of an item's object in its staff stream.
#include "score/pages/page_item_object.h"

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

uint8_t* PageItemObject(int item) {
  if (item < 0 || item >= g_ScorePageBoxes.count) return nullptr;
  const ObjectBox& box = g_ScorePageBoxes.boxes[item];
  if (box.staffSlot < 0 || box.staffSlot >= kScoreStreamCount) return nullptr;
  StaffStream& stream = g_ScoreDocument.staves[box.staffSlot];
  if (box.offset < 0 || box.offset >= stream.length) return nullptr;
  return stream.bytes + box.offset;
}
