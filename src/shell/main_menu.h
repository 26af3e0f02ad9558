// The application's main menu: its items come from the interface file "MainMenu.ui" (each
// item's id is its action name); this header gives the enabling, checking and retitling rules
// (`Shell_ValidateMenuItem`, over a record of the state they read) and the actions, each routed
// to the document window that is shown: the score window before the waveform window, never the
// window that is key.
//
// Global records: none of its own. The state is read from the window slots, the score document,
// the track table and the settings (`Shell_ReadMenuState`); the View items flip the shell's
// settings, the Play items the playback style bytes. Main task only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the menu rules read, taken at one moment.
struct MenuState {
  // Windows. A window is shown when its handle names a real window (11 or more) that is visible;
  // it exists when its handle names a real window.
  bool mainMiniaturized = false;
  bool mainFullScreen = false;  // the main window's style mask has the full-screen bit
  bool scoreExists = false, scoreShown = false;
  bool waveExists = false, waveShown = false;
  bool scannedExists = false, scannedShown = false;
  bool inkmarksExists = false, inkmarksShown = false;
  // View flags.
  bool performanceMode = false, keypadShown = false, fullDetail = false;
  bool badTiming = false, voiceColours = false, attachment = false, shadedMusic = false;
  // The score.
  int32_t pageCount = 0;
  bool pagesBeingRead = false;
  bool pageUnloaded = false;  // the current page's data is not loaded
  int32_t selectedItems = 0;
  int32_t caret = -1;  // -1 no caret
  int32_t scoreClipboardItems = 0;
  bool canUndoScore = false, canRedoScore = false;
  // The tracks.
  int32_t trackCount = 0;
  bool singleTrackIsSequence = false;  // exactly one track, and it is a sequence track
  bool hasNotationTrack = false;
  bool currentIsSequence = false;  // the current track's sequence flag (bit 7 of its flags)
  int32_t currentNotes = 0;
  int32_t currentFrames = 0;  // analysis frames of the current track
  int32_t selectedNotes = 0;
  bool waveSelection = false;  // something is selected in the waveform view
  int32_t noteClipboardNotes = 0;
  int32_t firstSelectedTrack = -1;
  bool canJoinSelectedNotes = false;
  bool canUndoTracks = false, canRedoTracks = false;
  bool inputBusy = false;
  bool playing = false;  // tracks are playing
  int32_t noteDisplayMode = 4;
};

// An item's state as the rules give it.
struct MenuItemState {
  bool enabled = true;
  bool checked = false;
  std::string title;  // a new title; empty keeps the item's own
};

// Reads the state the rules look at from the engine's records.
MenuState Shell_ReadMenuState();

// The rules for the item whose action is `action`: the first rule that decides, after the rules
// that only set a check mark or a title. `enabledNow` is the item's enabled state as it stands,
// which the staff instrument items keep.
MenuItemState Shell_ValidateMenuItem(std::string_view action, const MenuState& state, bool enabledNow = true);

// The document window the two-window commands address.
enum class MenuTarget { kNone, kScore, kWave };
MenuTarget Shell_MenuTarget(const MenuState& state);

// Runs the action as its menu item does, on the window that is shown. Unknown actions do
// nothing; false for them.
bool Shell_PerformMenuAction(std::string_view action);

// Reads "MainMenu.ui" from the resources and installs it as the host's menu bar, validated by
// the rules above and running the actions. False (said on standard error) when the file cannot
// be read.
bool Shell_InstallMainMenu();

// Opens the file `name` of the resources folder: with the help viewer when `help`, else with its
// default application. The Help menu's and the main toolbar's help items use it.
void Shell_OpenResource(const char16_t* name, bool help);
// The user guide that ships in the resources folder ("Melograver Help.html"), and its opening
// with the help viewer: Help's item and the main toolbar's help button.
inline constexpr char16_t kUserGuideName[] = u"Melograver Help.html";
void Shell_OpenUserGuide();
// Opens the maker's web page (message key "WWW_quillmere").
void Shell_OpenMakerWebsite();
