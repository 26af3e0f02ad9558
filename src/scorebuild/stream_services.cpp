// Stream services for score creation.
#include "scorebuild/stream_services.h"

#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"

namespace {

// Reads time signatures back out of the staff streams and opens those streams for another page.
// FindSystemTimeSignature walks the objects of each stream and keeps the best candidate across
// them, while OpenStaffStreamsForPage grows and reopens every slot. Both work on the shared
// g_ScoreDocument, and the page must already be counted in g_ScorePageCount for its starts to be
// recorded.
constexpr int32_t kOpeningRoom = 128;

bool IsVisibleTimeSignature(const uint8_t* object, int length) {
  return length >= 2 && ScoreObjectKindOf(object[0]) == ScoreObjectKind::kTimeSignature &&
         (object[1] & 0x80) == 0;
}

// Reads two bytes, which the length test in IsVisibleTimeSignature guarantees. Numerator 4 with
// code 2 gives a bar length of 4 << 2 << 3 = 128.
void ReadTimeSignature(const uint8_t* object, int32_t* numerator, int32_t* code, int32_t* barLength) {
  *numerator = object[0] >> 3;
  *code = object[1] & 7;
  *barLength = *numerator << *code << 3;
}

}  // namespace

bool FindSystemTimeSignature(int32_t system, int32_t* numerator, int32_t* denominatorCode, int32_t* barLength,
                             int32_t streamCount) {
  if (streamCount < 2) return false;
  bool found = false;
  int32_t keptEnds = -1;
  for (int32_t k = 1; k < streamCount && k < kScoreStreamCount; ++k) {
    const StaffStream& stream = g_ScoreDocument.staves[k];
    if (stream.bytes == nullptr) continue;
    int32_t ends = 0;
    bool stop = false;
    ForEachScoreObject(stream.bytes, static_cast<size_t>(stream.length), g_ScoreStreamVersion, 0,
                       [&](size_t, const uint8_t* object, int length) {
                         if (system == 0) {
                           if (ScoreObjectKindOf(object[0]) == ScoreObjectKind::kBarLine) {
                             stop = true;
                             return false;
                           }
                           if (IsVisibleTimeSignature(object, length)) {
                             ReadTimeSignature(object, numerator, denominatorCode, barLength);
                             found = true;
                             return false;
                           }
                           return true;
                         }
                         if (object[0] == LayoutMarkSystemEnd && ++ends >= system) return false;
                         // The signature behind the most system ends wins, and a later one wins a
                         // tie. For system 2, one found after the first system end in stream 2
                         // replaces one from system 0 in stream 1, but not the reverse.
                         if (IsVisibleTimeSignature(object, length) && ends >= keptEnds) {
                           ReadTimeSignature(object, numerator, denominatorCode, barLength);
                           keptEnds = ends;
                           found = true;
                         }
                         return true;
                       });
    // For system 0 a bar line ends the whole search, not just this stream; the next stream is
    // tried only when this one had neither signature nor bar line.
    if (system == 0 && (found || stop)) return found;
  }
  return found;
}

int32_t AssemblyStreamCount() { return g_PageLayout.streamCount; }

bool OpenStaffStreamsForPage() {
  for (int slot = 0; slot < kScoreStreamCount; ++slot) {
    if (!GrowStaffStream(slot, kOpeningRoom)) return false;
    OpenStaffStreamEnd(slot);
    // Read after the end mark is gone, so the recorded offset is where the new page's first object
    // will go.
    const StaffStream& stream = g_ScoreDocument.staves[slot];
    // Without a page entry there is no start to record.
    if (g_ScorePageCount >= 1 && g_ScorePageCount <= kScoreMaxPages) {
      g_ScorePageStarts[g_ScorePageCount - 1].offsets[slot] = stream.length;
    }
  }
  return true;
}
