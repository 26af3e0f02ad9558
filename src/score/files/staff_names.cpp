// Document names and the file form of the staff descriptor.
#include <cstddef>

#include "score/files/score_file.h"
#include "score/score_document.h"

namespace {

// Cleans a name for use as a document name and converts a staff descriptor to and from one 32-bit
// word. The word holds the three reserved fields in bits 0-14, the line count in bits 18-20 and
// the staff flags in bits 21-23, with bit 17 for shown tab rhythm. Packing adapts the line count
// to the file version, so unpacking an older form may not give back the count that went in.
bool IsSpace(TCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

// The result is a static buffer that the next call overwrites. Trailing digits and spaces are cut
// after the replacement, so "Song: 12" gives "Song_"; a null name or one of digits alone gives an
// empty string.
const TCHAR* MakeDocumentName(const TCHAR* name) {
  static TCHAR result[kScoreNameUnits];
  size_t n = 0;
  while (name != nullptr && name[n] != 0 && n + 1 < kScoreNameUnits) {
    const TCHAR c = name[n];
    const bool replaced = c == u'"' || c == u'\'' || c == u'/' || c == u':' || c == u'\\';
    result[n] = replaced ? u'_' : c;
    ++n;
  }
  while (n > 0 && (IsSpace(result[n - 1]) || (result[n - 1] >= u'0' && result[n - 1] <= u'9'))) --n;
  result[n] = 0;
  return result;
}

uint32_t PackStaffDescriptor(const StaffDescriptor& d, int version, bool tabRhythmHidden) {
  int32_t lines = d.lineCount & 7;
  // Before version 4, counts of 1 to 3 become 5; before version 3, every non-zero count does. Six
  // lines stay 6 in version 3 but become 5 in version 2.
  if (version < 4 && lines >= 1 && lines <= 3) lines = 5;
  if (version < 3 && lines != 0) lines = 5;
  uint32_t packed = static_cast<uint32_t>(d.reservedA & 0x1F) |
                    static_cast<uint32_t>(d.reservedB & 0x1F) << 5 |
                    static_cast<uint32_t>(d.reservedC & 0x1F) << 10 | static_cast<uint32_t>(lines) << 18;
  if (d.reducedSize) packed |= 1u << 21;
  if (d.baseStaff) packed |= 1u << 22;
  if (d.tabStaff) {
    packed |= 1u << 23;
    if (version >= 3 && !tabRhythmHidden) packed |= 1u << 17;
  }
  return packed;
}

// Bit 17 is not carried into the descriptor, so a caller that needs it must read it from the
// packed word.
StaffDescriptor UnpackStaffDescriptor(uint32_t packed) {
  StaffDescriptor d;
  d.reservedA = static_cast<int16_t>(packed & 0x1F);
  d.reservedB = static_cast<int16_t>((packed >> 5) & 0x1F);
  d.reservedC = static_cast<int16_t>((packed >> 10) & 0x1F);
  d.lineCount = static_cast<int32_t>((packed >> 18) & 7);
  d.reducedSize = static_cast<int16_t>((packed >> 21) & 1);
  d.baseStaff = static_cast<int16_t>((packed >> 22) & 1);
  d.tabStaff = static_cast<int16_t>((packed >> 23) & 1);
  return d;
}
