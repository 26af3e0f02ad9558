// The instrument name of the current track and of the marked tracks (track_editing.h): the name
// copied in, the written key signature moved with the instrument's transposition, and the notes
// re-sorted and their rhythm transcribed again for the new instrument.
#include <cstdint>
#include <string_view>

#include "platform/text/text.h"
#include "song/instrument_lookup.h"
#include "song/key_signature.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/whole_track_rhythm.h"

namespace {

int8_t Transposition(const TCHAR* name) {
  int8_t transposition = 0;
  LookupGeneralMidiInstrument(name, &transposition, -1, nullptr, nullptr, nullptr);
  return transposition;
}

bool HasCurrentTrack() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

// A track with notes re-sorted for its new instrument, and its rhythm transcribed again over the
// whole track unless the sort did that already.
void RetranscribeForInstrument(int32_t track) {
  if (g_TLTracks[track].lists[0].count == 0) return;
  if (!TLSortTrackNotes(0, track, 1, 0, 0, 0)) TLRetranscribeWholeTrack(track);
}

}  // namespace

void TLSetTrackInstrument(const TCHAR* name, int32_t, int32_t recalculate) {
  if (!HasCurrentTrack()) return;
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if (name != nullptr) {
    if (std::u16string_view(name) == std::u16string_view(track.instrumentName)) return;
    if (g_TLKeySetForAllTracks != 0) {
      // Written key of the old instrument -> concert key -> written key of the new one. A
      // transposition is sounding minus written pitch (-2 for a B flat trumpet), so the concert key
      // is the written key moved by it, and the new written key the concert key moved back by the
      // new one: the score's re-spelling of a staff moves its keys the same way.
      const int concert =
          TransposeKeySignature(track.keySignature, -Transposition(track.instrumentName), true);
      track.keySignature = static_cast<int8_t>(TransposeKeySignature(concert, -Transposition(name), false));
    }
    Str_CopyPadded(track.instrumentName, name, kTLNameUnits);
  }
  if (recalculate != 0) RetranscribeForInstrument(g_TLCurrentTrack);
}

void SetSelectedTracksInstrument(const TCHAR* name) {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] == 0) continue;
    if (static_cast<int32_t>(t) == g_TLCurrentTrack) {
      TLSetTrackInstrument(name, 0, 1);
      continue;
    }
    TLSetTrackInstrumentName(static_cast<int32_t>(t), name);
    RetranscribeForInstrument(static_cast<int32_t>(t));
  }
}

void TLSetTrackInstrumentName(int32_t track, const TCHAR* name) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  Str_CopyPadded(g_TLTracks[track].instrumentName, name, kTLNameUnits);
}
