// The page item table's services, the content box and the automatic page margins.
#include "score/pages/page_items.h"

#include <algorithm>
#include <cmath>

#include "platform/files/byte_reader.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "score/view/score_view.h"

// Keeps the current page's content on the set margins and answers questions about single objects
// from their bytes. RebuildObjectBoxes refills the item table by measuring, then AutoPageMargins
// compares PageContentBounds with `g_PageMargins` and shifts the item boxes and staff words.
// RewriteStoredPagePositions comes last, since it copies those shifted places into the stream
// bytes. The predicates at the end share no state with this path; they read the object's kind from
// the low three bits of its first byte.
PageMarginSettings g_PageMargins;

void SetAutomaticPageMargins(bool on) { g_PageMargins.automatic = g_PageMargins.automaticCopy = on; }

namespace {

// Sub-kinds of the kind-7 objects that store their own page position: page texts and the staff
// origin mark (16).
bool StoresPagePosition(int subKind) {
  switch (subKind) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 16:
    case 17:
    case 20:
    case 25:
      return true;
    default:
      return false;
  }
}

int ItemOf(int staff, int32_t offset) {
  // The table is searched from the front, so the first match wins; -1 tells the caller to fall
  // back on the stored position.
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    if (g_ScorePageBoxes.boxes[i].staffSlot == staff && g_ScorePageBoxes.boxes[i].offset == offset) return i;
  }
  return -1;
}

// Step 6 of the automatic margins: every object of the current page that stores its page
// position (in fifths of a millimetre, 127 to the inch) takes its new place: a page text its
// item's anchor box, a staff origin mark its staff line's entry, any other its stored place less
// the shift. Fields that do not lie inside the object are left alone.
void RewriteStoredPagePositions(int dx, int dy, double r) {
  const int page = g_ScoreCurrentPage;
  if (page < 1 || page > g_ScorePageCount) return;
  const int version = g_ScoreStreamVersion;
  const int field = TextFieldOffset(version);
  for (int k = 0; k < kScoreStreamCount; ++k) {
    StaffStream& stream = g_ScoreDocument.staves[k];
    if (stream.bytes == nullptr) continue;
    // The walk covers the current page alone: from its start to the next page's start, or to the
    // stream's end on the last page. Clamping keeps both ends inside the stream and in order.
    const int32_t from = std::clamp(g_ScorePageStarts[page - 1].offsets[k], 0, stream.length);
    const int32_t to = page < g_ScorePageCount
                           ? std::clamp(g_ScorePageStarts[page].offsets[k], from, stream.length)
                           : stream.length;
    ForEachScoreObject(
        stream.bytes, static_cast<size_t>(to), version, static_cast<size_t>(from),
        [&](size_t at, const uint8_t* object, int length) {
          const int subKind = object[0] >> 3;
          if ((object[0] & 7) != 7 || !StoresPagePosition(subKind) || field + 4 > length) return true;
          uint8_t* words = stream.bytes + at + field;
          ByteReader stored(words, 4);
          // Stored units become pixels here and are turned back below. At r = 254 a stored 100 is
          // 200 pixels; a shift of 10 leaves 190, which is stored as 95.
          double x = stored.U16() * r / 127;
          double y = stored.U16() * r / 127;
          const int item = ItemOf(k, static_cast<int32_t>(at));
          if (item >= 0 && subKind != 16 && item < g_PageLayout.itemCount) {
            x = std::max(0, g_PageLayout.objectBoxes[item][0]);
            y = std::max(0, g_PageLayout.objectBoxes[item][2]);
          } else if (item >= 0 && subKind == 16) {
            const int row = g_ScorePageBoxes.boxes[item].staffRow;
            if (row >= 0 && row < std::min(g_PageLayout.staffEntryCount, kPageMaxStaffEntries)) {
              x = g_PageLayout.staffEntries[row].words[0];
              y = g_PageLayout.staffEntries[row].words[1];
            }
          } else {
            x = std::max(0.0, x - dx);
            y = std::max(0.0, y - dy);
            // A fraction of half a pixel or more gets another 0.5, which carries it past the next
            // whole pixel: 10.7 becomes 11.2, while 10.3 stays.
            if (static_cast<int>(2 * x) % 2 == 1) x += 0.5;
            if (static_cast<int>(2 * y) % 2 == 1) y += 0.5;
          }
          const int storedX = std::clamp(static_cast<int>(x * 127 / r), 0, 0xFFFF);
          const int storedY = std::clamp(static_cast<int>(y * 127 / r), 0, 0xFFFF);
          // Written byte by byte, low byte first; the clamp above keeps each value within 16 bits.
          words[0] = static_cast<uint8_t>(storedX & 0xFF);
          words[1] = static_cast<uint8_t>(storedX >> 8);
          words[2] = static_cast<uint8_t>(storedY & 0xFF);
          words[3] = static_cast<uint8_t>(storedY >> 8);
          return true;
        });
  }
}

}  // namespace

void RebuildObjectBoxes() {
  if (!g_PageMargins.automatic) return;
  ClearScorePageBoxes();
  g_Hooks.measureScorePage();
  AutoPageMargins();
}

int StaffLabelRoom(const TCHAR* label, bool grouped, double r) {
  int units = 0;
  while (label != nullptr && units < kStaffNameUnits && label[units] != 0) ++units;
  // At r = 254 the minimum is 20 pixels. A ten-character label needs 149.4, and the brace adds
  // 25.4, so a grouped staff gets 174 after truncation.
  double room = std::max(20 / (2 * 127 / r), units * r / 17);
  if (grouped) room += r / 10;
  return static_cast<int>(room);
}

PageRect PageContentBounds(const PageLayout& layout) {
  // Starts inverted, so the first box or staff replaces every side. With no content it is returned
  // inverted.
  PageRect b;
  const int items = std::clamp<int>(layout.itemCount, 0, kPageMaxItems);
  for (int i = 0; i < items; ++i) {
    // Box order is left, right, top, bottom, unlike PageRect. A negative left marks an item
    // without a box.
    const int32_t* box = layout.objectBoxes[i];
    if (box[0] < 0) continue;
    b.left = std::min(b.left, box[0]);
    b.right = std::max(b.right, box[1]);
    b.top = std::min(b.top, box[2]);
    b.bottom = std::max(b.bottom, box[3]);
  }
  const double r = layout.resolution > 0 ? layout.resolution : 300;
  const int entries = std::clamp(layout.staffEntryCount, 0, kPageMaxStaffEntries);
  for (int n = 0; n < entries; ++n) {
    const PageStaffEntry& e = layout.staffEntries[n];
    const int slot = n < g_ScoreStaffRows.count ? g_ScoreStaffRows.rows[n].slot : -1;
    const TCHAR* label = nullptr;
    if (slot >= 0 && slot < kScoreStreamCount) {
      // A staff new on this page is measured with its full name, others with the abbreviation, so
      // the left edge depends on which staves appeared earlier.
      label = IsStaffGroupNewOnPage(n, &layout) ? g_ScoreDocument.staffNames[slot]
                                                : AbbreviateStaffName(g_ScoreDocument.staffNames[slot]);
    }
    const int labelWidth = StaffLabelRoom(label, g_Hooks.isMultiStaffInstrument(n), r);
    // The staff words already hold the page offset (reading adds it), and the margins move them
    // with the item boxes: they are taken as they stand, so a page put on its margins stays there.
    b.left = std::min(b.left, e.words[0] - labelWidth);
    b.right = std::max(b.right, static_cast<int>(e.words[2]));
    // Half an inch is kept free above and below each staff, even where no item reaches that far.
    b.top = std::min(b.top, static_cast<int>(e.words[1] - r / 2));
    b.bottom = std::max(b.bottom, static_cast<int>(e.words[3] + r / 2));
  }
  return b;
}

void AutoPageMargins() {
  PageLayout& layout = g_PageLayout;
  if (!g_PageMargins.automatic || g_ScorePageBoxes.count == 0 || layout.staffEntryCount <= 0) return;
  const double r = layout.resolution > 0 ? layout.resolution : 300;
  const PageRect b = PageContentBounds(layout);
  const auto toUnits = [r](int tenths) { return static_cast<int>(std::lround(tenths / (254 / r))); };
  // dx is how far the content lies right of its margin. At r = 254 a tenth of a millimetre is one
  // pixel: content from 165 to 2000 with margins of 145 gives dx = 20 and a width of 2000 + 145 -
  // 20 = 2125.
  int dx = b.left - toUnits(g_PageMargins.left);
  int dy = b.top - toUnits(g_PageMargins.top);
  // Shifts under 8 pixels and size changes under 8 tenths of a millimetre are dropped, so small
  // measuring differences do not move the page.
  if (std::abs(dx) < 8) dx = 0;
  if (std::abs(dy) < 8) dy = 0;
  int width = static_cast<int>(std::lround((b.right + toUnits(g_PageMargins.right) - dx) * 254 / r));
  int height = static_cast<int>(std::lround((b.bottom + toUnits(g_PageMargins.bottom) - dy) * 254 / r));
  if (std::abs(width - layout.pageWidth) < 8) width = layout.pageWidth;
  if (std::abs(height - layout.pageHeight) < 8) height = layout.pageHeight;
  // A page already in place must leave here: going on would rewrite stream bytes and request
  // another relayout each time the page is measured.
  if (dx == 0 && dy == 0 && width == layout.pageWidth && height == layout.pageHeight) return;
  // The offset adds up the shifts, while boxes and staff words have them subtracted, so the
  // unshifted place can be recovered from both.
  layout.offsetX += dx;
  layout.offsetY += dy;
  layout.pageWidth = width;
  layout.pageHeight = height;
  const int items = std::clamp<int>(layout.itemCount, 0, kPageMaxItems);
  for (int i = 0; i < items; ++i) {
    int32_t* box = layout.objectBoxes[i];
    if (box[0] < 0) continue;
    box[0] -= dx;
    box[1] -= dx;
    box[2] -= dy;
    box[3] -= dy;
  }
  const int entries = std::clamp(layout.staffEntryCount, 0, kPageMaxStaffEntries);
  for (int n = 0; n < entries; ++n) {
    int16_t* w = layout.staffEntries[n].words;
    // Words 0, 2 and 8 are x values, 1, 3 and 9 are y values; the other words do not move with the
    // page.
    for (int k : {0, 2, 8}) w[k] = static_cast<int16_t>(w[k] - dx);
    for (int k : {1, 3, 9}) w[k] = static_cast<int16_t>(w[k] - dy);
  }
  RewriteStoredPagePositions(dx, dy, r);
  g_Hooks.requestScoreRelayout();
}

int GetStaffVoiceMask(const std::uint8_t* const* streams, const std::int32_t* lengths, int staff) {
  if (streams == nullptr || lengths == nullptr || staff < 0 || staff >= kScoreStreamCount) return 0;
  const std::uint8_t* bytes = streams[staff];
  const std::int32_t length = lengths[staff];
  if (bytes == nullptr || length <= 0) return 0;
  int mask = 0;
  ForEachScoreObject(bytes, static_cast<size_t>(length), g_ScoreStreamVersion, 0,
                     [&](size_t, const std::uint8_t* object, int objectLength) {
                       // The voice is in bits 3 and 4 of the fifth byte: 0x10 there is voice 2 and
                       // sets mask bit 4. Once all four voices are found the walk stops.
                       if ((object[0] & 7) == 4 && objectLength >= 5) mask |= 1 << ((object[4] >> 3) & 3);
                       return mask != 15;
                     });
  return mask;
}

bool AreAllHeadsSelected(const std::uint8_t* object) {
  int n = kHeadFlagCount;
  if (object != nullptr && (object[0] & 7) == 4) n = object[0] >> 3;
  for (int i = 0; i < n && i < kHeadFlagCount; ++i) {
    if (g_HeadFlags[i] == 0) return false;
  }
  return true;
}

bool IsObjectShown(const std::uint8_t* object) {
  // Each kind keeps its hidden flag in a different bit, so the kind has to be known before a flag
  // is read. Kinds 4, 6 and 7 have no flag here and count as shown.
  switch (object[0] & 7) {
    case 0:
    case 2:
      return (object[0] & 0x80) == 0;
    case 1:
      return (object[1] & 0x08) == 0;
    case 3:
      return (object[1] & 0x88) == 0;
    case 5:
      // For kind 5, bit 3 of the first byte overrides the hidden flag in the second.
      return (object[0] & 0x08) != 0 || (object[1] & 0x20) == 0;
    default:
      return true;
  }
}

bool IsInvisibleMarker(const std::uint8_t* object) {
  // This is not the reverse of IsObjectShown: a kind-6 object with sub-kind 15 is an invisible
  // marker, yet IsObjectShown reports it as shown.
  if ((object[0] & 7) == 6) return (object[0] >> 3) == 15;
  if ((object[0] & 7) == 3) return (object[1] & 0x80) != 0;
  return false;
}
