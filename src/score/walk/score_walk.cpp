// The search for a system's copy on another staff.
#include "score/walk/score_walk.h"

#include <cstddef>
#include <cstdint>

#include "score/score_document.h"
#include "score/score_object.h"

namespace {

// The offset where system `system` of `s` starts (0, or just after its system-th system end);
// -1 when the stream has fewer system ends.
int32_t SystemStart(const StaffStream& s, int version, int system) {
  // No system end precedes system 0.
  if (system == 0) return 0;
  int seen = 0;
  int32_t start = -1;
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), version, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       // For system 2 the second system end is the one wanted. The mark is one
                       // byte long, so the system begins at the next offset, which may be the
                       // stream's length when the mark comes last.
                       if (o[0] == LayoutMarkSystemEnd && ++seen == system) {
                         start = static_cast<int32_t>(at + 1);
                         return false;
                       }
                       return true;
                     });
  return start;
}

uint8_t ByteAt(const StaffStream& s, int32_t at) {
  // An offset outside the stream reads as a staff end, so a system that begins at the stream's end
  // counts as empty.
  return at >= 0 && at < s.length ? s.bytes[at] : LayoutMarkStaffEnd;
}

}  // namespace

bool FindBarOnOtherStaff(const ScoreDocument& doc, int staff, int32_t position, int* outStaff,
                         int32_t* outPosition, const int32_t* minimumPositions) {
  const int slots = doc.staffCount < kScoreStreamCount ? doc.staffCount : kScoreStreamCount;
  int system = 0;
  int32_t walked = 0;
  if (staff >= 0 && staff < kScoreStreamCount) {
    const StaffStream& own = doc.staves[staff];
    ForEachScoreObject(own.bytes, static_cast<size_t>(own.length), doc.streamVersion, 0,
                       [&](size_t at, const uint8_t* o, int length) {
                         // Only objects that start before `position` count: with a system end at
                         // offset 40, position 40 still belongs to the system it closes and
                         // position 41 to the next one.
                         if (static_cast<int64_t>(at) >= position) return false;
                         if (o[0] == LayoutMarkSystemEnd) ++system;
                         walked = static_cast<int32_t>(at) + length;
                         return true;
                       });
  }
  // The search begins at slot 1, so with two slots or fewer it has at most one staff to look at
  // and is not made.
  if (slots - 1 < 2) {
    *outStaff = 1;
    *outPosition = walked;
    return false;
  }
  for (int other = 1; other < slots; ++other) {
    if (other == staff) continue;
    const StaffStream& s = doc.staves[other];
    int32_t start = SystemStart(s, doc.streamVersion, system);
    if (start < 0) continue;
    uint8_t first = ByteAt(s, start);
    // A page start may lead the system; the byte after it then decides whether the system is
    // empty.
    if (first == LayoutMarkPageStart) first = ByteAt(s, start + 1);
    if (first == LayoutMarkSystemEnd || first == LayoutMarkStaffEnd) continue;
    if (ByteAt(s, start) == LayoutMarkPageStart) ++start;
    // The floor is applied after the emptiness test, which therefore looks at the system's own
    // start and not at the raised offset.
    if (minimumPositions != nullptr && start < minimumPositions[other]) start = minimumPositions[other];
    *outStaff = other;
    *outPosition = start;
    return true;
  }
  *outStaff = slots;
  // Here `*outPosition` keeps whatever the caller had in it.
  return false;
}
