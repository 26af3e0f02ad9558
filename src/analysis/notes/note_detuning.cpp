// Correction of semitone numbers in a recording that is consistently detuned by about half a
// semitone: when most notes lie well off their semitone, in one direction, the ones marked on the
// wrong side are moved onto the side most notes lie on.
#include <cmath>
#include <cstdint>

#include "analysis/notes/note_measures.h"
#include "song/frame_rounding.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace {

constexpr uint8_t kTrackOptionDetuning = 0x10;
constexpr uint32_t kNoteDetuningChecked = 0x01;
constexpr float kLiveWindowSeconds = 20.0f;

// How far part 0 lies from its marked semitone, in units of about 50 cents.
double Deviation(const TLNote& note) {
  const double marked = NoteNumberToFrequency(static_cast<int32_t>(std::lround(note.parts[0].pitch)), 440.0);
  return (note.parts[0].frequency - marked) / (marked / 34.634308);
}

}  // namespace

void TLAdjustNoteDetuning(int32_t firstNote, int32_t note) {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return;
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if ((track.flags & kTrackOptionDetuning) == 0 || firstNote < 0) return;
  TLNoteList& list = track.lists[0];
  if (list.count < static_cast<uint32_t>(firstNote) + 1) return;
  const bool live = note < 0;
  if (!live && static_cast<uint32_t>(note) >= list.count) return;
  const auto windowStart =
      static_cast<float>(SecondsOfFrames(track.frameCount, track.framePeriod)) - kLiveWindowSeconds;
  auto inWindow = [&](const TLNote& n) { return !live || n.end >= windowStart; };

  int32_t count = 0;
  int32_t sharp = 0;
  int32_t flat = 0;
  int32_t off = 0;
  for (int32_t k = static_cast<int32_t>(list.count) - 1; k >= firstNote && inWindow(list.notes[k]); --k) {
    const TLNote& n = list.notes[k];
    if (live) TLClearNoteFlagWordBits(g_TLCurrentTrack, static_cast<uint32_t>(k), kNoteDetuningChecked);
    const double dev = Deviation(n);
    ++count;
    sharp += dev > 0.3 ? 1 : 0;
    flat += dev < -0.3 ? 1 : 0;
    off += (dev > 0.2 || dev < -0.2) ? 1 : 0;
  }
  if (count < 4 || off * 100 / count < 70 || (sharp + flat) * 100 / count < 51) return;

  auto remark = [&](TLNote& n) {
    const double dev = Deviation(n);
    if (flat > sharp && dev > 0.3) {
      n.parts[0].pitch += 1.0f;
    } else if (flat <= sharp && dev < -0.3) {
      n.parts[0].pitch -= 1.0f;
    }
    n.flagWord |= kNoteDetuningChecked;
  };
  if (!live) {
    remark(list.notes[note]);
    return;
  }
  for (int32_t k = static_cast<int32_t>(list.count) - 1; k >= firstNote && inWindow(list.notes[k]); --k) {
    remark(list.notes[k]);
  }
}
