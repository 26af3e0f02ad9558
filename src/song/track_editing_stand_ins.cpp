// TEMPORARY stand-ins for the track store's services that track editing specifies and that the
// song, the audio, the analysis and the worker call: the working selection, track insertion, the
// levels and the note analysis of imported notes. Plain definitions under the names track editing uses,
// declared in the track store's headers (note_selections.h, track_editing.h, note_editing.h). Inserting a
// track asks the new-recording dialog and the instrument chooser as track editing does (through the engine
// hooks). Their real code replaces this file; a name defined both here and there is a link error.
//
// They do the least that keeps the song consistent: hooks that only redraw
// do nothing. The analysis of an imported note follows its
// length, a velocity becomes the level of harmonic 1 (the inverse of the MIDI export's velocity
// curve, so a velocity survives import and export).
#include "song/track_editing_stand_ins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"
#include "platform/text.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

NoteSelection* g_WaveviewWorkingSelection = nullptr;

// ---- Tracks --------------------------------------------------------------------------------

namespace {

// The dialogs of an insertion of kind 2 (record), 3 (empty) or 4 (opened file) that may show
// them: in an empty song the new-recording dialog first (result 2 skips the chooser), then the
// instrument chooser unless every track takes the same instrument; false when one was cancelled.
// `*name` becomes the default instrument when the chooser was accepted; else it is left.
bool RunInsertionDialogs(bool sizeFlag, int32_t kind, std::u16string* name) {
  bool skipChooser = false;
  if (g_TLTrackCount == 0) {
    const int32_t result = g_EngineHooks.runNewSongDialog(kind, !sizeFlag);
    if (result == 0) return false;
    if (result == 2) {
      g_TLSameInstrumentAllTracks = 1;
      skipChooser = true;
    }
  } else if (g_TLSameInstrumentAllTracks != 0) {
    skipChooser = true;
  }
  if (skipChooser) return true;
  if (!g_EngineHooks.runInstrumentChooser(kind)) return false;
  *name = g_TLDefaultInstrument;
  return true;
}

}  // namespace

bool TLInsertNewTrack(uint32_t position, int32_t sizeFlag, int32_t, int32_t noDialog, int32_t, int32_t kind) {
  std::u16string name = kind == 4 ? u"Piano" : u"";
  if (noDialog == 0 && kind >= 2 && kind <= 4 && !RunInsertionDialogs(sizeFlag != 0, kind, &name))
    return false;
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return false;
  g_TLCurrentTrack = static_cast<int32_t>(position);
  if (!name.empty()) Str_CopyPadded(g_TLTracks[position].instrumentName, name.c_str(), kTLNameUnits);
  return true;
}

// ---- Note analysis of imported notes ----------------------------------------

void SetNoteVelocityLevel(TLNote* note, int32_t, int32_t velocity) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis->harmonicCount == 0) return;
  const double share = std::clamp(velocity, 0, 127) / 127.0;
  const double amplitude = std::min(65535.0, 32767.0 * std::pow(share, 1.0 / 0.30103) + 0.5);
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  for (int32_t f = 0; f < frames; ++f) {
    analysis->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(amplitude);
  }
}

void ResetNoteLevelFromAnalysis(TLNote* note) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  const TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis->harmonicCount == 0) return;
  uint16_t highest = 0;
  for (int32_t f = 0; f < analysis->endFrame - analysis->firstFrame; ++f) {
    highest = std::max(highest, analysis->harmonics[0]->amplitudes[f]);
  }
  note->parts[0].level = highest;
}

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetEditingStandInsForTests);
}  // namespace

void TLResetEditingStandInsForTests() {
  if (g_WaveviewWorkingSelection != nullptr) {
    std::free(g_WaveviewWorkingSelection->noteIndices);
    std::free(g_WaveviewWorkingSelection);
    g_WaveviewWorkingSelection = nullptr;
  }
  g_TLNoteLevelThreshold = 100.0f;
  g_TLAutoRhythmUpdate = 1;
  g_TLKeySetForAllTracks = 0;
}
