// TEMPORARY stand-ins for the export subsystem's parts that are not built yet: the playback state
// scan `GetPlaybackStateAt` (playback_state.h), which reads only clefs, keys and time signatures,
// and `OpenFileInDefaultApp` (transfers.h), which hands the path to the platform's `Shell_Open`. The real
// code deletes what it replaces; a name defined both here and there is a link error. The ripping worker has
// no score document, so its build holds none of them.
#include "platform/build_flavour.h"

#if !MELO_WORKER_BUILD

#include "export/playback_state.h"
#include "export/transfers.h"
#include "platform/system_services.h"
#include "score/score_document.h"
#include "score/score_object.h"

int32_t GetPlaybackStateAt(const ScoreDocument* document, const int32_t* positions, ScorePlaybackState* out) {
  const ScoreDocument& doc = document != nullptr ? *document : g_ScoreDocument;
  *out = ScorePlaybackState();
  int32_t page = 1;
  for (int slot = 1; slot < doc.staffCount && slot < kScoreStreamCount; ++slot) {
    const StaffStream& s = doc.staves[slot];
    StaffPlaybackState& state = out->staves[slot];
    bool clef = false, key = false, time = false;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), doc.streamVersion, 0,
                       [&](size_t at, const uint8_t* object, int) {
                         const bool before = static_cast<int64_t>(at) < positions[slot];
                         if (!before && clef && key && time) return false;
                         if (before && slot == 1 && object[0] == LayoutMarkPageStart) ++page;
                         switch (ScoreObjectKindOf(object[0])) {
                           case ScoreObjectKind::kClef:
                             if (before || !clef) {
                               state.clef = (object[0] >> 3) & 0x0F;
                               state.clefOctave = object[1] & 7;
                             }
                             clef = true;
                             break;
                           case ScoreObjectKind::kKeySignature:
                             if (before || !key) {
                               state.keySharps = (object[0] & 8) != 0;
                               state.keyCount = (object[0] >> 4) & 7;
                             }
                             key = true;
                             break;
                           case ScoreObjectKind::kTimeSignature:
                             if ((object[1] & 0x88) != 0) break;
                             if (before || !time) {
                               out->numerator = object[0] >> 3;
                               out->code = object[1] & 7;
                             }
                             time = true;
                             break;
                           default:
                             break;
                         }
                         return true;
                       });
  }
  return page;
}

void OpenFileInDefaultApp(const TCHAR* path) { Shell_Open(path); }

#endif  // !MELO_WORKER_BUILD
