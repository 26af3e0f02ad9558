// The song's reset (`ClearSong`), the user's new song (`StartNewSong`) and the working-file and
// frame-count helpers they use.
#include "song/song_clear.h"

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/document_record.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

namespace {

// Track slots whose working files `DeleteWorkingFiles` removes: the application's 33 tracks.
constexpr uint32_t kWorkingFileSlots = 33;

void ClearFrameCount(TLTrack& track) {
  track.frameCount = 0;
  track.partialFirstFrame = 0;
  track.partialFrameCount = 0;
}

// The waveform view's scrolls back to the start, and its window told when it exists.
void ResetWaveviewScrolls() {
  g_WaveviewTimeScroll = 0.0f;
  g_WaveviewFreqScroll = 0;
  g_WaveviewFreqScrollRange = 0;
  if (!Window_IsReal(g_WaveWindow)) return;
  g_Hooks.updateWaveviewExtent();
  Wimp_SetScroll(g_WaveWindow);
  g_Hooks.updateWaveviewTitle();
}

// The pointer and playback state of the whole song: no pointer or second note, no time-range
// mode, no drag.
void ResetPointerState() {
  g_WaveviewPointerNote = -1;
  g_WaveviewSecondNote = -1;
  TimeRangeMode = 0;
  g_WaveviewDragInProgress = 0;
}

void DeleteIfPresent(const TCHAR* name) {
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, name);
  if (File_Exists(path)) File_Delete(path);
}

}  // namespace

void ClearTrackFrameCounts(bool all) {
  if (all) {
    for (TLTrack& track : g_TLTracks) ClearFrameCount(track);
    return;
  }
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < kTLTrackCapacity) {
    ClearFrameCount(g_TLTracks[g_TLCurrentTrack]);
  }
}

void DeleteWorkingFiles() {
  for (uint32_t slot = 0; slot < kWorkingFileSlots; ++slot) TLDeleteTrackFiles(slot);
  DeleteIfPresent(u"TL.wav");
  DeleteIfPresent(u"TEMP.fw");
}

void ClearSong(bool keepWorkingFiles, bool keepEditState, int32_t, int32_t track) {
  const bool all = track < 0;
  const bool oneTrack = !all && static_cast<uint32_t>(track) < g_TLTrackCount;
  // The recording's release and the frame counts work on the current track when one track is
  // cleared; another track's clear must not take the current track's audio or frames with it.
  const bool otherThanCurrent = !all && track != g_TLCurrentTrack;
  g_Hooks.releaseRecording(all, keepWorkingFiles || otherThanCurrent, keepEditState);
  if (otherThanCurrent) {
    if (oneTrack) ClearFrameCount(g_TLTracks[track]);
  } else {
    ClearTrackFrameCounts(all);
  }

  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (all) {
    TLRemoveAllTracks(keepWorkingFiles ? 1 : 0, keepEditState ? 1 : 0);
  } else if (oneTrack) {
    TLClearTrack(&g_TLTracks[track]);
    g_TLTrackMarks[track] = 0;
  }
  g_TLCurrentTrack = 0;

  if (TLInApplicationMode()) g_Hooks.freeScoreBuilder();
  if (!keepEditState) {
    if (TLInApplicationMode()) ResetWaveviewScrolls();
    TLResetUndo();
    // One track's clear deletes that track's files only: the other tracks keep their audio.
    if (!keepWorkingFiles) {
      if (all) {
        DeleteWorkingFiles();
      } else if (oneTrack) {
        TLDeleteTrackFiles(static_cast<uint32_t>(track));
      }
    }
    TLClearNoteSelection(1);
  }
  ResetPointerState();
  // The note clipboard and the analysis engine's result cache do not exist in this program.
  if (!keepEditState) TLEmptyDocumentNames();
  Mutex_Unlock(&g_TLTrackLock);

  // Outside the track lock: the rip list's locks come before the track lock.
  if (!keepEditState) PruneRipList();
  if (Window_IsReal(g_ViewPagesWindow)) Window_Invalidate(g_ViewPagesWindow);
}

bool StartNewSong(bool askAboutScore, bool keepWorkingFiles) {
  if (g_WaveviewDragInProgress != 0) {
    g_WaveviewDragInProgress = 0;
    Mouse_ResetDragState();
  }
  g_Hooks.stopPlayback();
  if (Task_IsMainTask()) {
    if (Window_IsReal(g_WaveWindow) && !g_Hooks.confirmDiscardUnsavedWave()) return false;
    if (Window_IsReal(g_OutputWindow) && askAboutScore && !g_Hooks.discardScore(nullptr, true, true)) {
      return false;
    }
  }
  ClearSong(keepWorkingFiles, false, 0, -1);
  return true;
}

void InputSessionEndedHook() {}

bool TLInApplicationMode() { return PluginModeFlag == 0 && g_TLMidiDriverMode == 0; }
