// The table that the shell fills in at start-up, its engine group filled in by the engine's layers
// before main(); until then every entry does nothing or is empty.
#include "platform/hooks.h"

#include "platform/platform_globals.h"

namespace {

void NoCall() {}
void NoActivation(bool) {}
void NoLabel(const TCHAR*) {}
void NoPageNumber(const TCHAR*, const TCHAR*) {}
int32_t NoDecline() { return 0; }
int32_t NoProgressBar(const TCHAR*) { return 0; }
void NoArgument(int32_t) {}
void NoTwoArguments(int32_t, int32_t) {}
void NoThreeArguments(int32_t, int32_t, int32_t) {}
int NoScoreRelayout(int, bool) { return 0; }
bool NoScoreSave(int) { return false; }
void NoScrollOffsets(int32_t* horizontal, int32_t* vertical) { *horizontal = *vertical = 0; }
double NoPointerTime() { return -1.0; }
int32_t NoPlaybackPosition() { return -1; }
int32_t NoPlaybackEnd() { return 0; }
bool WholeSystems() { return true; }
bool NoTimeSelection() { return false; }
bool NoWavePlaying(bool, bool*, NoteSelection**) { return false; }
bool NoTracksExport(const TCHAR*, bool, bool, bool, bool, const NoteSelection*, float, float, float) {
  return false;
}
bool NoScorePlaying(bool) { return false; }
bool NoSpan(float*, float*) { return false; }
int32_t NoNoteSpan(float* earliest, float* latest, bool, const NoteSelection*) {
  *earliest = *latest = -1;
  return -1;
}
void NoNoteRange(int32_t* lowest, int32_t* highest) { *lowest = *highest = -1; }
float ZeroTime() { return 0; }
float NoTime() { return -1; }
void NoScroll(bool, float, float) {}
// Without the track editor's bars: 2-second bars (4/4 at 120 beats per minute).
float TwoSecondBarsPosition(double t) { return static_cast<float>(t / 2.0); }
double TwoSecondBarsTime(float bar) { return 2.0 * bar; }
int32_t NoNotice() { return 0; }
bool NoAnswer() { return false; }
bool NoBand(int32_t*, int32_t*, int32_t*, int32_t*) { return false; }
void NoNote(uint32_t) {}
void NoRecordingRelease(bool, bool, bool) {}
bool NothingToKeep() { return true; }
bool ScoreMayGo(const char*, bool, bool) { return true; }
bool NoMultiStaff(int) { return false; }
float SameTime(int32_t, float t) { return t; }
float SameTimeBetween(int32_t, int32_t, float t) { return t; }
int32_t NewSongAccepted(int32_t, bool) { return 2; }
bool ChooserAccepted(int32_t) { return true; }

// Constant, so that the table is ready before any static constructor of another file could call
// through it. One line an entry, in the struct's order; the window layer's and the drop model's
// entries are left out: they start empty.
constexpr Hooks kDefaults = {
    .busyBegin = NoCall,
    .busyEnd = NoCall,
    .progressBegin = NoProgressBar,
    .progressSet = NoArgument,
    .progressEnd = NoCall,
    .autoSaveProject = NoArgument,
    .openWaveviewWindows = NoCall,
    .closeWaveviewWindow = NoAnswer,
    .requestWaveviewRedraw = NoCall,
    .refreshWaveviewIf = NoArgument,
    .updateWaveviewExtent = NoCall,
    .updateWaveviewScrollbars = NoThreeArguments,
    .updateWaveviewTitle = NoCall,
    .setWaveviewScaleMode = NoTwoArguments,
    .hideInputMeter = NoCall,
    .endWaveviewDrag = NoCall,
    // The waveform view and its time selection.
    .showScorePreviewPane = NoCall,
    .scrollFrequencyToNoteAt = NoTwoArguments,
    .waveviewPointerTime = NoPointerTime,
    .setTimeSelectionFromNotes = NoArgument,
    .isTimeSelectionShown = NoTimeSelection,
    // Playback.
    .stopPlayback = NoCall,
    .isWavePlaying = NoWavePlaying,
    .notifyWaveChanged = NoNotice,
    .playbackNoteIndexExists = NoAnswer,
    .reportNoteSwapToPlayback = NoNote,
    // Ripping.
    .ripOptionsDeclined = NoDecline,
    // The score view and its window.
    .requestScoreRelayout = NoCall,
    .relayoutScoreView = NoScoreRelayout,
    .saveByDocumentType = NoScoreSave,
    .runScoreSavePanel = NoScoreSave,
    .getScoreScrollOffsets = NoScrollOffsets,
    .setScoreScrollOffsets = NoTwoArguments,
    // The song's reset and the user's new song.
    .releaseRecording = NoRecordingRelease,
    .freeScoreBuilder = NoCall,
    .confirmDiscardUnsavedWave = NothingToKeep,
    .discardScore = ScoreMayGo,
    // The main window's frame.
    .toggleViewPagesPane = NoCall,
    .setRecordItemLabel = NoLabel,
    // The application's activation.
    .applicationActiveChanged = NoActivation,
    // The waveform view's paint.
    .wavePlaybackPosition = NoPlaybackPosition,
    .wavePlaybackEnd = NoPlaybackEnd,
    .wavePlaybackStart = NoPlaybackEnd,
    .wavePlayingSelection = NoAnswer,
    .hoveredBarline = NoPlaybackPosition,
    .wavePlaybackPaused = NoAnswer,
    .wavePreviewPlaying = NoTimeSelection,
    .wavePlayingBars = NoTimeSelection,
    .rubberBand = NoBand,
    .measureScorePage = NoCall,
    .isMultiStaffInstrument = NoMultiStaff,
    .viewTimeToBarPosition = TwoSecondBarsPosition,
    .mapTimeToCurrentTrack = SameTime,
    .mapTimeBetweenTracks = SameTimeBetween,
    // Playback control and score playback.
    .exportTracksMidi = NoTracksExport,
    .isScorePlaying = NoScorePlaying,
    .stopScorePlayback = NoCall,
    .setWavePlayButton = NoTwoArguments,
    .setScorePlayButton = NoArgument,
    .refreshWaveviewPointer = NoCall,
    .scrollWaveviewToTime = NoScroll,
    .timeSelectionSpan = NoSpan,
    .noteSelectionTimeSpan = NoNoteSpan,
    .selectedNoteIndexRange = NoNoteRange,
    .insertionTime = ZeroTime,
    .selectionEndTime = NoTime,
    .selectionEndBarPosition = NoTime,
    .rangeSelectionShown = NoAnswer,
    .markedPreviewBar = NoTime,
    .barPositionToViewTime = TwoSecondBarsTime,
    .prepareInsertedRecording = [] { return -1.0f; },
    .putBackRecordingTail = [](bool) {},
    .redrawStaffBand = NoArgument,
    .playbackSystemsSetting = WholeSystems,
    // The score window.
    .setScorePageNumber = NoPageNumber,
    // The dialogs of the instrument chooser, the preferences window and the new recording.
    .saveGeneralSettings = NoCall,
    .runNewSongDialog = NewSongAccepted,
    .runInstrumentChooser = ChooserAccepted,
    .captureUndoViewExtras = [](int32_t*, uint32_t*, uint8_t*, int32_t*) {},
    .restoreUndoPreviewScroll = [](int32_t) {},
    // The waveform window's scrollers.
    .waveviewScrollerAction = [](int32_t, int32_t, double) { return false; },
    // The score dialogs.
    .setBracketTupletsSetting = [](bool) {},
    // Recording.
    .showInputMeter = NoCall,
    .setInputStatus = [](const TCHAR*, const TCHAR*, const TCHAR*) {},
    .openScoreObjectDialog = [](int32_t) { return -1; },
    // Score key dispatch.
    .playPauseScore = NoCall,
    .scrollScoreBy = [](int32_t, int32_t) {},
    .pageScoreView = [](int32_t) {},
    // Track insertion.
    .applicationMode = NoAnswer,
    // The score window's pop-ups.
    .popUpKeySigMenu = NoCall,
    .popUpLineMenu = NoCall,
    // Tuplet shortcuts.
    .tupletBracketChoice = [] { return true; },
    // Score mouse editing.
    .selectionChanged = NoCall,
    .setPresentation = [](bool) {},
    .showScoreItemUi = [](int32_t, int32_t, int32_t) {},
    // The keypad palette.
    .keypadPlaceButtonView = [](int32_t, int32_t, int32_t, int32_t, int32_t) {},
    .keypadUpdateButtonView = NoArgument,
    .keypadResizeWindow = [](bool) {},
    .keypadWideLayoutSetting = [] { return true; },
    .setKeypadWideLayoutSetting = [](bool) {},
    // The engine's group: the pitch analysis' and the rhythm transcription's passes.
    .getAnalysisLevel = [](TLNoteAnalysis*, int32_t, int32_t, const uint8_t*) { return 0.0f; },
    .alignNotePhases = [](TLNoteAnalysis*, int32_t, uint8_t, double) {},
    .alignFlaggedNotePhases = NoArgument,
    .groupChordNotes = [](int32_t, uint32_t, uint8_t, uint8_t) { return int32_t{0}; },
    .trimLegatoOverlaps = NoArgument,
    .resetScoreBuilder = NoCall,
    .recalcRhythmForSpan = [](uint32_t, float, float) { return int32_t{0}; },
    // The track editor's operations.
    .insertNewTrack = [](uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return false; },
    .selectCurrentTrack = [](int32_t, int32_t) { return false; },
    .setNoteMode = NoTwoArguments,
    .moveSelectedNotesToTrack = [](int32_t, bool) {},
    .insertTrackTime = [](int32_t, double, double) { return false; },
    .recalculateRhythmFromBar = NoTwoArguments,
};

}  // namespace

// Constant-initialized, so that it holds the start values before the engine's layers' static
// objects fill in their group.
constinit Hooks g_Hooks = kDefaults;

namespace {

// The table as the engine's layers left it before main(): the start values with their group
// filled in, which the tests' reset puts back.
constinit Hooks g_hooksEngineStart = kDefaults;

// Fills in entries of the engine's group, in the table and in what the reset puts back.
template <typename Fill>
void FillEngineGroup(const Fill& fill) {
  fill(g_Hooks);
  fill(g_hooksEngineStart);
}

}  // namespace

Hooks Hooks_Defaults() { return kDefaults; }

void Hooks_Install(const Hooks& hooks) { g_Hooks = hooks; }

void Hooks_InstallDropModel(void (*queueFile)(const TCHAR* path, bool* queued, bool* full),
                            void (*setMultipleFilesQueued)(bool several), void (*openQueue)()) {
  g_Hooks.queueFile = queueFile;
  g_Hooks.setMultipleFilesQueued = setMultipleFilesQueued;
  g_Hooks.openQueue = openQueue;
}

void Hooks_SetRipOptionsDeclined(int32_t (*ripOptionsDeclined)()) {
  g_Hooks.ripOptionsDeclined = ripOptionsDeclined;
}

void Hooks_InstallAnalysisNotePasses(decltype(Hooks::getAnalysisLevel) getAnalysisLevel,
                                     decltype(Hooks::alignNotePhases) alignNotePhases,
                                     decltype(Hooks::alignFlaggedNotePhases) alignFlaggedNotePhases) {
  FillEngineGroup([&](Hooks& hooks) {
    hooks.getAnalysisLevel = getAnalysisLevel;
    hooks.alignNotePhases = alignNotePhases;
    hooks.alignFlaggedNotePhases = alignFlaggedNotePhases;
  });
}

void Hooks_InstallRhythmNotePasses(decltype(Hooks::groupChordNotes) groupChordNotes,
                                   decltype(Hooks::trimLegatoOverlaps) trimLegatoOverlaps,
                                   decltype(Hooks::resetScoreBuilder) resetScoreBuilder,
                                   decltype(Hooks::recalcRhythmForSpan) recalcRhythmForSpan) {
  FillEngineGroup([&](Hooks& hooks) {
    hooks.groupChordNotes = groupChordNotes;
    hooks.trimLegatoOverlaps = trimLegatoOverlaps;
    hooks.resetScoreBuilder = resetScoreBuilder;
    hooks.recalcRhythmForSpan = recalcRhythmForSpan;
  });
}

void Hooks_InstallTrackEditor(decltype(Hooks::insertNewTrack) insertNewTrack,
                              decltype(Hooks::selectCurrentTrack) selectCurrentTrack,
                              decltype(Hooks::setNoteMode) setNoteMode,
                              decltype(Hooks::moveSelectedNotesToTrack) moveSelectedNotesToTrack,
                              decltype(Hooks::insertTrackTime) insertTrackTime,
                              decltype(Hooks::recalculateRhythmFromBar) recalculateRhythmFromBar) {
  FillEngineGroup([&](Hooks& hooks) {
    hooks.insertNewTrack = insertNewTrack;
    hooks.selectCurrentTrack = selectCurrentTrack;
    hooks.setNoteMode = setNoteMode;
    hooks.moveSelectedNotesToTrack = moveSelectedNotesToTrack;
    hooks.insertTrackTime = insertTrackTime;
    hooks.recalculateRhythmFromBar = recalculateRhythmFromBar;
  });
}

void Hooks_ResetForTests() { g_Hooks = g_hooksEngineStart; }
