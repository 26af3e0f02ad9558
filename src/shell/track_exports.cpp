// The tracks' MIDI savers and the exports through a temporary score built from the tracks.
#include "shell/track_exports.h"

#include <algorithm>

#include "audio/playback.h"
#include "editing/time_selection.h"
#include "export/musicxml_export.h"
#include "export/niff_export.h"
#include "export/notation_transfer.h"
#include "export/track_midi_export.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "shell/create_score_command.h"
#include "shell/save_panel_options.h"
#include "song/song_globals.h"

namespace {

// The values index g_savedPaths and are also the kind numbers that TrackMidiSavedPath accepts, so
// renumbering them would hand callers another saver's path. kSaverCount sizes the array and has to
// stay last.
enum MidiSaver { kByBars = 0, kNotes = 1, kBends = 2, kSaverCount = 3 };

struct SavedPath {
  std::u16string whole;
  std::u16string withoutExtension;
};
SavedPath g_savedPaths[kSaverCount];

bool InputBusy() { return g_TLRecording != 0 || g_TLRecordingMidi != 0 || g_TLOpeningWave != 0; }

void Remember(MidiSaver saver, const TCHAR* path) {
  const std::u16string whole(path);
  const std::size_t slash = whole.find_last_of(u'/');
  const std::size_t dot = whole.find_last_of(u'.');
  // A dot starts an extension only after the last slash: /a.b/song is kept whole, while
  // /a.b/song.mid gives /a.b/song.
  const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  g_savedPaths[saver] = {whole, hasExtension ? whole.substr(0, dot) : whole};
}

// The range in seconds of the real-time savers: the whole song, or with the selected-time-only
// option a selection long enough to write.
void RealTimeRange(float* start, float* end) {
  *start = -1;
  *end = -1;
  if (TrackMidiTimeOnlyFlag == 0) return;
  double from = -1;
  double to = -1;
  GetSelectionTimeSpan(&from, &to);
  // The clamp only keeps the index inside the array; a negative current track reads the frame
  // period of entry 0.
  const int32_t current = std::clamp<int32_t>(g_TLCurrentTrack, 0, kTLTrackCapacity - 1);
  // With a frame period of 0.02 s the selection must last at least 0.01 s. A shorter one, or a
  // negative start, leaves both ends at -1, which stands for the whole song.
  if (from >= 0 && to - from >= 0.5 * g_TLTracks[current].framePeriod) {
    *start = static_cast<float>(from);
    *end = static_cast<float>(to);
  }
}

bool SaveRealTime(const TCHAR* path, MidiSaver saver) {
  if (InputBusy()) return false;
  float start = -1;
  float end = -1;
  RealTimeRange(&start, &end);
  if (!ExportTracksMidi(path, false, saver == kBends, false, false, nullptr, 0, start, end)) return false;
  Remember(saver, path);
  return true;
}

// Runs `write` over a score built from the tracks, then closes that score.
template <typename Write>
bool OverExportScore(Write write) {
  // Returning here skips the close, so a score that was already open and caused the refusal stays
  // open.
  if (!PrepareScoreForExport()) return false;
  // The result is held because the score has to exist until the writer returns and is closed
  // whether or not the write succeeded.
  const bool written = write();
  CloseExportScore();
  return written;
}

}  // namespace

bool SaveMidiNotesFile(const TCHAR* path) { return SaveRealTime(path, kNotes); }

bool SaveMidiBendsFile(const TCHAR* path) { return SaveRealTime(path, kBends); }

bool SaveMidiFileByBars(const TCHAR* path) {
  if (InputBusy()) return false;
  const float start = GetInsertionBarPosition();
  float end = -1;
  double from = -1;
  double to = -1;
  GetSelectionTimeSpan(&from, &to);
  // The span in seconds only tells whether something is selected; the end passed on is a bar
  // position, like the start. The start stays at the insertion bar even when a selection sets the
  // end.
  if (TrackMidiTimeOnlyFlag != 0 && to > from) end = GetSelectionEndBarPosition();
  if (!ExportTracksMidi(path, true, false, false, false, nullptr, 0, start, end)) return false;
  Remember(kByBars, path);
  return true;
}

bool PrepareScoreForExport() {
  if (g_ScorePageCount > 0) {
    Msg_Report(0, "MGS_TLsendtowarning");
    return false;
  }
  CloseScoreDocument();
  const CreateScoreResult made = Shell_CreateScore(true);
  // A created outcome without pages still counts as a failure, since there would be nothing to
  // write.
  return made.outcome == CreateScoreOutcome::kCreated && g_ScorePageCount > 0;
}

void CloseExportScore() {
  CloseScoreDocument();
  if (Window_IsReal(g_OutputWindow)) Window_CloseOrHide(g_OutputWindow);
}

bool ExportTracksAsMusicXml(const TCHAR* path) {
  return OverExportScore([&] { return ExportMusicXml(path); });
}

bool ExportTracksAsNiff(const TCHAR* path) {
  return OverExportScore([&] { return ExportNiff(path); });
}

bool SendTracksToVelmorin() {
  return OverExportScore([] {
    // The send reports nothing back here, so true means only that a score was made.
    SendScoreToVelmorin();
    return true;
  });
}

bool SaveTracksAsScoreFile(const TCHAR* path) {
  return OverExportScore([&] { return WriteScoreFile(path, false, false, false); });
}

std::u16string TrackMidiSavedPath(int kind, bool withoutExtension) {
  // Guards the array index; an unknown kind gives the same empty string as a saver that has
  // written nothing.
  if (kind < 0 || kind >= kSaverCount) return {};
  return withoutExtension ? g_savedPaths[kind].withoutExtension : g_savedPaths[kind].whole;
}

void ResetTrackExportsForTests() {
  for (SavedPath& saved : g_savedPaths) saved = {};
}
