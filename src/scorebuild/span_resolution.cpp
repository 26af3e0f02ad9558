// Span marker resolution over the scratch streams.
#include "scorebuild/span_resolution.h"

#include <algorithm>
#include <cstdlib>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "scorebuild/head_order.h"
#include "scorebuild/stream_services.h"

namespace {

// 0x8E changes meaning on the way: it marks a tie until `MarkTieSpans` has tested it, and at the
// end of that pass the slur markers take the same code. A tie marker that failed its test keeps
// 0x8E as well.
constexpr uint8_t kSlurMarker = 0xF6;
constexpr uint8_t kTieMarker = 0x8E;
constexpr uint8_t kEmptyObject = 0xFE;
constexpr uint8_t kTieObject = 0x96;
constexpr uint8_t kTupletObject = 0x86;

// The length of the object at `at`, or 0 when it does not lie whole before `end`.
int32_t ObjectAt(const uint8_t* bytes, int32_t at, int32_t end) {
  if (at >= end) return 0;
  const int length = ScoreObjectLengthIn(bytes + at, static_cast<size_t>(end - at), g_ScoreStreamVersion);
  // A length that is below 1 or runs past `end` becomes 0, which ends the callers' loops, so
  // damaged bytes stop a walk instead of holding it in place.
  return length >= 1 && length <= end - at ? length : 0;
}

bool IsChord(uint8_t first) { return ScoreObjectKindOf(first) == ScoreObjectKind::kChord; }
bool IsRest(uint8_t first) { return ScoreObjectKindOf(first) == ScoreObjectKind::kRest; }

int32_t ChordVoice(const uint8_t* o) { return (o[4] >> 3) & 3; }
int32_t ChordUnits(const uint8_t* o) { return DottedValueUnits((o[1] >> 2) & 0x0F, o[1] >> 6); }
int32_t RestVoice(const uint8_t* o) { return o[1] >> 6; }
int32_t RestUnits(const uint8_t* o) {
  // Each bar counts 128 units whatever the time signature: a rest of two bars is 256.
  if (IsBarRest(o)) return BarRestCount(o) * 128;
  return DottedValueUnits((o[0] >> 4) & 7, o[1] & 3);
}

}  // namespace

// Replaces the chord count in each marker with a length in units, in place and without changing
// object sizes, so offsets stay valid. The first chord after the marker fixes the voice and adds
// nothing. With a count of 1 and chords of 32 units in one voice, the second and third chords add
// up to 64 and the third closes the span.
void ResolveSpanMarkerDurations(uint8_t* bytes, int32_t start, int32_t length) {
  int32_t at = start;
  while (int32_t size = ObjectAt(bytes, at, length)) {
    const uint8_t first = bytes[at];
    if ((first != kSlurMarker && first != kTieMarker) || size != 5) {
      at += size;
      continue;
    }
    uint8_t* marker = bytes + at;
    if (marker[1] == 0xFF && marker[2] == 0xFF) {
      marker[0] = kEmptyObject;
      marker[1] = marker[2] = 0;
      at += size;
      continue;
    }
    const int32_t count = marker[1];
    int32_t voice = marker[2] >> 6;
    int32_t sum = 0, after = 0;
    bool firstPending = true, closed = false;
    int32_t scan = at + size;
    while (int32_t s = ObjectAt(bytes, scan, length)) {
      const uint8_t* o = bytes + scan;
      int32_t itemVoice = -1, units = 0;
      bool chord = false;
      if (o[0] == kTupletObject && s == 5) {
        itemVoice = o[2] >> 6;
      } else if (IsRest(o[0])) {
        itemVoice = RestVoice(o);
        units = RestUnits(o);
      } else if (IsChord(o[0])) {
        chord = true;
        itemVoice = ChordVoice(o);
        if (firstPending) {
          voice = itemVoice;
          firstPending = false;
        } else {
          units = ChordUnits(o);
          ++after;
        }
      }
      // Only items of the marker's voice add units, while `after` counts chords of every voice.
      if (itemVoice == voice) sum += units;
      if (chord && after > count && sum >= 1) {
        marker[1] = static_cast<uint8_t>(sum & 0xFF);
        // The sum is stored in 14 bits, the upper six beside the voice: 300 becomes 44 in the
        // first byte and 1 in the low bits of the second.
        marker[2] = static_cast<uint8_t>(voice << 6 | ((sum >> 8) & 0x3F));
        closed = true;
        break;
      }
      scan += s;
    }
    if (!closed) {
      // A span that finds no end gets length 0, which `MarkTieSpans` accepts as a tie without
      // comparing chords.
      marker[1] = 0;
      marker[2] = static_cast<uint8_t>(voice << 6);
    }
    at += size;
  }
}

// Needs the lengths written by `ResolveSpanMarkerDurations`. A marker counts as a tie when the
// next item of its voice after the start item is a chord exactly as long as the span and enough
// heads stand at the same position.
void MarkTieSpans(uint8_t* bytes, int32_t start, int32_t end, int32_t stream) {
  const bool tab =
      stream >= 0 && stream < kScoreStreamCount && g_ScoreDocument.descriptors[stream].tabStaff != 0;
  bool tieSeen = false;
  // The first tie before a chord becomes the tie object and further ones become empty objects; the
  // next chord clears the flag. The mask keeps the voice and drops the upper length bits.
  const auto turn = [&tieSeen](uint8_t* marker) {
    if (tieSeen) {
      marker[0] = kEmptyObject;
    } else {
      marker[0] = kTieObject;
      marker[1] = 1;
      marker[2] &= 0xC0;
    }
    tieSeen = true;
  };
  for (int32_t at = start; int32_t size = ObjectAt(bytes, at, end); at += size) {
    uint8_t* o = bytes + at;
    if (o[0] == kTieObject && size == 5) tieSeen = true;
    if (IsChord(o[0])) tieSeen = false;
    if (o[0] != kTieMarker || size != 5) continue;
    const int32_t m = o[1] | (o[2] & 0x3F) << 8;
    const int32_t voice = o[2] >> 6;
    if (m == 0) {
      turn(o);
      continue;
    }
    const uint8_t* startItem = nullptr;
    const uint8_t* next = nullptr;
    for (int32_t scan = at + size; int32_t s = ObjectAt(bytes, scan, end); scan += s) {
      const uint8_t* p = bytes + scan;
      int32_t v = -1;
      if (IsChord(p[0])) v = ChordVoice(p);
      if (IsRest(p[0])) v = RestVoice(p);
      if (v != voice) continue;
      if (startItem == nullptr) {
        startItem = p;
      } else {
        next = p;
        break;
      }
    }
    if (startItem == nullptr || next == nullptr || !IsChord(next[0]) || ChordUnits(next) != m) continue;
    // A rest as the start item is read by its first byte as a chord would be (it has no heads).
    const int32_t hs = IsChord(startItem[0]) ? startItem[0] >> 3 : 0;
    const int32_t hn = next[0] >> 3;
    // The head counts may differ by at most half the smaller one: 4 and 6 pass, 4 and 7 do not. A
    // rest as start item has 0 heads and fails here against a chord with heads.
    if (std::abs(hs - hn) > std::min(hs, hn) / 2) continue;
    int32_t found = 0;
    for (int32_t i = 0; i < hs; ++i) {
      for (int32_t j = 0; j < hn; ++j) {
        const uint8_t a = startItem[5 + i], b = next[5 + j];
        if (tab ? (a >> 5) == (b >> 5) : (a & 0x1F) == (b & 0x1F)) {
          ++found;
          break;
        }
      }
    }
    // Two thirds of the start chord's heads, rounded down, must recur, and at least one: 2 of 4, 1
    // of 1. The inner break counts each start head once.
    if (found >= std::max(1, (2 * hs) / 3)) turn(o);
  }
  // Slurs are recoded in a separate walk at the end, since the loop above would take them for tie
  // markers.
  for (int32_t at = start; int32_t size = ObjectAt(bytes, at, end); at += size)
    if (bytes[at] == kSlurMarker && size == 5) bytes[at] = kTieMarker;
}

bool ResolvePageSpans() {
  const int32_t n = std::min(AssemblyStreamCount(), kScoreStreamCount);
  for (int32_t k = 1; k < n; ++k) {
    StaffStream& s = g_ScoreDocument.scratch[k];
    if (s.bytes == nullptr) continue;
    // The lengths must be resolved before the ties are judged, because until then the same bytes
    // hold a chord count.
    ResolveSpanMarkerDurations(s.bytes, 0, s.length);
    MarkTieSpans(s.bytes, 0, s.length, k);
  }
  return true;
}
