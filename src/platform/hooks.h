// The one table of upward calls: what the layers below the shell (the engine: song, audio,
// analysis, rhythm, score, scorebuild, export, render, waveview, editing, and platform's own window
// layer and drop model) tell the user interface above them and ask of it, and what the song's
// track store asks of the engine's layers above it. They may not include those layers' headers, so
// they call through this table. The shell fills in its entries at start-up (`Shell_InstallHooks`,
// shell/hooks_install.cpp), one line an entry; the engine's own group (the passes over a track's
// notes and the track editor's operations, before the window layer's) is filled in before main()
// by the layers that define it.
//
// Every entry is a plain function pointer. The entries down to the window layer's start as
// functions that do nothing (and return 0 where they return a value, unless the comment gives
// another start value), which is all the headless tools, the worker and the tests need, so a caller
// never checks them before calling. The window layer's entries and the drop model's (the last two
// groups) start empty: an empty entry is a window or a program without that handling, and their
// callers check them and then do nothing.
//
// Adding an entry: declare it in its topic's group below, give it its start value in hooks.cpp
// (the do-nothing groups) and install it in shell/hooks_install.cpp, or in the engine's group
// through its layer's install function below; the shell's test fails while an entry is left as it
// started.
//
// Global record (hooks.cpp): `g_Hooks`; `Hooks_ResetForTests` puts every entry back to its start
// value, the engine's group back to what its layers filled in (Platform_ResetGlobals runs it).
// Written at start-up only, read from the main task and the tasks the engine runs.
#pragma once

#include <cstdint>
#include <string>

#include "host/platform_calls.h"
#include "platform/text/tchar.h"
#include "platform/windows/window_handle.h"

struct NoteSelection;   // song/note_selections.h
struct TLNoteAnalysis;  // song/note_analysis.h

// A click as the engine's windows receive it: window coordinates with y upwards.
struct WimpMouseClickBlock {
  std::int32_t reason = 0;  // not used by the dispatcher
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t buttons = 0;  // kClick... below
  HWND window = 0;
  std::int32_t icon = 0;
};

inline constexpr int kClickSelectDouble = 4;
inline constexpr int kClickAdjustDrag = 16;
inline constexpr int kClickSelectDrag = 64;
inline constexpr int kClickAdjustSingle = 256;
inline constexpr int kClickSelectSingle = 1024;

struct Hooks {
  // ==== The engine's calls up to the shell, its windows and dialogs. These entries start as
  // functions that do nothing (see the top of this file).
  // The busy pointer, around work the user waits for. Calls nest in pairs.
  void (*busyBegin)();
  void (*busyEnd)();
  // The progress bar: shown with `title` (a message text, not kept after the call), moved to
  // `percent` (0..100), taken down. progressBegin gives the bar's handle (0: no bar shown).
  int32_t (*progressBegin)(const TCHAR* title);
  void (*progressSet)(int32_t percent);
  void (*progressEnd)();
  // The document's autosave after an open: saves the project when `forced` is nonzero or the
  // autosave setting (AutoSaveFlag) asks for it.
  void (*autoSaveProject)(int32_t forced);

  // The waveform view, after the audio changed under it. openWaveviewWindows opens its windows;
  // closeWaveviewWindow closes them as File > Close does (asking about unsaved audio; the song is
  // cleared): false when none was open or the user kept it (the default: false);
  // requestWaveviewRedraw redraws the wave window; refreshWaveviewIf redraws it (`refit`
  // nonzero: fitted to the track again); updateWaveviewExtent sets its extent from the current
  // track's length; updateWaveviewScrollbars sets its scroll bars (the view's own arguments);
  // updateWaveviewTitle its title; setWaveviewScaleMode its pitch axis (`mode` kScaleMode..., see
  // waveview_state.h); hideInputMeter takes the input level meter down; endWaveviewDrag ends a
  // drag in the view (an open starts the view again).
  void (*openWaveviewWindows)();
  bool (*closeWaveviewWindow)();
  void (*requestWaveviewRedraw)();
  void (*refreshWaveviewIf)(int32_t refit);
  void (*updateWaveviewExtent)();
  void (*updateWaveviewScrollbars)(int32_t a, int32_t b, int32_t c);
  void (*updateWaveviewTitle)();
  void (*setWaveviewScaleMode)(int32_t mode, int32_t flag);
  void (*hideInputMeter)();
  void (*endWaveviewDrag)();

  // The waveform view and its time selection, asked by the song's note edits and project files.
  // showScorePreviewPane shows or hides the wave window's score preview pane;
  // scrollFrequencyToNoteAt scrolls its pitch axis to the note at `position` (the view's own
  // arguments); waveviewPointerTime gives the time (seconds) under the mouse pointer, negative
  // when unknown (the default: -1); setTimeSelectionFromNotes shows the time selection over the selected
  // notes (`reset` 1: set to exactly their span; 0: an existing span widened over them); isTimeSelectionShown
  // says whether one is shown (the default: no).
  void (*showScorePreviewPane)();
  void (*scrollFrequencyToNoteAt)(int32_t position, int32_t unused);
  double (*waveviewPointerTime)();
  void (*setTimeSelectionFromNotes)(int32_t reset);
  bool (*isTimeSelectionShown)();

  // Playback, which the song's edits and project opens stop, ask and tell (audio's playback.h):
  // stopPlayback stops the playback of notes and audio; isWavePlaying answers whether the wave
  // playback runs, or with `countPaused` keeps a pause position (the arguments of
  // `TLIsWavePlaying`; default false);
  // notifyWaveChanged tells it the current track's wave changed; playbackNoteIndexExists answers
  // whether notes play and the playback note index holds them (default false);
  // reportNoteSwapToPlayback tells that index that note `note` and the next were swapped.
  void (*stopPlayback)();
  bool (*isWavePlaying)(bool countPaused, bool* playingTrack, NoteSelection** selection);
  int32_t (*notifyWaveChanged)();
  bool (*playbackNoteIndexExists)();
  void (*reportNoteSwapToPlayback)(uint32_t note);

  // Ripping: the rip options dialog that the ripping queue and the opening of a wave file ask
  // for (`TLAskRipOptions`, song/rip_options.h). ripOptionsDeclined shows it and gives non-zero
  // when the user cancelled it (the do-nothing 0 goes on with the options in force).
  int32_t (*ripOptionsDeclined)();

  // The score document, pages and undo (score) telling score drawing and the score window.
  // requestScoreRelayout marks the score view's layout for rebuilding on its next draw;
  // relayoutScoreView rebuilds it now (`RelayoutScoreView`, render/score_zoom.h: `refit` fits the
  // zoom again; gives the page-image strip's height). saveByDocumentType saves the score with
  // save command `command` under its known name (false: not saved, no file name yet);
  // runScoreSavePanel runs the save panel (false: cancelled or failed). getScoreScrollOffsets
  // and setScoreScrollOffsets read and set the score window's scroll offsets (window units; with
  // nothing installed they read 0, 0).
  void (*requestScoreRelayout)();
  int (*relayoutScoreView)(int ignored, bool refit);
  bool (*saveByDocumentType)(int command);
  bool (*runScoreSavePanel)(int command);
  void (*getScoreScrollOffsets)(int32_t* horizontal, int32_t* vertical);
  void (*setScoreScrollOffsets)(int32_t horizontal, int32_t vertical);

  // The song's reset and the user's new song (song/song_clear.h), reaching above the song.
  // releaseRecording frees the recording buffers and, unless a keep flag is set, deletes the
  // working wave files of every track (`all`) or of the current one (`TLDeleteWorkingWaves`);
  // freeScoreBuilder frees the rhythm transcription's bars and score builder;
  // confirmDiscardUnsavedWave asks whether the waveform window's unsaved audio may go and
  // discardScore whether the score may go (the arguments of `DiscardScore`): false when the
  // user refused (the defaults: true, nothing to keep).
  void (*releaseRecording)(bool all, bool keepWorkingFiles, bool keepEditState);
  void (*freeScoreBuilder)();
  bool (*confirmDiscardUnsavedWave)();
  bool (*discardScore)(const char* questionKey, bool resetUndo, bool ask);

  // The main window's frame. toggleViewPagesPane applies the sidebar width the View menu's
  // sidebar toggle set and lays the main window out again; setRecordItemLabel sets the main
  // toolbar's record item's label (`text` not kept after the call) as the recording state changes.
  void (*toggleViewPagesPane)();
  void (*setRecordItemLabel)(const TCHAR* text);

  // The application's activation: the desktop made this program the one in front (`active`) or
  // another program (`applicationDidBecomeActive:` / `applicationDidResignActive:`).
  void (*applicationActiveChanged)(bool active);
  // ---- The waveform view's paint (waveview), asking playback (audio) what it shows.
  // wavePlaybackPosition gives the position of the tracks' playback in centiseconds, -1 while
  // no playback of the tracks runs (the default); wavePlaybackEnd the position where it stops
  // (centiseconds; the default 0); wavePlaybackPaused whether it is paused (default false);
  // wavePlaybackStart where the played range starts (centiseconds; the default 0);
  // wavePlayingSelection whether only the selected notes are played (default false);
  // hoveredBarline the current track's barline under the pointer (-1 none, the default);
  // wavePreviewPlaying whether the playback was started in the score preview pane and runs
  // (default false); wavePlayingBars whether the playback runs on the notation clock, its
  // positions bar time (default false); rubberBand the rubber band being dragged in the
  // performance view, from its anchor (x0, y0) to the pointer (x1, y1) in the view's content
  // (x on the time axis before scrolling, y on the frequency axis): false while none is (the
  // default).
  int32_t (*wavePlaybackPosition)();
  int32_t (*wavePlaybackEnd)();
  int32_t (*wavePlaybackStart)();
  bool (*wavePlayingSelection)();
  int32_t (*hoveredBarline)();
  bool (*wavePlaybackPaused)();
  bool (*wavePreviewPlaying)();
  bool (*wavePlayingBars)();
  bool (*rubberBand)(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
  // Score page drawing (render) for the score model's page item table. measureScorePage runs the
  // page drawing in measuring mode (`DrawScorePage` with the measuring flag and the rectangle
  // 0, 0, 100, 100), which refills the item table, the line ends and the staff rows of the current
  // page; isMultiStaffInstrument says whether page staff row `row` belongs to a group of staves
  // that share one instrument (false with nothing installed).
  void (*measureScorePage)();
  bool (*isMultiStaffInstrument)(int row);
  // ---- The edit frame (editing), reading the waveform view's time axis. The editor is linked
  // into both programs and the view only into the application, so it reaches the view here.
  // viewTimeToBarPosition gives the bar position of a time on the current track's axis
  // (`ViewTimeToBarPosition`; default: 2 s bars); mapTimeToCurrentTrack maps a time of track `source`
  // onto the current track's bars and mapTimeBetweenTracks onto track `target`'s
  // (`MapTimeToCurrentTrack`, `MapTimeBetweenTracks`; the defaults give `t` unchanged).
  float (*viewTimeToBarPosition)(double timeSeconds);
  float (*mapTimeToCurrentTrack)(int32_t source, float t);
  float (*mapTimeBetweenTracks)(int32_t target, int32_t source, float t);

  // ---- Playback control (audio) and score playback (export), asking the layers above them.
  // exportTracksMidi writes the tracks as a MIDI file (the arguments of `ExportTracksMidi`;
  // default false: nothing written). isScorePlaying and stopScorePlayback reach score playback
  // (`IsScorePlaying`, `StopScorePlayback`; default: nothing plays). setWavePlayButton shows a
  // pane's play button (pane 0 performance, 1 score preview; state 0 stopped, 1 paused, 2
  // playing) and setScorePlayButton the score window's. refreshWaveviewPointer re-evaluates the
  // pointer's state in the wave window (`TrackWaveviewPointer`); scrollWaveviewToTime scrolls it
  // to `t` with `end` (`ScrollWaveviewToTime`).
  bool (*exportTracksMidi)(const TCHAR* path, bool byBars, bool pitchBends, bool forPlayback,
                           bool currentTrackOnly, const NoteSelection* selection, float countIn, float start,
                           float end);
  bool (*isScorePlaying)(bool countPaused);
  void (*stopScorePlayback)();
  void (*setWavePlayButton)(int32_t pane, int32_t state);
  void (*setScorePlayButton)(int32_t state);
  void (*refreshWaveviewPointer)();
  void (*scrollWaveviewToTime)(bool follow, float t, float end);
  // The track editor's selections and bars, as playback chooses its range: timeSelectionSpan
  // gives the shown time selection (false: none shown); noteSelectionTimeSpan the earliest start
  // and latest end of the selection's notes (`GetNoteSelectionTimeSpan`: -1 when it has none);
  // selectedNoteIndexRange the lowest and highest selected note (-1 none); insertionTime
  // (`GetInsertionTime`, default 0) and selectionEndTime (`GetSelectionEndTime`, default -1);
  // selectionEndBarPosition (`GetSelectionEndBarPosition`, default -1); rangeSelectionShown the
  // wave window's range-selection flag; markedPreviewBar its marked preview bar position (-1
  // none); barPositionToViewTime converts a bar position on the rhythm track's bars into a time
  // (default: 2 s bars; the way back is viewTimeToBarPosition above).
  bool (*timeSelectionSpan)(float* start, float* end);
  int32_t (*noteSelectionTimeSpan)(float* earliest, float* latest, bool withRelease,
                                   const NoteSelection* selection);
  void (*selectedNoteIndexRange)(int32_t* lowest, int32_t* highest);
  float (*insertionTime)();
  float (*selectionEndTime)();
  float (*selectionEndBarPosition)();
  bool (*rangeSelectionShown)();
  float (*markedPreviewBar)();
  double (*barPositionToViewTime)(float barPosition);
  // Recording into an existing track (the track editor's `PrepareInsertedRecording` and
  // `PutBackRecordingTail`): prepareInsertedRecording sets the track's part after the insertion
  // point aside and gives that point (seconds; default -1: the take goes into a new track);
  // putBackRecordingTail pastes a set-aside part back behind the new audio (default: nothing).
  float (*prepareInsertedRecording)();
  void (*putBackRecordingTail)(bool leadInPlaying);
  // The score window, followed by score playback: redrawStaffBand (`RedrawStaffBandPageWidth`
  // of a staff row) and playbackSystemsSetting the setting "Playback systems" (default true:
  // whole systems play).
  void (*redrawStaffBand)(int32_t row);
  bool (*playbackSystemsSetting)();

  // ---- The score window (shell), for the score window's state (score). setScorePageNumber
  // shows the page text and the page-count text in the score window's page picker
  // (`setPageNumber:of:`; the texts are not kept after the call).
  void (*setScorePageNumber)(const TCHAR* page, const TCHAR* count);

  // ---- The dialogs of the instrument chooser, the preferences window and the new recording.
  // saveGeneralSettings writes the audio engine's "General settings" (`TLSaveGeneralSettings`)
  // when the preferences window closes. The track insertion asks: runNewSongDialog runs the
  // new-recording dialog (`OpenNewSongDialog`) for a first track of kind `mode` (2 record, 3 empty,
  // 4 opened file), the tempo from the performance allowed when `allowPerformanceTempo` is set: 2
  // accepted, 0 cancelled (the default: 2, nothing changed); runInstrumentChooser runs the
  // instrument chooser (`OpenInstDialog`) in `mode`: true accepted (the default: true, the
  // default instrument kept).
  void (*saveGeneralSettings)();
  int32_t (*runNewSongDialog)(int32_t mode, bool allowPerformanceTempo);
  bool (*runInstrumentChooser)(int32_t mode);

  // ---- Track undo store (song) and undo (editing), asking the window side for the waveview
  // state that the song may not read. captureUndoViewExtras fills, for an undo step of the
  // current track, the barline selection (`barlines` holds 3072 entries; `*barlineCount` the
  // entries in use), the four selection flags (time selection shown, instrument label, time
  // signature, key signature selected: 0 or 1) and the score preview's scroll offset (pixels); the
  // default leaves them as they are (the store zeroes them). restoreUndoPreviewScroll puts the
  // preview's scroll offset back (the default does nothing); the editor restores the rest itself.
  void (*captureUndoViewExtras)(int32_t* barlines, uint32_t* barlineCount, uint8_t* flags4,
                                int32_t* previewScroll);
  void (*restoreUndoPreviewScroll)(int32_t previewScroll);

  // ---- The waveform window's scrollers. waveviewScrollerAction is the action of scroller `which`
  // (0 performance, 1 score preview, 2 time axis) for a hit on `part` (the window controller's
  // parts: 1 page up, 2 knob, 3 page down, 6 knob slot) with the scroller's new value (0..1) for
  // the knob; false when the window does not take it (the default: no waveform window).
  bool (*waveviewScrollerAction)(int32_t which, int32_t part, double value);

  // ---- The score dialogs. setBracketTupletsSetting writes the setting "Bracket tuplets" (the
  // tuplet sheet's Apply to All; the default does nothing).
  void (*setBracketTupletsSetting)(bool bracket);

  // ---- Recording (audio), telling the waveform view and its level meter. showInputMeter shows
  // the level meter window (`ShowInputMeter`); setInputStatus shows an input session's texts in
  // the status bar: its title, the analysed position and the recorded length (the texts are not
  // kept after the call).
  void (*showInputMeter)();
  void (*setInputStatus)(const TCHAR* title, const TCHAR* position, const TCHAR* length);

  // ---- Score object creation (score), for the dialogs of a placed object (dialogs).
  // openScoreObjectDialog opens, as a sheet on the main window replacing an open sheet, the dialog
  // of the object just attached to a note: 0 the text dialog, 1 the chord diagram dialog, 2 the
  // fingering dialog (the default does nothing: the object keeps its default text). It answers
  // the sheet's response: 1 accepted, 0 cancelled or closed, -1 when no sheet was shown (the
  // default). The editor opens it before the new object is stored, and the sheet's OK stores it
  // (score note_placing.cpp).
  int32_t (*openScoreObjectDialog)(int32_t which);

  // ---- Score key dispatch (score), asking the score window and score playback (shell, export).
  // playPauseScore starts or pauses score playback (`PlayPauseScore`); scrollScoreBy scrolls the
  // score view by window units (`ScrollScoreByH`, `ScrollScoreByV`); pageScoreView pages the
  // score view by one content height (+1 `pageDownV`, -1 `pageUpV`). Defaults do nothing.
  void (*playPauseScore)();
  void (*scrollScoreBy)(int32_t horizontal, int32_t vertical);
  void (*pageScoreView)(int32_t direction);

  // ---- Track insertion (editing), asking the shell. applicationMode tells whether the program
  // runs as the interactive application rather than in its live input mode
  // (`ApplicationModeFlag`; the default false: the worker and tests have no such mode).
  bool (*applicationMode)();

  // ---- The score window's pop-ups at the pointer (shell), for the score keys K and L (score).
  // popUpKeySigMenu pops up the key-signature menu (`PopUpScoreKeySigMenu`), popUpLineMenu the line
  // menu (`PopUpScoreLineMenu`), both at the mouse position over the score window. Defaults do nothing.
  void (*popUpKeySigMenu)();
  void (*popUpLineMenu)();

  // ---- Tuplet shortcuts (score), asking the tuplet sheet (dialogs). tupletBracketChoice answers
  // the tuplet sheet's current bracket choice (`TupletBracketFlag`), which the Command+2..9
  // tuplets take; the default answers true, the "Bracket tuplets" setting's default.
  bool (*tupletBracketChoice)();

  // ---- Score mouse editing (score), telling the keypad palette (shell). selectionChanged runs
  // after a click or a rubber band changed the caret, the multi-selection or the selected heads
  // (`g_ScoreCaretState`, `g_HeadFlags`), so the keypad lights the values of the selection; the
  // default does nothing.
  void (*selectionChanged)();
  // setPresentation shows the score window full screen with a blank pointer (true) or puts the
  // window and the pointer back (false), for performance mode; the default does nothing.
  void (*setPresentation)(bool on);
  // showScoreItemUi opens what a double-click or a context click on the score page asks for
  // (`which`, the kScoreItemUi... codes of score/pointer/score_mouse_editing.h: an item's dialog, the
  // barline or create menu, the instrument set-up or a staff name's instrument menu); menus pop
  // up at (x, y), the click's place in the score window (window units, y upwards). The default
  // does nothing.
  void (*showScoreItemUi)(int32_t which, int32_t x, int32_t y);

  // ---- The keypad palette (score), telling its window and reading its layout setting (shell).
  // keypadPlaceButtonView shows button `index` of the current layout's table at its place (view
  // pixels, y downwards); keypadUpdateButtonView shows the button's new state;
  // keypadResizeWindow sizes the palette for the wide (true) or numeric layout, keeping its right
  // and bottom edges. keypadWideLayoutSetting reads "Use Glyphanote Keypad" (the default: on, its
  // default without the external notation application); setKeypadWideLayoutSetting changes it
  // and writes the "General settings" section (the default does nothing).
  void (*keypadPlaceButtonView)(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*keypadUpdateButtonView)(int32_t index);
  void (*keypadResizeWindow)(bool wide);
  bool (*keypadWideLayoutSetting)();
  void (*setKeypadWideLayoutSetting)(bool on);

  // ==== The engine's own work that the song's track store starts but the layers above it define.
  // Each layer fills in its entries while the program's static objects are constructed, before
  // main(), through its install function below, never the shell: the passes are the engine's own
  // work, which every program that links the engine (the application, the worker, the tools, the
  // benchmarks and the tests) runs the same way, so no program's start-up is left to install them
  // and the tests' reset keeps them. Until a layer fills them in its entries do nothing (and
  // return 0 or false), which is what a program without that layer keeps.
  // ---- The pitch analysis (analysis/notes/note_measures.h, note_phases.h; filled in by
  // analysis/notes/analysis_note_passes.cpp). getAnalysisLevel gives the onset level of frames
  // [first, last] of the analysis (`TLGetAnalysisLevel`); alignNotePhases re-derives the analysis'
  // phases from a common start (`TLAlignNotePhases`); alignFlaggedNotePhases does the same for
  // every note of the track that carries the re-align flag (`TLAlignFlaggedNotePhases`).
  float (*getAnalysisLevel)(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                            const uint8_t* harmonicMask);
  void (*alignNotePhases)(TLNoteAnalysis* analysis, int32_t track, uint8_t measure, double framePeriod);
  void (*alignFlaggedNotePhases)(int32_t track);
  // ---- The rhythm transcription (rhythm/rhythm_transcription.h, score_builder.h; filled in by
  // rhythm/rhythm_note_passes.cpp). groupChordNotes sets the chord links of the track's notes from
  // note `first` on: 1 when grouping restarted at note 0 (`GroupChordNotes`); trimLegatoOverlaps
  // shortens notes where they overlap the next melody note (`TrimLegatoOverlaps`);
  // resetScoreBuilder empties the score builder (`TLResetScoreBuilder`); recalcRhythmForSpan
  // transcribes the current track again after an edit of [start, end] seconds
  // (`RecalcRhythmForSpan`).
  int32_t (*groupChordNotes)(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t refresh);
  void (*trimLegatoOverlaps)(int32_t track);
  void (*resetScoreBuilder)();
  int32_t (*recalcRhythmForSpan)(uint32_t flags, float startSeconds, float endSeconds);
  // ---- The track editor's operations that reading a project, a recording, a MIDI import and the
  // instrument assignment start (editing; filled in by editing/track_editor_install.cpp; the
  // worker, which has no editor, keeps the start values: nothing done, false answered).
  // insertNewTrack is `TLInsertNewTrack` (editing/track_insertion.h); selectCurrentTrack
  // `SelectCurrentTrack` (editing/edit_frame.h); setNoteMode `SetNoteMode`
  // (editing/waveview_modes.h); moveSelectedNotesToTrack `TLMoveSelectedNotesToGivenTrack`
  // (editing/track_operations.h); insertTrackTime `TLInsertTrackTime`
  // (editing/time_range_edits.h); recalculateRhythmFromBar `RecalculateRhythmFromBar`
  // (editing/rhythm_after_edits.h).
  bool (*insertNewTrack)(uint32_t position, int32_t sizeFlag, int32_t keepLink, int32_t noDialog, int32_t b,
                         int32_t kind);
  bool (*selectCurrentTrack)(int32_t track, int32_t keepPointer);
  void (*setNoteMode)(int32_t mode, int32_t unused);
  void (*moveSelectedNotesToTrack)(int32_t track, bool copy);
  bool (*insertTrackTime)(int32_t flag, double positionSeconds, double lengthSeconds);
  void (*recalculateRhythmFromBar)(int32_t track, int32_t bar);

  // ==== The window layer (platform's windows, clicks, scrolling and zoom), asking the windows'
  // owners: the shell creates the document windows, the score, waveform and page views take
  // clicks, scroll and zoom. These entries start empty (see the top of this file).
  // createScoreWindows creates the output window (and keypad) or brings it in front, storing the
  // real handle in its slot; btnInvalidateGroup redraws the score window's button group.
  void (*createScoreWindows)() = nullptr;
  void (*btnInvalidateGroup)() = nullptr;

  // ---- Clicks.
  bool (*scoreMouseDown)(const WimpMouseClickBlock& click) = nullptr;
  bool (*waveviewMouseDown)(const WimpMouseClickBlock& click) = nullptr;
  bool (*viewPagesMouseDown)(const WimpMouseClickBlock& click) = nullptr;
  // The button went up over the view-pages window, after the drag or the click it ended.
  void (*viewPagesMouseUp)() = nullptr;
  void (*scannedWindowClick)(const WimpMouseClickBlock& click) = nullptr;
  void (*inkmarksWindowClick)(const WimpMouseClickBlock& click) = nullptr;
  void (*clickEmptyToolWindow)(const WimpMouseClickBlock& click) = nullptr;
  void (*updateScoreHover)() = nullptr;
  bool (*scoreItemHovered)() = nullptr;
  void (*pageImageDoubleClick)() = nullptr;
  void (*requestPreferencesDialog)(int request) = nullptr;
  bool (*meterClicksOpenPreferences)() = nullptr;  // the waveform editor's flag
  void (*resizeMeterToStoredSize)() = nullptr;     // Palette_Resize of the meter's record
  void (*resetScoreClickState)() = nullptr;
  void (*endScoreDrag)() = nullptr;
  void (*scoreClickPrepare)() = nullptr;  // run before a click reaches the score window
  bool (*windowBeingMoved)(HWND window) = nullptr;

  // ---- The score view's scrolling and zoom.
  int (*scoreViewTopOffset)() = nullptr;  // window units
  int (*scorePage)() = nullptr;           // 1-based
  int (*scorePageCount)() = nullptr;
  // Shows page `page`: the page number changes, the view state is reset, the metre at the page
  // start is found again and the view laid out again.
  void (*showScorePage)(int page) = nullptr;
  double (*screenZoom)() = nullptr;
  void (*setScoreZoom)(double zoom) = nullptr;  // with its reset-scroll flag
  double (*screenToDocLength)(double screen) = nullptr;
  double (*scaleToScreen)(double doc) = nullptr;

  // The scanned-page window's title, after its zoom changed.
  void (*updateImageWindowTitle)() = nullptr;

  // ---- The waveform view's zoom.
  float (*waveviewZoom)() = nullptr;
  void (*setWaveviewZoom)(float zoom) = nullptr;

  // The program's own event 101: a finished rip waits to be opened.
  void (*openPendingRip)() = nullptr;

  // The waveform window's vertical extent: measures its content rectangle against the heights of
  // its rulers, panels and tracks and stores by how much the content is taller than the visible
  // area, for its vertical scroller (`Wave_UpdateVerticalExtent`); `Sys_QueueWaveviewExtentUpdate`
  // posts it.
  void (*updateWaveviewVerticalExtent)() = nullptr;

  // ---- The view-pages sidebar's wheel. The wheel turned over `window`'s content at (x, y) (y
  // downwards) by `deltaY` (positive: towards the top of what it shows).
  void (*viewWheel)(HWND window, int x, int y, double deltaY) = nullptr;

  // ---- A scroller of `window`'s frame that its owner keeps (the sidebar's two) was worked: the
  // part, and for the knob and the slot the value it went to (0..1).
  void (*frameScrollerAction)(HWND window, const std::string& scroller, host::ScrollerPart part,
                              double value) = nullptr;

  // ---- The waveform window's pane views: the button released after a press in the window (after
  // the drag or the click it ended).
  void (*waveviewMouseUp)() = nullptr;
  // The pointer left `window` (the host's leave of its content; `Mouse_SetPointerWindow` of
  // another window or none).
  void (*pointerLeftWindow)(HWND window) = nullptr;

  // ---- The keypad palette's window: a click of the select button at (x, y) of its content
  // (y downwards) on its button views.
  bool (*keypadMouseDown)(int x, int y) = nullptr;

  // ==== The drop model (system_services.h), asking the application shell. These entries start
  // empty: without an open-file queue a drop does nothing. bringToFront brings the program to the
  // front; queueFile appends a path to the open-file queue: sets *queued when it was taken,
  // *full once the queue holds its maximum; setMultipleFilesQueued records whether several files
  // were queued; openQueue opens the queued files.
  void (*bringToFront)() = nullptr;
  void (*queueFile)(const TCHAR* path, bool* queued, bool* full) = nullptr;
  void (*setMultipleFilesQueued)(bool several) = nullptr;
  void (*openQueue)() = nullptr;
};

// The table itself, `g_Hooks`, is declared in platform_globals.h.

// The table's start values, before any layer fills in its entries: the do-nothing entries (the
// engine's group's too), the window layer's and the drop model's empty.
Hooks Hooks_Defaults();

// Puts the whole table in place at once (the shell's start-up fills a copy of the table as it
// stands, entry by entry, and installs it here).
void Hooks_Install(const Hooks& hooks);

// The drop model's entries that reach the open-file queue, installed together (the shell's
// start-up, and tests that drop files without the rest of the table).
void Hooks_InstallDropModel(void (*queueFile)(const TCHAR* path, bool* queued, bool* full),
                            void (*setMultipleFilesQueued)(bool several), void (*openQueue)());
// The rip options question's entry alone (tests that answer the dialog without the rest of the
// table).
void Hooks_SetRipOptionsDeclined(int32_t (*ripOptionsDeclined)());

// The engine's group: each layer's entries, filled in from its static object (see the group).
void Hooks_InstallAnalysisNotePasses(decltype(Hooks::getAnalysisLevel) getAnalysisLevel,
                                     decltype(Hooks::alignNotePhases) alignNotePhases,
                                     decltype(Hooks::alignFlaggedNotePhases) alignFlaggedNotePhases);
void Hooks_InstallRhythmNotePasses(decltype(Hooks::groupChordNotes) groupChordNotes,
                                   decltype(Hooks::trimLegatoOverlaps) trimLegatoOverlaps,
                                   decltype(Hooks::resetScoreBuilder) resetScoreBuilder,
                                   decltype(Hooks::recalcRhythmForSpan) recalcRhythmForSpan);
void Hooks_InstallTrackEditor(decltype(Hooks::insertNewTrack) insertNewTrack,
                              decltype(Hooks::selectCurrentTrack) selectCurrentTrack,
                              decltype(Hooks::setNoteMode) setNoteMode,
                              decltype(Hooks::moveSelectedNotesToTrack) moveSelectedNotesToTrack,
                              decltype(Hooks::insertTrackTime) insertTrackTime,
                              decltype(Hooks::recalculateRhythmFromBar) recalculateRhythmFromBar);

// Every entry back to its start value, the engine's group to what its layers filled in.
void Hooks_ResetForTests();
