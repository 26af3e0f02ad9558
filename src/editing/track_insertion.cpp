// Inserting a new track (`TLInsertNewTrack`, track_insertion.h): the refusals, the
// new-recording dialog and the instrument chooser (through the engine hooks, which the worker
// leaves answering "accepted"), the default name of a new song, and a track sized to the song.
#include "editing/track_insertion.h"

#include <algorithm>
#include <cstring>

#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/time_range_edits.h"
#include "platform/files/files.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_names.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

// The kinds of insertion: what the dialogs ask for.
constexpr int32_t kKindUnset = -1;
constexpr int32_t kKindRecord = 2;
constexpr int32_t kKindEmpty = 3;
constexpr int32_t kKindOpenedFile = 4;

// The new-recording dialog's answers.
constexpr int32_t kNewSongCancelled = 0;
constexpr int32_t kNewSongSameInstrument = 2;

// A track sized to the song without a longer track to follow gets this many bars.
constexpr uint32_t kDefaultBarCount = 30;

bool LiveModeOn() { return g_TLMidiDriverMode != 0 || PluginModeFlag != 0; }

// Playback of the tracks runs (the playback of a note selection does not count).
bool TracksPlaying() {
  bool selectionPlay = false;
  return TLIsPlaying(false, nullptr, &selectionPlay, nullptr) && !selectionPlay;
}

// Runs the dialogs of an insertion. False when the user cancelled; `*name` gets the instrument
// the track is named after (left empty when none was chosen).
bool RunInsertionDialogs(int32_t sizeFlag, int32_t kind, std::u16string* name) {
  const bool songEmpty = g_TLTrackCount == 0;
  for (;;) {
    bool skipChooser = false;
    if (songEmpty) {
      const int32_t result = g_Hooks.runNewSongDialog(kind, sizeFlag == 0);
      if (result == kNewSongCancelled) return false;
      if (result == kNewSongSameInstrument) {
        SetSameInstrumentAllTracks(true);
        skipChooser = true;
      }
    }
    if (kind == kKindOpenedFile) *name = u"Piano";
    if (skipChooser || (!songEmpty && g_TLSameInstrumentAllTracks != 0)) return true;
    if (g_Hooks.runInstrumentChooser(kind)) {
      *name = g_TLDefaultInstrument;
      return true;
    }
    // A chooser cancelled beside other tracks ends the insertion; for a first track the
    // new-recording dialog comes back.
    if (!songEmpty) return false;
  }
}

// The song's default name: "MGS_TLdefaultfilename" with the next running number, its extension
// cut, as the project's name and every document's default name.
void NameNewSong() {
  TCHAR format[kFolderPathUnits] = {};
  if (!Msg_LookupKey("MGS_TLdefaultfilename", format, kFolderPathUnits)) return;
  TCHAR name[kFolderPathUnits] = {};
  Msg_FormatText(name, kFolderPathUnits, format, g_DefaultSongNameNumber++);
  TCHAR* dot = nullptr;
  for (TCHAR* at = name; *at != 0; ++at) {
    if (*at == u'.') dot = at;
    if (*at == u'/') dot = nullptr;
  }
  if (dot != nullptr) *dot = 0;
  TLSetSongNames(name);
}

// Display-flag bit 3 (follows the rhythm track): an opened file follows; an empty track follows
// when another track does; a recording does not.
bool FollowsRhythmTrack(int32_t kind, uint32_t position) {
  if (kind == kKindOpenedFile) return true;
  if (kind != kKindEmpty) return false;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (t != position && (g_TLTracks[t].flags & kTLTrackFlagSharedGrid) != 0) return true;
  }
  return false;
}

void DeleteStaleAnalysisFile(uint32_t track) {
  TCHAR path[kFolderPathUnits];
  if (TLGetTrackFilePath(path, kFolderPathUnits, track, u"ssk", 0) && File_Exists(path)) File_Delete(path);
}

// Gives the new current track the length of the song: the bars and tempo of the longest other
// track with at least two barlines, else 30 bars at the metronome tempo; one barline is laid, at
// the end of the first bar.
void SizeTrackToSong(uint32_t position) {
  const int32_t longest = TLGetLongestTrack();
  int32_t tempo = g_TLMetronomeTempo >= 30 ? g_TLMetronomeTempo : 120;
  uint32_t bars = kDefaultBarCount;
  if (longest != static_cast<int32_t>(position) && g_TLTrackCount >= 2 && g_TLTracks[longest].barCount >= 2) {
    tempo = TLGetSongTempo();
    bars = g_TLTracks[longest].barCount;
  }
  SetSongTempo(tempo);
  const TLTrack& track = g_TLTracks[position];
  if (track.timeSigNumerator == 0 || track.timeSigDenominator == 0) TLSetDefaultTrackTimeSignature(4, 4);
  const double barSeconds = static_cast<double>(track.timeSigNumerator) * 4.0 / track.timeSigDenominator *
                            60.0 / static_cast<double>(std::max(tempo, 1));
  TLInsertTrackTime(1, 0.0, static_cast<double>(bars) * barSeconds);
  const float firstBarline = static_cast<float>(barSeconds);
  TLSetTrackBarGrid(static_cast<int32_t>(position), 0.0f, &firstBarline, 1);
  TLResetScoreBuilder();
  g_Hooks.updateWaveviewExtent();
}

}  // namespace

bool TLInsertNewTrack(uint32_t position, int32_t sizeFlag, int32_t keepLink, int32_t noDialog, int32_t,
                      int32_t kind) {
  g_Hooks.endWaveviewDrag();
  if (TLIsInputBusy() && !LiveModeOn()) return false;
  if (TracksPlaying()) return false;
  if (position > g_TLTrackCount) return false;
  if (g_TLTrackCount + 1 >= TLMaxTracks()) {
    Msg_Report(0, "MGS_TLMaxTracksReached");
    return false;
  }
  if (g_Hooks.applicationMode() && kind == kKindUnset) kind = sizeFlag != 0 ? kKindEmpty : kKindRecord;
  std::u16string name;
  // Only the kinds that name what the user makes ask the dialogs; an import names its own tracks.
  const bool asksDialogs = kind == kKindRecord || kind == kKindEmpty || kind == kKindOpenedFile;
  if (noDialog != 0 || !asksDialogs) {
    if (kind == kKindOpenedFile) name = u"Piano";
  } else if (!RunInsertionDialogs(sizeFlag, kind, &name)) {
    return false;
  }
  if ((kind == kKindRecord || kind == kKindEmpty) && g_TLTrackCount == 0) NameNewSong();
  // An import (another kind) makes a whole song and empties the undo ring when it is done: a step
  // per imported track would only be thrown away.
  if (asksDialogs && g_TLTrackCount > 0 && !TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack) &&
      TLLastUndoStoreFailed()) {
    return false;
  }

  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) {
    Mutex_Unlock(&g_TLTrackLock);
    return false;
  }
  const auto index = static_cast<int32_t>(position);
  if (keepLink == 0) TLSetTrackWaveSource(index, 255);
  if (FollowsRhythmTrack(kind, position)) {
    TLSetTrackFlagBits(index, kTLTrackFlagSharedGrid);
  } else {
    TLClearTrackFlagBits(index, kTLTrackFlagSharedGrid);
  }
  g_Hooks.openWaveviewWindows();
  TLClearTrackFlagBits(index, 0x06u);
  DeleteStaleAnalysisFile(position);
  if (!SelectCurrentTrack(static_cast<int32_t>(position), 0)) SetCurrentTrack(static_cast<int32_t>(position));
  if (!name.empty()) {
    TLSetTrackInstrumentName(index, name.c_str());
    TLSetTrackInstrument(nullptr, 0, 0);
  }
  if (sizeFlag != 0) SizeTrackToSong(position);
  Mutex_Unlock(&g_TLTrackLock);
  SetProjectModified(0, -1);
  g_Hooks.requestWaveviewRedraw();
  return true;
}
