// The main menu's enabling, checking and retitling rules (`Shell_ValidateMenuItem`) and the
// window the two-window commands address.
#include <array>
#include <string>

#include "shell/main_menu.h"

namespace {

// substr cuts the count to what is there, so a text shorter than `start` compares unequal instead
// of being read past its end.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool OneOf(std::string_view action, std::initializer_list<std::string_view> actions) {
  for (std::string_view candidate : actions) {
    if (action == candidate) return true;
  }
  return false;
}

// `menuCreateKeySigMaj1:` .. `menuCreateKeySigMaj15:`, `menuCreateKeySigMin1:` .. `Min15:`.
bool IsKeySignatureItem(std::string_view action) {
  // Only the beginning is compared, so the number and the colon after it go unchecked.
  // "menuCreateKeySigByNumber:" has neither beginning, which is why `WaveWindowRule` names it
  // separately.
  return StartsWith(action, "menuCreateKeySigMaj") || StartsWith(action, "menuCreateKeySigMin");
}

bool IsVolumeItem(std::string_view action) { return StartsWith(action, "menuNotesVolume"); }

bool IsPitchItem(std::string_view action) { return StartsWith(action, "menuNotesPitch"); }

bool IsInsertBarItem(std::string_view action) { return StartsWith(action, "menuNotesInsertBar"); }

// These six are switched off together when neither document window is shown. With a window shown,
// that window's own rule decides each of them.
bool IsEditSelectionItem(std::string_view action) {
  return OneOf(action, {"cut:", "copy:", "clear:", "selectAll:", "deselectAll:", "paste:"});
}

// The check marks of the View items and the full-screen item's title (they decide nothing).
void CheckMarksAndTitles(std::string_view action, const MenuState& state, MenuItemState* result) {
  struct Check {
    std::string_view action;
    bool MenuState::*flag;
  };
  // Each row pairs an action with the state flag its check mark copies, so a new checked View item
  // needs only a row here. An action without a row keeps the `checked` value it came with.
  static constexpr std::array<Check, 7> kChecks = {{
      {"menuViewPerformanceMode:", &MenuState::performanceMode},
      {"menuViewKeypad:", &MenuState::keypadShown},
      {"menuViewFullDetail:", &MenuState::fullDetail},
      {"menuViewBadTiming:", &MenuState::badTiming},
      {"menuViewVoiceColors:", &MenuState::voiceColours},
      {"menuViewAttachment:", &MenuState::attachment},
      {"menuViewShadedMusic:", &MenuState::shadedMusic},
  }};
  for (const Check& check : kChecks) {
    if (action == check.action) result->checked = state.*check.flag;
  }
  if (action == "menuViewFullScreen:")
    result->title = state.mainFullScreen ? "Exit Full Screen" : "Enter Full Screen";
}

// Decides for every action: what is not named here ends at the final true, so a new menu item is
// enabled over the score until a rule is added.
bool ScoreWindowRule(std::string_view action, const MenuState& state) {
  const bool pageReady = state.pageCount >= 1 && !state.pageUnloaded;
  if (action == "menuFilePrint:") return state.pageCount >= 1;
  // Either a selection or a caret is enough. The caret counts from 0, so with a page ready and
  // nothing selected, caret 0 enables these items and caret -1 disables them.
  if (OneOf(action, {"cut:", "copy:", "clear:", "deselectAll:", "menuNotesMoveUpAStaff:",
                     "menuNotesMoveDownAStaff:", "menuNotesToggleInvisibility:"}))
    return pageReady && (state.selectedItems > 0 || state.caret >= 0);
  if (action == "selectAll:") return pageReady;
  if (action == "paste:") return pageReady && state.scoreClipboardItems > 0;
  if (action == "menuEditUndo:") return state.canUndoScore;
  if (action == "menuEditRedo:") return state.canRedoScore;
  if (action == "menuNotesTranspose:") return !state.pageUnloaded;
  return true;
}

// The waveform window's rules; false in `decided` hands the item on to the last rule.
bool WaveWindowRule(std::string_view action, const MenuState& state, bool* decided) {
  *decided = true;
  // Most changes to tracks and notes wait until input is no longer busy. Select all, deselect all,
  // the instrument item, the insert-bar items and stop do not test it and stay usable meanwhile.
  const bool idle = !state.inputBusy;
  const bool frames = state.currentFrames > 0;
  const bool notesSelected = state.selectedNotes > 0;
  // Refused with `decided` still true, so the caller's fallback, which enables undecided items,
  // cannot turn printing on here.
  if (action == "menuFilePrint:") return false;
  if (action == "menuFileSaveAsXML:") {
    // Having a track is not enough: a single track that is a sequence is refused first, and
    // otherwise one of the tracks must have notation.
    if (state.trackCount == 0 || state.singleTrackIsSequence || !idle) return false;
    return state.hasNotationTrack;
  }
  // The limit is tested before the insertion: at 32 tracks the items are still enabled, at 33 they
  // are not.
  if (OneOf(action, {"menuFileInsertEmptyTrack:", "menuFileInsertNewTrack:"}))
    return state.trackCount <= 32 && idle;
  if (action == "menuFileCreateScore:") return state.trackCount >= 1 && idle;
  if (OneOf(action, {"cut:", "copy:", "clear:"})) return frames && state.waveSelection && idle;
  if (action == "selectAll:") return frames;
  if (action == "deselectAll:") return frames && state.waveSelection;
  if (action == "paste:") return frames && state.noteClipboardNotes > 0 && idle;
  if (action == "menuEditUndo:") return state.canUndoTracks && idle;
  if (action == "menuEditRedo:") return state.canRedoTracks && idle;
  // Two tracks are required, so this item cannot remove the last one.
  if (action == "menuEditDeleteCurrentTrack:") return state.trackCount >= 2 && idle;
  if (action == "menuEditDeleteSelectedTracks:")
    return state.trackCount >= 2 && idle && state.firstSelectedTrack >= 0;
  if (action == "menuEditStripEndsOfTrack:") return state.currentNotes > 0 && idle;
  if (IsKeySignatureItem(action) || action == "menuCreateKeySigByNumber:")
    return idle && !state.currentIsSequence;
  if (action == "menuCreateTimeSig:") return idle;
  if (action == "menuProjectSetInstrumentForCurrentTrack:") return state.firstSelectedTrack != -1;
  if (IsVolumeItem(action) || OneOf(action, {"menuNotesMoveNotesToTrack:", "menuNotesCopyNotesToTrack:",
                                             "menuNotesAssignLastInstrument:", "menuNotesUnsetInstrument:"}))
    return notesSelected && idle;
  if (action == "menuNotesJoinNotes:") return state.canJoinSelectedNotes && idle;
  if (OneOf(action, {"menuNotesSplitNote2:", "menuNotesSplitNote3:", "menuNotesSplitNote4:"}))
    return state.selectedNotes == 1 && idle;
  if (action == "menuNotesTranscribe:")
    return state.currentIsSequence && state.trackCount >= 1 && idle && state.currentNotes > 0;
  // Only the bit of value 4 matters: mode 3 leaves the pitch items available, while mode 5 (4 + 1)
  // disables them.
  if (IsPitchItem(action)) return notesSelected && idle && (state.noteDisplayMode & 4) == 0;
  if (action == "menuNotesTranspose:") return state.currentNotes > 0 && idle;
  if (IsInsertBarItem(action)) return !state.currentIsSequence;
  if (action == "menuPlayStop:") return state.playing;
  *decided = false;
  // The value has no effect once `decided` is false, since `Shell_ValidateMenuItem` then enables
  // the item itself.
  return true;
}

}  // namespace

// The score is tested first, so it takes the commands when both windows are flagged as shown.
MenuTarget Shell_MenuTarget(const MenuState& state) {
  if (state.scoreShown) return MenuTarget::kScore;
  if (state.waveShown) return MenuTarget::kWave;
  return MenuTarget::kNone;
}

// Goes from the special cases to the general ones, and the first group that knows the action
// returns. Items that belong to no particular document window must therefore be handled before the
// switch on the menu target.
MenuItemState Shell_ValidateMenuItem(std::string_view action, const MenuState& state, bool enabledNow) {
  MenuItemState result;
  // No rule applies to this item: it gets back the enabled state the caller passed in.
  if (action == "instrument:") {
    result.enabled = enabledNow;
    return result;
  }
  if (OneOf(action, {"menuWindowZoom:", "menuWindowMiniaturize:"})) {
    result.enabled = !state.mainMiniaturized;
    return result;
  }
  // Runs before the enabling rules because they return from several places; a View item so carries
  // its mark or title whichever window decides whether it is enabled.
  CheckMarksAndTitles(action, state, &result);
  struct WindowItem {
    std::string_view action;
    bool MenuState::*exists;
    bool MenuState::*shown;
  };
  static constexpr std::array<WindowItem, 4> kWindowItems = {{
      {"menuWindowScannedPage:", &MenuState::scannedExists, &MenuState::scannedShown},
      {"menuWindowOutput:", &MenuState::scoreExists, &MenuState::scoreShown},
      {"menuWindowInkmarks:", &MenuState::inkmarksExists, &MenuState::inkmarksShown},
      {"menuWindowWaveView:", &MenuState::waveExists, &MenuState::waveShown},
  }};
  // These items depend on their own window, not on the menu target. A score window that exists but
  // is hidden gives an enabled item without a check mark.
  for (const WindowItem& item : kWindowItems) {
    if (action == item.action) {
      result.checked = state.*item.shown;
      result.enabled = state.*item.exists;
      return result;
    }
  }
  switch (Shell_MenuTarget(state)) {
    case MenuTarget::kScore:
      result.enabled = ScoreWindowRule(action, state);
      return result;
    case MenuTarget::kWave: {
      bool decided = false;
      const bool enabled = WaveWindowRule(action, state, &decided);
      result.enabled = decided ? enabled : true;
      return result;
    }
    case MenuTarget::kNone:
      // With no document window there is nothing to print or select, so printing and the six
      // selection items go off and all others stay enabled.
      result.enabled = action != "menuFilePrint:" && !IsEditSelectionItem(action);
      return result;
  }
  return result;
}
