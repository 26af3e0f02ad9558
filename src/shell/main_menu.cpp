// The main menu's state reader and its installation as the host's menu bar.
#include "shell/main_menu.h"

#include <cstdio>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "editing/editing_globals.h"
#include "editing/join_notes.h"
#include "editing/undo_commands.h"
#include "host/menu_bar.h"
#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/commands/score_clipboard.h"
#include "score/files/score_undo.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/context_menus.h"
#include "shell/shell_globals.h"
#include "song/audio_records.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_types.h"

namespace {

// Whether the handle names a real window, and whether that window is visible.
void ReadWindow(HWND window, bool* exists, bool* shown) {
  *exists = Window_IsReal(window) && Window_Find(window) != nullptr;
  *shown = *exists && Window_IsVisible(window);
}

// Adds up the note counts of all the track's lists. The sum runs in 64 bits and is narrowed only
// on return, so the result holds up to 2147483647 notes; lists of 3 and 5 with the others empty
// give 8.
int32_t NotesOf(const TLTrack& track) {
  int64_t count = 0;
  for (int l = 0; l < kTLNoteListsPerTrack; ++l) count += track.lists[l].count;
  return static_cast<int32_t>(count);
}

bool IsSequence(const TLTrack& track) { return (track.flags & kTLTrackFlagSequence) != 0; }

// Fills the track fields of a freshly made state. It relies on the defaults: hasNotationTrack is
// only ever raised, and firstSelectedTrack must start negative for the search to work.
void ReadTracks(MenuState* state) {
  // One hold of the lock spans the whole read, so that the count, the marks and the current index
  // are taken together. An early return added below would have to unlock first.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  state->trackCount = static_cast<int32_t>(g_TLTrackCount);
  // The count is tested first, so entry 0 is read only when it exists. Two sequence tracks give
  // false.
  state->singleTrackIsSequence = g_TLTrackCount == 1 && IsSequence(g_TLTracks[0]);
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (!IsSequence(g_TLTracks[t])) state->hasNotationTrack = true;
    // The negative test keeps the lowest marked index: marks 0, 1, 1 give 1, and no marks leave
    // -1.
    if (state->firstSelectedTrack < 0 && g_TLTrackMarks[t] != 0)
      state->firstSelectedTrack = static_cast<int32_t>(t);
  }
  const int32_t current = g_TLCurrentTrack;
  // With no valid current track the fields below keep their defaults, zero and false.
  if (current >= 0 && static_cast<uint32_t>(current) < g_TLTrackCount) {
    const TLTrack& track = g_TLTracks[current];
    state->currentIsSequence = IsSequence(track);
    state->currentNotes = NotesOf(track);
    state->currentFrames = static_cast<int32_t>(track.frameCount);
    const NoteSelection* selection = g_NoteSelectionList;
    // Only the head of the selection list is looked at, and it counts only if it belongs to the
    // current track.
    if (selection != nullptr && GetNoteSelectionTrack(selection) == current) {
      state->selectedNotes = static_cast<int32_t>(selection->count);
      // Selected notes or a non-empty span will do: without notes, 100 to 250 counts, while 100 to
      // 100 does not.
      state->waveSelection =
          selection->count > 0 || (selection->spanStart >= 0 && selection->spanEnd > selection->spanStart);
      // This runs with the track lock still held.
      state->canJoinSelectedNotes = CanJoinSelectedNotes(0);
    }
  }
  state->noteClipboardNotes = static_cast<int32_t>(g_NoteClipboard.count);
  Mutex_Unlock(&g_TLTrackLock);
}

}  // namespace

MenuState Shell_ReadMenuState() {
  MenuState state;
  ReadWindow(g_OutputWindow, &state.scoreExists, &state.scoreShown);
  ReadWindow(g_WaveWindow, &state.waveExists, &state.waveShown);
  ReadWindow(g_ScannedWindow, &state.scannedExists, &state.scannedShown);
  ReadWindow(g_InkmarksWindow, &state.inkmarksExists, &state.inkmarksShown);
  // The two document windows are never shown together; the score window wins.
  if (state.scoreShown) state.waveShown = false;

  state.performanceMode = g_ScoreViewFacts.performanceMode;
  // Taken from the setting, not the window, so a palette hidden because the application is
  // inactive still counts as shown.
  state.keypadShown = g_ShellSettings.viewPalette;
  state.fullDetail = g_ShellSettings.viewFullDetail;
  state.badTiming = g_ShellSettings.showBadTiming;
  state.voiceColours = g_ShellSettings.showVoiceNumbers;
  state.attachment = g_ShellSettings.showAttachment;
  state.shadedMusic = g_ShellSettings.shadeUnhighlightedMusic;

  state.pageCount = g_ScorePageCount;
  state.pagesBeingRead = g_ScorePageFacts.pagesBeingRead;
  // Until the current page's data is loaded (after a score file is read, a page deleted or the
  // score closed) its items are not known.
  state.pageUnloaded = !g_PageLayout.loaded;
  state.scoreClipboardItems = static_cast<int32_t>(g_ScoreClipboard.entries.size());
  state.selectedItems = g_ScoreCaretState.selectionCount;
  state.caret = g_ScoreCaretState.caret;
  state.canUndoScore = CanUndoScoreEdit();
  state.canRedoScore = CanRedoScoreEdit();
  state.canUndoTracks = TLCanUndo();
  state.canRedoTracks = TLCanRedo();

  ReadTracks(&state);
  // ReadTracks has released the lock by now, so this and the playing flag may be slightly newer
  // than the track figures.
  state.inputBusy = TLIsInputBusy();
  // Notes or the wave are played (a paused playback too).
  state.playing = TLPlaybackNoteIndexExists() || TLIsPlaying(true);
  state.noteDisplayMode = g_WaveviewNoteMode;
  return state;
}

// When the file cannot be read it returns before installing anything, so the menu bar and the
// context menu performer stay as they were.
bool Shell_InstallMainMenu() {
  TCHAR path[kFolderPathUnits];
  File_ResourcePath(path, u"ui/MainMenu.ui");
  std::vector<host::ui::MenuItem> bar;
  std::string error;
  if (!host::ui::MenuBar_ReadFile(Str_Utf16ToUtf8(path), "MainMenu", &bar, &error)) {
    std::fprintf(stderr, "melograver: the main menu cannot be read: %s\n", error.c_str());
    return false;
  }
  host::ui::MenuBar_Install(
      std::move(bar),
      [](host::ui::MenuItem& item) {
        // The state is read afresh for each item validated, so no rule works from an older
        // snapshot.
        const MenuItemState result = Shell_ValidateMenuItem(item.id, Shell_ReadMenuState(), item.enabled);
        item.enabled = result.enabled;
        item.checked = result.checked;
        // Without this test, items whose rule gives no title would go blank.
        if (!result.title.empty()) item.title = result.title;
      },
      [](const std::string& id) { Shell_PerformMenuAction(id); });
  // The context menus' items run the same actions (their tags are the main menu's own).
  ContextMenu_SetActionPerformer(
      [](const std::string& action, int) { return Shell_PerformMenuAction(action); });
  return true;
}
