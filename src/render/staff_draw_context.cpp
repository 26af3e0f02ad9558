// The View options of score drawing, the walk memory's reset, and the checked step from one
// object of a staff stream to the next.
#include "render/staff_draw_context.h"

#include <algorithm>
#include <cmath>

#include "render/score_draw_state.h"
#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

ScoreViewOptions g_ScoreViewOptions;

void ResetStaffWalkMemory(StaffWalkMemory* memory) {
  ResetSpannerCollections(&memory->spans);
  for (int slot = 0; slot < kMaxStaffSlots; ++slot) {
    memory->keys[slot] = KeyMemory{};
    memory->clefType[slot] = 1;
    memory->endings[slot] = OpenEnding{};
  }
  memory->fingering = PendingFingering{};
}

std::int32_t NextObjectOffset(const StaffDrawContext& context, std::int32_t offset, std::int32_t end) {
  end = std::min(end, context.streamLength);
  if (context.stream == nullptr || offset < 0 || offset >= end) return -1;
  const int length =
      ScoreObjectLengthIn(context.stream + offset, static_cast<size_t>(end - offset), context.version);
  if (length < 1 || length > end - offset) return -1;
  return offset + length;
}

double PagePositionScale() {
  const ScoreMetrics& m = g_ScoreMetrics;
  // Stored positions are page pixels x 127 / resolution; the walk draws in document units.
  if (m.pixelToDocument > 0 && m.resolution > 0) return m.resolution / 127 * m.pixelToDocument;
  return m.halfUnitScale > 0 ? m.unitScale / m.halfUnitScale : 2;
}

double OffsetPositionScale() {
  const ScoreMetrics& m = g_ScoreMetrics;
  // Stored offsets are steps of five tenths of a millimetre on the page.
  if (m.pixelToDocument > 0 && m.resolution > 0) return 5 * m.resolution / 254 * m.pixelToDocument;
  return m.fifthUnitScale > 0 ? m.unitScale / m.fifthUnitScale : 5;
}

bool StaffMusicVisible(const StaffDrawContext& c) { return c.drawMusic && c.rowDrawn; }

double StaffMiddleY(const StaffDrawContext& c) { return c.staffTop - c.staffHeight / 2; }

int NextBoxNumber() { return std::min(g_ScorePageBoxes.count, kMaxObjectBoxes - 1); }

void RecordBox(const StaffDrawContext& c, double left, double right, double top, double bottom) {
  AddObjectBox(static_cast<int>(std::floor(left)), static_cast<int>(std::ceil(right)),
               static_cast<int>(std::floor(-top)), static_cast<int>(std::ceil(-bottom)), c.row, c.slot,
               c.offset);
}

int RecordEmptyBox(const StaffDrawContext& c) {
  const int box = NextBoxNumber();
  AddObjectBox(-100, -100, 0, 0, c.row, c.slot, c.offset);
  return box;
}

bool RowStyleWordSet(const PageLayout* layout, int row) {
  return layout != nullptr && row >= 0 && row < layout->staffEntryCount && row < kPageMaxStaffEntries &&
         layout->staffEntries[row].words[4] != 0;
}
