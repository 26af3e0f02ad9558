// The main menu: the enabling, checking and retitling rules over the states they read; every item
// of the interface file reaching an action; actions going to the window that is shown (the score
// window before the waveform window); the View and Play choices; the scripted user's `menu`.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "audio/playback.h"
#include "common/call_log.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "editing/track_insertion.h"
#include "export/export_globals.h"
#include "host/dialog_forms.h"
#include "host/menu_bar.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/pages/score_pages.h"
#include "score/pointer/placement_mode.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "shell/save_panel.h"
#include "shell/shell_globals.h"
#include "song/document_record.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "waveview/waveview_state.h"
#include "waveview/waveview_window.h"

namespace {

// ---- Rules ---------------------------------------------------------------------------------------

MenuState Score() {
  MenuState state;
  state.scoreExists = state.scoreShown = true;
  state.pageCount = 1;
  return state;
}

MenuState Wave() {
  MenuState state;
  state.waveExists = state.waveShown = true;
  state.trackCount = 1;
  state.hasNotationTrack = true;
  state.currentNotes = 4;
  state.currentFrames = 100;
  return state;
}

struct RuleCase {
  const char* what;
  MenuState state;
  const char* action;
  bool enabled;
  bool checked = false;
};

template <typename Change>
MenuState With(MenuState state, Change change) {
  change(state);
  return state;
}

TEST(MainMenuRules, EnableAndCheckTheItemsByTheStateTheyRead) {
  const std::vector<RuleCase> cases = {
      // No document window: the selection commands and Print are off, the rest on.
      {"no window: open", MenuState{}, "menuFileOpen:", true},
      {"no window: preferences", MenuState{}, "menuAppPreferences:", true},
      {"no window: record", MenuState{}, "menuFileRecordAudio:", true},
      {"no window: copy", MenuState{}, "copy:", false},
      {"no window: paste", MenuState{}, "paste:", false},
      {"no window: deselect", MenuState{}, "deselectAll:", false},
      {"no window: print", MenuState{}, "menuFilePrint:", false},
      // The score window.
      {"score: print with a page", Score(), "menuFilePrint:", true},
      {"score: print without pages", With(Score(), [](MenuState& s) { s.pageCount = 0; }),
       "menuFilePrint:", false},
      {"score: cut with nothing selected", Score(), "cut:", false},
      {"score: cut with a selection", With(Score(), [](MenuState& s) { s.selectedItems = 2; }), "cut:", true},
      {"score: move up a staff with the caret", With(Score(), [](MenuState& s) { s.caret = 0; }),
       "menuNotesMoveUpAStaff:", true},
      {"score: copy on an unloaded page",
       With(Score(), [](MenuState& s) { s.selectedItems = 2, s.pageUnloaded = true; }), "copy:", false},
      {"score: select all", Score(), "selectAll:", true},
      {"score: paste with an empty clipboard", Score(), "paste:", false},
      {"score: paste", With(Score(), [](MenuState& s) { s.scoreClipboardItems = 1; }), "paste:", true},
      {"score: undo", With(Score(), [](MenuState& s) { s.canUndoScore = true; }), "menuEditUndo:", true},
      {"score: redo", Score(), "menuEditRedo:", false},
      {"score: transpose on an unloaded page", With(Score(), [](MenuState& s) { s.pageUnloaded = true; }),
       "menuNotesTranspose:", false},
      {"score: a track command", Score(), "menuEditDeleteCurrentTrack:", true},
      {"score before wave", With(Score(), [](MenuState& s) { s.waveShown = true; }), "menuFilePrint:", true},
      // The waveform window.
      {"wave: print", Wave(), "menuFilePrint:", false},
      {"wave: insert a track with 32", With(Wave(), [](MenuState& s) { s.trackCount = 32; }),
       "menuFileInsertNewTrack:", true},
      {"wave: insert a track with 33", With(Wave(), [](MenuState& s) { s.trackCount = 33; }),
       "menuFileInsertNewTrack:", false},
      {"wave: insert an empty track with 33", With(Wave(), [](MenuState& s) { s.trackCount = 33; }),
       "menuFileInsertEmptyTrack:", false},
      {"wave: insert a track while busy", With(Wave(), [](MenuState& s) { s.inputBusy = true; }),
       "menuFileInsertNewTrack:", false},
      {"wave: MusicXML", Wave(), "menuFileSaveAsXML:", true},
      {"wave: MusicXML of one sequence track",
       With(Wave(), [](MenuState& s) { s.singleTrackIsSequence = true, s.hasNotationTrack = false; }),
       "menuFileSaveAsXML:", false},
      {"wave: MusicXML without notation tracks",
       With(Wave(), [](MenuState& s) { s.hasNotationTrack = false; }), "menuFileSaveAsXML:", false},
      {"wave: create score without tracks", With(Wave(), [](MenuState& s) { s.trackCount = 0; }),
       "menuFileCreateScore:", false},
      {"wave: copy without a selection", Wave(), "copy:", false},
      {"wave: copy", With(Wave(), [](MenuState& s) { s.waveSelection = true; }), "copy:", true},
      {"wave: copy without frames",
       With(Wave(), [](MenuState& s) { s.waveSelection = true, s.currentFrames = 0; }), "copy:", false},
      {"wave: deselect while busy",
       With(Wave(), [](MenuState& s) { s.waveSelection = true, s.inputBusy = true; }), "deselectAll:", true},
      {"wave: paste", With(Wave(), [](MenuState& s) { s.noteClipboardNotes = 3; }), "paste:", true},
      {"wave: undo while busy",
       With(Wave(), [](MenuState& s) { s.canUndoTracks = true, s.inputBusy = true; }),
       "menuEditUndo:", false},
      {"wave: delete the only track", Wave(), "menuEditDeleteCurrentTrack:", false},
      {"wave: delete unselected tracks", With(Wave(), [](MenuState& s) { s.trackCount = 2; }),
       "menuEditDeleteSelectedTracks:", false},
      {"wave: delete selected tracks",
       With(Wave(), [](MenuState& s) { s.trackCount = 2, s.firstSelectedTrack = 1; }),
       "menuEditDeleteSelectedTracks:", true},
      {"wave: strip ends of an empty track", With(Wave(), [](MenuState& s) { s.currentNotes = 0; }),
       "menuEditStripEndsOfTrack:", false},
      {"wave: key signature of a sequence track",
       With(Wave(), [](MenuState& s) { s.currentIsSequence = true; }), "menuCreateKeySigMin15:", false},
      {"wave: key signature", Wave(), "menuCreateKeySigMaj1:", true},
      {"wave: instrument without a selected track", Wave(),
       "menuProjectSetInstrumentForCurrentTrack:", false},
      {"wave: volume", With(Wave(), [](MenuState& s) { s.selectedNotes = 1; }),
       "menuNotesVolumeHalve:", true},
      {"wave: unset instrument without notes", Wave(), "menuNotesUnsetInstrument:", false},
      {"wave: split one note", With(Wave(), [](MenuState& s) { s.selectedNotes = 1; }),
       "menuNotesSplitNote3:", true},
      {"wave: split two notes", With(Wave(), [](MenuState& s) { s.selectedNotes = 2; }),
       "menuNotesSplitNote2:", false},
      {"wave: join", With(Wave(), [](MenuState& s) { s.canJoinSelectedNotes = true; }),
       "menuNotesJoinNotes:", true},
      {"wave: transcribe a notation track", Wave(), "menuNotesTranscribe:", false},
      {"wave: transcribe a sequence track", With(Wave(), [](MenuState& s) { s.currentIsSequence = true; }),
       "menuNotesTranscribe:", true},
      {"wave: pitch in note mode 4", With(Wave(), [](MenuState& s) { s.selectedNotes = 1; }),
       "menuNotesPitchFlatten:", false},
      {"wave: pitch in note mode 8",
       With(Wave(), [](MenuState& s) { s.selectedNotes = 1, s.noteDisplayMode = 8; }),
       "menuNotesPitchAddVibrato:", true},
      {"wave: insert bars in note mode 4", Wave(), "menuNotesInsertBarInAllTracks:", true},
      {"wave: insert bars in a sequence track",
       With(Wave(), [](MenuState& s) { s.currentIsSequence = true; }), "menuNotesInsertBarOther:", false},
      {"wave: stop while nothing plays", Wave(), "menuPlayStop:", false},
      {"wave: stop", With(Wave(), [](MenuState& s) { s.playing = true; }), "menuPlayStop:", true},
      {"wave: time signature while busy", With(Wave(), [](MenuState& s) { s.inputBusy = true; }),
       "menuCreateTimeSig:", false},
      {"wave: send to Velmorin", Wave(), "menuFileSendToVelmorin:", true},
      {"score: send to Velmorin", Score(), "menuFileSendToVelmorin:", true},
      // The Window menu and the check marks.
      {"window: score window shown", Score(), "menuWindowOutput:", true, true},
      {"window: wave window hidden", With(Score(), [](MenuState& s) { s.waveExists = true; }),
       "menuWindowWaveView:", true},
      {"window: no scanned page", Score(), "menuWindowScannedPage:", false},
      {"window: zoom of a miniaturised window",
       With(MenuState{}, [](MenuState& s) { s.mainMiniaturized = true; }), "menuWindowZoom:", false},
      {"view: keypad", With(Score(), [](MenuState& s) { s.keypadShown = true; }), "menuViewKeypad:", true,
       true},
      {"view: shaded music", With(MenuState{}, [](MenuState& s) { s.shadedMusic = true; }),
       "menuViewShadedMusic:", true, true},
      {"view: performance mode off", Wave(), "menuViewPerformanceMode:", true, false},
  };
  for (const RuleCase& c : cases) {
    const MenuItemState result = Shell_ValidateMenuItem(c.action, c.state);
    EXPECT_EQ(result.enabled, c.enabled) << c.what;
    EXPECT_EQ(result.checked, c.checked) << c.what;
  }
}

TEST(MainMenuRules, FullScreenIsRetitledAndInstrumentItemsKeepTheirState) {
  MenuState state;
  EXPECT_EQ(Shell_ValidateMenuItem("menuViewFullScreen:", state).title, "Enter Full Screen");
  state.mainFullScreen = true;
  EXPECT_EQ(Shell_ValidateMenuItem("menuViewFullScreen:", state).title, "Exit Full Screen");
  EXPECT_EQ(Shell_ValidateMenuItem("menuFileOpen:", state).title, "") << "other titles are kept";
  EXPECT_FALSE(Shell_ValidateMenuItem("instrument:", Score(), false).enabled);
  EXPECT_TRUE(Shell_ValidateMenuItem("instrument:", MenuState{}, true).enabled);
}

// ---- The menu and its actions ---------------------------------------------------------------------

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();  // the resources beside the test program
    ASSERT_TRUE(Shell_InstallMainMenu());
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // Makes the window of `slot` real and shows it (the other document window stays hidden).
  static void ShowWindow(HWND* slot) {
    *slot = Window_Create(WindowSpec{});
    Window_BringToFront(*slot);
  }

  // The calls the action made to owners not built yet.
  static std::vector<std::string> CallsOf(const char* action) {
    TestCallLogClear();
    EXPECT_TRUE(Shell_PerformMenuAction(action)) << action;
    return TestCallLogCopy();
  }
};

void CollectIds(const std::vector<host::ui::MenuItem>& items, std::vector<std::string>* ids) {
  for (const host::ui::MenuItem& item : items) {
    if (item.separator) continue;
    if (item.children.empty()) ids->push_back(item.id);
    CollectIds(item.children, ids);
  }
}

// The page-unloaded state follows the current page's data: not loaded before a score has a page,
// loaded with the page's data, not loaded once the score is emptied.
TEST_F(MainMenu, ThePageIsUnloadedUntilItsDataIsLoaded) {
  ShowWindow(&g_OutputWindow);
  EXPECT_TRUE(Shell_ReadMenuState().pageUnloaded);
  score_test::ScoreFixture().Staff(u"A", "q:16 | / //").PageData(3).Apply();
  EXPECT_FALSE(Shell_ReadMenuState().pageUnloaded);
  EXPECT_TRUE(Shell_ValidateMenuItem("selectAll:", Shell_ReadMenuState(), true).enabled);
  EmptyScoreDocument();
  EXPECT_TRUE(Shell_ReadMenuState().pageUnloaded);
  EXPECT_FALSE(Shell_ValidateMenuItem("selectAll:", Shell_ReadMenuState(), true).enabled);
}

TEST_F(MainMenu, EveryItemOfTheInterfaceFileHasAnAction) {
  std::vector<std::string> ids;
  CollectIds(host::ui::MenuBar_Items(), &ids);
  EXPECT_EQ(ids.size(), 158u);
  for (const std::string& id : ids) {
    if (id == "terminate:") continue;  // would end the test program's loop
    EXPECT_TRUE(Shell_PerformMenuAction(id)) << id;
  }
  EXPECT_FALSE(Shell_PerformMenuAction("menuFileNoSuchThing:"));
}

std::vector<std::vector<std::string>> g_spawned;
bool RecordSpawn(const std::vector<std::string>& argv) {
  g_spawned.push_back(argv);
  return true;
}

// Help and the main toolbar's help button open the user guide that ships in the resources
// folder, through the desktop's opener; the guide is there and speaks of this program.
TEST_F(MainMenu, HelpOpensTheGuideThatShipsWithTheProgram) {
  g_spawned.clear();
  g_SysServices.spawn = &RecordSpawn;
  EXPECT_TRUE(Shell_PerformMenuAction("menuHelpGlyphanoteHelp:"));
  g_SysServices.spawn = nullptr;
  ASSERT_EQ(g_spawned.size(), 1u);
  ASSERT_EQ(g_spawned[0].size(), 2u);
  EXPECT_EQ(g_spawned[0][0], "xdg-open");
  const std::string guide = g_spawned[0][1];
  EXPECT_EQ(guide.substr(guide.find_last_of('/') + 1), "Melograver Help.html");
  std::ifstream file(guide);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const char* topic :
       {"<h2 id=\"windows\">", "<h2 id=\"menus\">", "<h2 id=\"keys\">", "<h2 id=\"formats\">"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

// The Create menu's items reach the score's creation commands: on the score window with no caret
// each builds its object in the template of its kind (through its dialog's OK where the item opens
// one) and arms the placing click; the waveform window's key signature goes to the tracks and
// leaves the score's template alone.
TEST_F(MainMenu, CreateItemsBuildTheScoreObjectOnTheScoreWindow) {
  struct Case {
    const char* action;
    int kind;
    std::vector<uint8_t> bytes;
    const char* dialog;  // the dialog the item opens ("" none)
    const char* answer;  // the scripted user's answer to it
  };
  const Case cases[] = {
      {"menuCreateKeySigMaj1:", 2, {0x72}, "", ""},
      {"menuCreateKeySigMin15:", 2, {0x7A}, "", ""},
      {"menuCreateBarlineFinal:", 0, {0x38}, "", ""},
      {"menuCreateBarRestOne:", 5, {0x1D, 0x00}, "", ""},
      {"menuCreateTimeSig:", 3, {0x23, 0x05}, "TimeSigDialog", "timeSig=4/4 ok"},
      {"menuCreateTuplet:", 6, {0x86, 0x00, 0x00, 0x05, 0x00}, "TupletDialog", "tuplet=5 bracket=0 ok"},
      {"menuCreateLineSlurBelow:", 6, {0x8E, 0x00, 0x00, 0x40, 0x08}, "", ""},
  };
  ShowWindow(&g_OutputWindow);
  for (const Case& c : cases) {
    g_PlacementMode = false;
    const std::size_t runs = host::ui::Headless_Dialogs().size();
    if (*c.answer != 0) {
      host::ui::DialogAnswer answer;
      ASSERT_TRUE(host::ui::ParseDialogAnswer(c.answer, &answer));
      host::ui::Headless_QueueDialogAnswer(answer);
    }
    EXPECT_EQ(CallsOf(c.action), std::vector<std::string>{}) << c.action;
    const std::vector<host::ui::DialogRecord> records = host::ui::Headless_Dialogs();
    if (*c.dialog != 0) {
      ASSERT_EQ(records.size(), runs + 1) << c.action;
      EXPECT_EQ(records.back().form.name, c.dialog) << c.action;
      EXPECT_TRUE(records.back().answered) << c.action;
      EXPECT_EQ(records.back().response, 1) << c.action;
    } else {
      EXPECT_EQ(records.size(), runs) << c.action;
    }
    const uint8_t* t = g_ScoreEditor.templates[c.kind];
    EXPECT_EQ(std::vector<uint8_t>(t, t + c.bytes.size()), c.bytes) << c.action;
    EXPECT_TRUE(g_PlacementMode) << c.action;
  }
  g_ScoreEditor.templates[2][0] = 0x12;
  g_PlacementMode = false;
  ShowWindow(&g_WaveWindow);
  Window_Find(g_OutputWindow)->visible = false;
  CallsOf("menuCreateKeySigMaj1:");
  EXPECT_EQ(g_ScoreEditor.templates[2][0], 0x12);
  EXPECT_FALSE(g_PlacementMode);
}

TEST_F(MainMenu, TwoWindowCommandsGoToTheWindowShownScoreFirst) {
  struct Route {
    const char* action;
    std::vector<std::string> none, score, wave;
  };
  const std::vector<Route> routes = {
      // The waveform window's copy is the note clipboard's: with nothing selected, nothing is copied.
      // The score window's copy and undo are the score dispatcher's: with no score they change nothing.
      {"copy:", {}, {}, {}},
      // The waveform window's undo is the track undo store's: with no step stored, a beep only.
      {"menuEditUndo:", {}, {}, {}},
      // Deselect All is the keypad's Escape on the score window and the dispatcher's on the waveform
      // window: with nothing selected, no stand-in.
      {"deselectAll:", {}, {}, {}},
      // The sends are the real transfers: without score pages or notes they send nothing.
      {"menuFileSendToVelmorin:", {}, {}, {}},
      // The score's key signature and the tracks' (which refreshes the view) are built.
      {"menuCreateKeySigMaj1:", {}, {}, {}},
      // Play/pause is built: without a score page or a track it plays nothing and calls no stand-in.
      {"menuPlayPlayPause:", {}, {}, {}},
      // The page text is built on either window and waits for its placing click.
      {"menuCreateTextCopyright:", {}, {}, {}},
  };
  for (const Route& route : routes)
    EXPECT_EQ(CallsOf(route.action), route.none) << "no window: " << route.action;
  ShowWindow(&g_WaveWindow);
  for (const Route& route : routes) EXPECT_EQ(CallsOf(route.action), route.wave) << "wave: " << route.action;
  ShowWindow(&g_OutputWindow);
  Window_Find(g_WaveWindow)->visible = true;  // both shown: the score window is asked first
  for (const Route& route : routes)
    EXPECT_EQ(CallsOf(route.action), route.score) << "score: " << route.action;
}

// Edit > Undo and Redo of the waveform window are enabled by the track undo store and bring the
// song back and forth.
TEST_F(MainMenu, WaveviewUndoAndRedoMoveThroughTheTrackUndoStore) {
  File_CreateSharedFolders(false);
  ShowWindow(&g_WaveWindow);
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  g_TLCurrentTrack = 0;
  g_TLTracks[0].framePeriod = 0.01;
  g_TLTracks[0].frameCount = 100;
  g_TLTracks[0].barCount = 1;
  g_TLTracks[0].barTimes[0] = 0.5f;
  EXPECT_FALSE(Shell_ReadMenuState().canUndoTracks);
  ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, -1));
  g_TLTracks[0].barTimes[0] = 0.75f;  // the edit

  EXPECT_TRUE(Shell_ReadMenuState().canUndoTracks);
  EXPECT_FALSE(Shell_ReadMenuState().canRedoTracks);
  EXPECT_TRUE(host::ui::MenuBar_Choose("menuEditUndo:"));
  EXPECT_EQ(g_TLTracks[0].barTimes[0], 0.5f);
  EXPECT_FALSE(Shell_ReadMenuState().canUndoTracks);
  EXPECT_TRUE(Shell_ReadMenuState().canRedoTracks);
  EXPECT_TRUE(host::ui::MenuBar_Choose("menuEditRedo:"));
  EXPECT_EQ(g_TLTracks[0].barTimes[0], 0.75f);
}

// The save items run the save panel with the command of the window shown, the score window's
// first (without a score its panel does not appear).
TEST_F(MainMenu, SaveItemsRunThePanelOfTheWindowShownScoreFirst) {
  const struct {
    const char* action;
    int score, wave;
  } routes[] = {
      {"menuFileSaveAs:", 25206, 25306},
      {"menuFileSave:", 25206, 25305},  // the project not yet in a file: Save asks
      {"menuFileSaveAsXML:", 25207, 25308},
  };
  for (const auto& route : routes) {
    CurrentSaveCommand = 0;
    Shell_PerformMenuAction(route.action);
    EXPECT_EQ(CurrentSaveCommand, 0) << "no window: " << route.action;
  }
  ShowWindow(&g_WaveWindow);
  for (const auto& route : routes) {
    Shell_PerformMenuAction(route.action);
    EXPECT_EQ(CurrentSaveCommand, route.wave) << "wave: " << route.action;
  }
  EXPECT_EQ(host::ui::Headless_Panels().size(), 3u);
  ShowWindow(&g_OutputWindow);
  Window_Find(g_WaveWindow)->visible = true;  // both shown: the score window is asked first
  for (const auto& route : routes) {
    Shell_PerformMenuAction(route.action);
    EXPECT_EQ(CurrentSaveCommand, route.score) << "score: " << route.action;
  }
  EXPECT_EQ(host::ui::Headless_Panels().size(), 3u);
}

TEST_F(MainMenu, CloseClosesTheScoreWindowShown) {
  ShowWindow(&g_WaveWindow);
  ShowWindow(&g_OutputWindow);  // hides the waveform window
  ASSERT_FALSE(Window_IsVisible(g_WaveWindow));
  EXPECT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_FALSE(Window_IsVisible(g_OutputWindow));
}

// The waveform window is the main window's document area: File > Close asks about the unsaved
// audio; Cancel keeps everything, No empties the song and leaves the main window open.
TEST_F(MainMenu, CloseOfTheWaveformWindowAsksThenEmptiesTheSongAndKeepsTheProgram) {
  ShowWindow(&g_WaveWindow);
  Waveview_SetWindow(g_WaveWindow);
  ASSERT_TRUE(TLInsertNewTrack(0, 1, 1, 0, 0, 3));
  SetProjectModified(0, 0);
  host::ui::Headless_QueueAnswerByTitle(u"Cancel");
  EXPECT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_EQ(audio_test::CountAlertsWith("MGS_TLunsavedwave"), 1);
  EXPECT_EQ(g_TLTrackCount, 1u) << "Cancel keeps the song";
  EXPECT_EQ(g_WaveviewState.WaveviewWindowHandle, static_cast<int32_t>(g_WaveWindow));

  host::ui::Headless_QueueAnswerByTitle(u"No");
  EXPECT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_EQ(audio_test::CountAlertsWith("MGS_TLunsavedwave"), 2);
  EXPECT_EQ(g_TLTrackCount, 0u) << "No empties the song";
  EXPECT_TRUE(Window_IsVisible(g_WaveWindow)) << "the main window stays open";
  EXPECT_FALSE(Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)));
  EXPECT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_EQ(audio_test::CountAlertsWith("MGS_TLunsavedwave"), 2) << "a closed waveform window asks nothing";
}

TEST_F(MainMenu, ViewItemsFlipTheirSettingAndCheckMark) {
  for (const auto& [action, flag] :
       {std::pair<const char*, bool*>{"menuViewBadTiming:", &g_ShellSettings.showBadTiming},
        {"menuViewVoiceColors:", &g_ShellSettings.showVoiceNumbers},
        {"menuViewAttachment:", &g_ShellSettings.showAttachment},
        {"menuViewShadedMusic:", &g_ShellSettings.shadeUnhighlightedMusic},
        {"menuViewKeypad:", &g_ShellSettings.viewPalette},
        {"menuViewFullDetail:", &g_ShellSettings.viewFullDetail}}) {
    const bool before = *flag;
    ASSERT_TRUE(host::ui::MenuBar_Choose(action));
    EXPECT_EQ(*flag, !before) << action;
    host::ui::MenuItem item;
    ASSERT_TRUE(host::ui::MenuBar_FindValidated(action, &item));
    EXPECT_EQ(item.checked, !before) << action;
  }
}

TEST_F(MainMenu, PlayStylesFollowTheItemChosen) {
  const std::vector<std::pair<const char*, int>> espressivo = {{"menuPlayEspressivoMeccanico:", -1},
                                                               {"menuPlayEspressivoSenzaEspress:", 0},
                                                               {"menuPlayEspressivoPocoEspress:", 1},
                                                               {"menuPlayEspressivoEspressivo:", 2},
                                                               {"menuPlayEspressivoMoltoEspress:", 3}};
  for (const auto& [action, level] : espressivo) {
    ASSERT_TRUE(host::ui::MenuBar_Choose(action));
    EXPECT_EQ(g_PlayEspressivo, level) << action;
  }
  const std::vector<std::pair<const char*, int>> swing = {
      {"menuPlaySwingDottedEighths:", 5}, {"menuPlaySwingNone:", 0},  {"menuPlaySwingNotesInegales:", 4},
      {"menuPlaySwingLight:", 1},         {"menuPlaySwingHeavy:", 3}, {"menuPlaySwingStandard:", 2}};
  for (const auto& [action, style] : swing) {
    ASSERT_TRUE(host::ui::MenuBar_Choose(action));
    EXPECT_EQ(g_PlayRhythmStyle, style) << action;
  }
}

// Stop in the waveform window with nothing playing forgets where the last playback stood, so
// that nothing resumes from there and the cursor shows no old position.
TEST_F(MainMenu, StopWithNothingPlayingForgetsThePlaybackPositions) {
  ShowWindow(&g_WaveWindow);
  // What a track's playback that ran to its end leaves behind.
  g_TLPlayback.rangeStart = 100;
  g_TLPlayback.rangeEnd = 400;
  g_TLPlayback.shownPosition = 400;
  g_TLPlayback.startOffset = 100;
  g_TLPlayback.suspendedPosition = 250;
  ASSERT_FALSE(TLIsPlaying(true));
  EXPECT_TRUE(Shell_PerformMenuAction("menuPlayStop:"));
  EXPECT_EQ(g_TLPlayback.rangeStart, 0);
  EXPECT_EQ(g_TLPlayback.rangeEnd, 0);
  EXPECT_EQ(g_TLPlayback.shownPosition, 0);
  EXPECT_EQ(g_TLPlayback.startOffset, -1);
  EXPECT_EQ(g_TLPlayback.suspendedPosition, -1);
  EXPECT_EQ(g_TLPlayback.wavePausePosition, -1.0f);
  EXPECT_EQ(g_TLPlayback.midiPausePosition, -1.0f);
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonStopped);
  EXPECT_EQ(g_TLWavePlayButtons[1], kPlayButtonStopped);
}

TEST_F(MainMenu, ADisabledItemCannotBeChosen) {
  TestCallLogClear();
  EXPECT_FALSE(host::ui::MenuBar_Choose("copy:")) << "no window, nothing to copy";
  EXPECT_FALSE(host::ui::MenuBar_Choose("menuNoSuchItem:"));
  EXPECT_TRUE(TestCallLogCopy().empty());
  EXPECT_TRUE(host::ui::MenuBar_Choose("menuFileOpen:"));
  ASSERT_EQ(host::ui::Headless_Panels().size(), 1u);
  EXPECT_TRUE(host::ui::Headless_Panels()[0].open);
}

TEST_F(MainMenu, DeletingTheOnlyTrackAsksAndOnlyMarksTheProjectSaved) {
  ASSERT_TRUE(TLInsertNewTrack(0, 1, 1, 0, 0, 3));
  SetProjectModified(0, 0);
  for (const auto& [answer, saved] : {std::pair<const char*, int>{"No", 0}, {"Yes", 1}}) {
    host::ui::Headless_QueueAnswerByTitle(Str_Utf8ToUtf16(answer));
    TestCallLogClear();
    EXPECT_TRUE(Shell_PerformMenuAction("menuEditDeleteCurrentTrack:"));
    EXPECT_TRUE(TestCallLogCopy().empty()) << "the last track was deleted";
    EXPECT_EQ(g_TLTrackCount, 1u);
    EXPECT_EQ(g_TLProjectSaved, saved) << answer;
  }
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 2u);
}

}  // namespace
