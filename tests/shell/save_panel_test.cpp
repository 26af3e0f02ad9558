// The save commands and the save panel: the formats offered per command and song, the suggested
// name, the export options of the two option views and the pop-up's effect on them, the writer
// chosen by the extension, the remembered folders, the guard against a second panel, and a failed
// write that keeps the old file and leaves no partial one.
#include "shell/save_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "audio/smf_reader.h"
#include "common/captured_stream.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "editing/note_selection_sets.h"
#include "editing/time_selection.h"
#include "export/export_globals.h"
#include "host/file_panels.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/create_score_command.h"
#include "shell/document_open.h"
#include "shell/headless_open.h"
#include "shell/save_panel_options.h"
#include "shell/shell_globals.h"
#include "song/song_clear.h"
#include "song/song_globals.h"

namespace {

namespace fs = std::filesystem;
using host::ui::Headless_Panels;
using host::ui::Headless_QueuePanelAnswer;
using host::ui::Headless_QueuePanelOption;
using host::ui::PanelRecord;

const std::string kProject = MELO_SOURCE_DIR "/examples/preview-song.qtl";
const std::string kScore = MELO_SOURCE_DIR "/examples/little-score.opt";

std::vector<std::string> Extensions(const PanelRecord& panel) {
  std::vector<std::string> extensions;
  for (const auto& format : panel.formats) extensions.push_back(format.extension);
  return extensions;
}

// The options as "name:on/off:enabled/disabled" words, in the view's order.
std::vector<std::string> Buttons(const std::vector<host::ui::PanelOption>& options) {
  std::vector<std::string> words;
  for (const auto& option : options) {
    words.push_back(option.name + (option.on ? ":on" : ":off") + (option.enabled ? "" : ":disabled"));
  }
  return words;
}

std::string FirstBytes(const fs::path& path, std::size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

class SavePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    // The folder tree the program makes at start-up (the rip list of opened projects lives there).
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    Shell_SetOutput(out_.stream(), err_.stream());
    folder_ = melo_test::TestHome() / "saved";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    Shell_SetOutput(stdout, stderr);
    host::ui::Headless_EchoAlerts(nullptr);
    ClearSong(false, false, 0, -1);
    melo_test::ResetEngine();
  }
  // The examples are opened from copies: a Save writes over the file it was read from.
  void OpenProject() { ASSERT_TRUE(Shell_OpenFileHeadless(Copy(kProject).string()).opened); }
  void OpenScore() { ASSERT_TRUE(Shell_OpenFileHeadless(Copy(kScore).string()).opened); }
  fs::path Copy(const std::string& example) {
    const fs::path copy = melo_test::TestHome() / "examples" / fs::path(example).filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(example, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  PanelRecord OnlyPanel() {
    const std::vector<PanelRecord> panels = Headless_Panels();
    EXPECT_EQ(panels.size(), 1u);
    return panels.empty() ? PanelRecord{} : panels.back();
  }
  std::u16string U16(const fs::path& path) { return Str_Utf8ToUtf16(path.string()); }
  // The headless lines about panels and alerts go to `echo_`.
  void CapturedEcho() { host::ui::Headless_EchoAlerts(echo_.stream()); }

  melo_test::CapturedStream out_;
  melo_test::CapturedStream err_;
  melo_test::CapturedStream echo_;
  fs::path folder_;
};

TEST_F(SavePanel, ScoreCommandsWithoutAScoreShowNothing) {
  EXPECT_FALSE(SaveByDocumentType(kSaveScoreCommand));
  for (int command : {kSaveScoreCommand, kSaveScoreAsCommand, kExportScoreXmlCommand}) {
    EXPECT_FALSE(RunSavePanel(command, -1, false));
  }
  EXPECT_TRUE(Headless_Panels().empty());
}

TEST_F(SavePanel, ProjectPanelOffersItsFormatsWithTheTrackOptionsDisabledForTheProject) {
  OpenProject();
  g_TLProjectPath[0] = 0;             // not yet saved: Save asks
  Headless_QueuePanelAnswer("", "");  // cancel
  EXPECT_TRUE(SaveByDocumentType(kSaveProjectCommand));
  const PanelRecord panel = OnlyPanel();
  EXPECT_EQ(Extensions(panel), (std::vector<std::string>{"qtl", "mid", "xml", "nif", "opt"}));
  EXPECT_EQ(panel.formats[1].title, "Standard MIDI file (*.mid)");
  EXPECT_TRUE(panel.formatPopup);
  EXPECT_EQ(panel.nameField, "preview-song.qtl");
  EXPECT_EQ(
      Buttons(panel.optionsShown),
      (std::vector<std::string>{"currentTrack:off:disabled", "selectedTracks:off:disabled",
                                "allTracks:on:disabled", "selectedTimeOnly:off:disabled",
                                "performance:off:disabled", "score:on:disabled", "ultraSound:off:disabled"}));
  // Cancelled: nothing written, no folder remembered.
  EXPECT_FALSE(panel.result.ok);
  EXPECT_NE(g_ShellSettings.tlSaveDirectory, U16(folder_));
}

TEST_F(SavePanel, MidiFormatSetsTheTrackOptionsBySongAndNoteMode) {
  const struct {
    const char* name;
    bool oneAudioTrack;
    int32_t noteMode;
    int32_t rememberedChoice;
    int32_t timing;
    std::vector<std::string> buttons;
    int32_t timingAfter;
  } cases[] = {
      {"tracks of notes, score timing",
       false,
       4,
       2,
       0,
       {"currentTrack:off", "selectedTracks:off:disabled", "allTracks:on", "selectedTimeOnly:off:disabled",
        "performance:off", "score:on", "ultraSound:off"},
       0},
      // No track is marked: "selected tracks" shows as all tracks, the choice stays.
      {"remembered selected tracks",
       false,
       4,
       1,
       1,
       {"currentTrack:off", "selectedTracks:off:disabled", "allTracks:on", "selectedTimeOnly:off:disabled",
        "performance:on", "score:off", "ultraSound:off"},
       1},
      {"pitch bends shown",
       false,
       8,
       0,
       0,
       {"currentTrack:on", "selectedTracks:off:disabled", "allTracks:off", "selectedTimeOnly:off:disabled",
        "performance:off", "score:off", "ultraSound:on"},
       2},
      {"one recorded track",
       true,
       4,
       2,
       0,
       {"currentTrack:off", "selectedTracks:off:disabled", "allTracks:on", "selectedTimeOnly:off:disabled",
        "performance:on", "score:off:disabled", "ultraSound:off"},
       1},
  };
  OpenProject();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::ui::UI_ResetForTests();
    const uint32_t tracks = g_TLTrackCount;
    if (c.oneAudioTrack) {
      g_TLTrackCount = 1;
      g_TLCurrentTrack = 0;
      g_TLTracks[0].flags |= 0x80;
    }
    g_WaveviewNoteMode = c.noteMode;
    g_TLSaveTrackChoice = c.rememberedChoice;
    g_ShellSettings.tlSaveTiming = c.timing;
    Headless_QueuePanelAnswer("", "");
    RunSavePanel(kSaveProjectAsCommand, -1, false);
    // The pop-up's "mid" as the user chooses it: the accessory view the panel built.
    QMSavePanelWrapper wrapper(kSaveProjectAsCommand);
    wrapper.setFileSaveName(kSaveProjectAsCommand);
    wrapper.addFileFilter("qtl", "FILE_TYPE_QTL");
    wrapper.addFileFilter("mid", "FILE_TYPE_MIDI");
    wrapper.LoadOptionView();
    wrapper.selectFormat(0);
    wrapper.selectFormat(1);
    EXPECT_EQ(Buttons(wrapper.Options()), c.buttons);
    EXPECT_EQ(wrapper.NameField(), "preview-song.mid");
    EXPECT_EQ(wrapper.AllowedExtensions(), std::vector<std::string>{"mid"});
    EXPECT_EQ(g_ShellSettings.tlSaveTiming, c.timingAfter);
    EXPECT_EQ(g_TLSaveTrackChoice, c.rememberedChoice);
    if (c.oneAudioTrack) {
      EXPECT_EQ(Extensions(OnlyPanel()), (std::vector<std::string>{"qtl", "mid"}));
      g_TLTracks[0].flags &= 0x7F;
      g_TLTrackCount = tracks;
    }
  }
}

TEST_F(SavePanel, ProjectPanelWritesByExtensionAndRemembersTheFolder) {
  OpenProject();
  const struct {
    const char* typed;
    const char* format;
    const char* written;
    const char* magic;
    int32_t saveFilter;
  } cases[] = {
      {"song", "", "song.qtl", "", 1},            // no extension: the pop-up's first format
      {"tune", "mid", "tune.mid", "MThd", 2},     // the pop-up's format
      {"TUNE2.MID", "", "TUNE2.MID", "MThd", 2},  // the typed extension, any letter case
      {"parts", "xml", "parts.xml", "<?xml", 2},
      {"parts.musicxml", "xml", "parts.musicxml", "<?xml", 2},  // MusicXML's other extension kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Headless_QueuePanelAnswer((folder_ / c.typed).string(), c.format);
    EXPECT_TRUE(RunSavePanel(kSaveProjectAsCommand, -1, false));
    const fs::path written = folder_ / c.written;
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(FirstBytes(written, std::string(c.magic).size()), c.magic);
    EXPECT_FALSE(fs::exists(written.string() + ".tmp"));
    EXPECT_EQ(g_ShellSettings.tlSaveDirectory, U16(folder_));
    EXPECT_EQ(g_ShellSettings.tlSaveFilter, c.saveFilter);
  }
  // The exports built their score for a moment only.
  EXPECT_EQ(g_ScorePageCount, 0);
}

TEST_F(SavePanel, TrackOptionClicksReachTheGlobalsAndDisabledOnesAreRefused) {
  OpenProject();
  CapturedEcho();
  Headless_QueuePanelOption("performance", true);
  Headless_QueuePanelOption("currentTrack", true);
  Headless_QueuePanelOption("selectedTimeOnly", true);      // disabled: no selection
  Headless_QueuePanelOption("optimizeForPlayback", false);  // not in this view
  Headless_QueuePanelAnswer((folder_ / "notes.mid").string(), "mid");
  EXPECT_TRUE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  EXPECT_EQ(g_ShellSettings.tlSaveTiming, 1);
  EXPECT_EQ(g_TLSaveTrackChoice, 0);
  EXPECT_EQ(TrackMidiTimeOnlyFlag, 0);
  EXPECT_TRUE(fs::exists(folder_ / "notes.mid"));
  const std::string echoed = echo_.Text();
  EXPECT_NE(echoed.find("the save panel's option selectedTimeOnly is disabled"), std::string::npos);
  EXPECT_NE(echoed.find("the save panel shows no option optimizeForPlayback"), std::string::npos);
}

// The tune's first two notes selected: "Selected time only" is offered, and the MIDI file written
// with it holds only the notes of that time.
TEST_F(SavePanel, SelectedTimeOnlyWritesTheNotesOfTheSelectedTime) {
  ASSERT_TRUE(Shell_OpenFileHeadless(Copy(MELO_SOURCE_DIR "/examples/little-tune.wav").string()).opened);
  ASSERT_GE(g_TLCurrentTrack, 0);
  const auto noteOns = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SmfFile smf;
    EXPECT_EQ(SmfParse(std::move(bytes), &smf), SmfStatus::kOk);
    int count = 0;
    for (const SmfTrack& track : smf.tracks)
      for (const SmfEvent& event : track.events) count += (event.status & 0xF0) == 0x90 && event.data2 > 0;
    return count;
  };
  Headless_QueuePanelAnswer((folder_ / "all.mid").string(), "mid");
  EXPECT_TRUE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  EXPECT_EQ(noteOns(folder_ / "all.mid"), 4);

  if (g_NoteSelectionList == nullptr) AppendNoteSelection(static_cast<int16_t>(g_TLCurrentTrack), 0, 1);
  ASSERT_NE(g_NoteSelectionList, nullptr);
  for (uint32_t n = 0; n < 2; ++n)
    AddNoteToSelectionNode(g_NoteSelectionList, g_TLCurrentTrack, n, 1, nullptr);
  SetTimeSelectionFromNotes(1);  // shown as the time selection, as a click on the notes does
  Headless_QueuePanelOption("selectedTimeOnly", true);
  Headless_QueuePanelAnswer((folder_ / "part.mid").string(), "mid");
  EXPECT_TRUE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  EXPECT_EQ(TrackMidiTimeOnlyFlag, 1);
  EXPECT_EQ(noteOns(folder_ / "part.mid"), 2);
}

TEST_F(SavePanel, ScoreSaveWritesTheKnownFileOrAsksWithTheScoreOptions) {
  OpenScore();
  // Read from a file: Save rewrites it, no panel.
  const fs::path copy = folder_ / "copy.opt";
  fs::copy_file(kScore, copy, fs::copy_options::overwrite_existing);
  Str_CopyPadded(g_ScoreDocument.path, U16(copy).c_str(), kScorePathUnits);
  fs::resize_file(copy, 10);
  EXPECT_TRUE(SaveByDocumentType(kSaveScoreCommand));
  EXPECT_TRUE(Headless_Panels().empty());
  EXPECT_EQ(FirstBytes(copy, 8), "Manscrpt");

  // Not yet in a file: the panel, three formats, "opt" first with the options disabled.
  g_ScoreDocument.path[0] = 0;
  g_ScoreMidiSettings.optimise = true;
  g_ScoreMidiSettings.oneVoicePerTrack = false;
  Headless_QueuePanelOption("createTrackForEachVoice", true);
  Headless_QueuePanelAnswer((folder_ / "score").string(), "mid");
  const std::string proposed = Str_Utf16ToUtf8(g_ScoreDocument.name) + ".opt";
  EXPECT_TRUE(SaveByDocumentType(kSaveScoreCommand));
  const PanelRecord panel = OnlyPanel();
  EXPECT_EQ(Extensions(panel), (std::vector<std::string>{"opt", "mid", "xml", "nif"}));
  EXPECT_EQ(panel.nameField, proposed);
  // The open score written as its MIDI file takes that file's name as its title.
  EXPECT_EQ(Str_Utf16ToUtf8(g_ScoreDocument.name), "score");
  EXPECT_EQ(Buttons(panel.optionsShown), (std::vector<std::string>{"optimizeForPlayback:on:disabled",
                                                                   "createTrackForEachVoice:off:disabled"}));
  EXPECT_EQ(Buttons(panel.optionsAnswered),
            (std::vector<std::string>{"optimizeForPlayback:on", "createTrackForEachVoice:on"}));
  EXPECT_TRUE(g_ScoreMidiSettings.oneVoicePerTrack);
  EXPECT_EQ(FirstBytes(folder_ / "score.mid", 4), "MThd");
  EXPECT_EQ(g_ShellSettings.saveFilter, 1);
  EXPECT_EQ(g_ShellSettings.saveDirectory, U16(folder_));
}

// A score made from the song, not yet saved anywhere: the panel offers the name its window shows
// (the song's), never the marker of a score without a name, and a name typed with ".musicxml"
// is a MusicXML file under that name.
TEST_F(SavePanel, ANewScoreOffersTheSongsNameAndTakesMusicXmlByItsLongExtension) {
  OpenProject();
  ASSERT_EQ(g_ScorePageCount, 0);
  Shell_CreateScore(true);
  ASSERT_GT(g_ScorePageCount, 0);
  Headless_QueuePanelAnswer((folder_ / "made.musicxml").string(), "xml");
  EXPECT_TRUE(SaveByDocumentType(kSaveScoreCommand));
  const PanelRecord panel = OnlyPanel();
  EXPECT_EQ(panel.nameField, "preview-song.opt");
  EXPECT_EQ(FirstBytes(folder_ / "made.musicxml", 5), "<?xml");
  EXPECT_FALSE(fs::exists(folder_ / "made.musicxml.xml"));
  Headless_QueuePanelAnswer("", "");
  RunSavePanel(kExportScoreXmlCommand, -1, false);
  EXPECT_EQ(Headless_Panels().back().nameField, "made.xml");
}

// The score saved as NIFF: the file is a NIFF form, and it names the score's NIFF export, not its
// score file, so that Save never writes a score file over it.
TEST_F(SavePanel, TheScoreSavedAsNiffKeepsItsScoreFile) {
  OpenScore();
  g_ScoreDocument.path[0] = 0;
  Headless_QueuePanelAnswer((folder_ / "exported").string(), "nif");
  EXPECT_TRUE(SaveByDocumentType(kSaveScoreAsCommand));
  EXPECT_EQ(FirstBytes(folder_ / "exported.nif", 4), "RIFX");
  EXPECT_EQ(g_ScoreDocument.path[0], 0);
  EXPECT_EQ(Str_Utf16ToUtf8(g_ScoreDocument.name), "exported");
  EXPECT_EQ(g_ShellSettings.saveFilter, 3);
}

TEST_F(SavePanel, MusicXmlExportOfTheScoreNamesTheNextExportButNotTheScoreFile) {
  OpenScore();
  g_ScoreDocument.path[0] = 0;
  const int titlesBefore = g_ScoreViewFacts.savedStateRefreshes;
  Headless_QueuePanelAnswer((folder_ / "first").string(), "");
  EXPECT_TRUE(RunSavePanel(kExportScoreXmlCommand, -1, false));
  EXPECT_TRUE(fs::exists(folder_ / "first.xml"));
  EXPECT_EQ(g_ScoreViewFacts.savedStateRefreshes, titlesBefore + 1);  // the window re-titled
  EXPECT_EQ(g_ScoreDocument.path[0], 0);                              // Save still asks for a score file
  EXPECT_EQ(Str_Utf16ToUtf8(g_ScoreDocument.name), "first");
  Headless_QueuePanelAnswer("", "");
  RunSavePanel(kExportScoreXmlCommand, -1, false);
  EXPECT_EQ(Headless_Panels().back().nameField, "first.xml");
  EXPECT_EQ(Extensions(Headless_Panels().back()), std::vector<std::string>{"xml"});
  EXPECT_FALSE(Headless_Panels().back().formatPopup);
}

TEST_F(SavePanel, AFailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
  OpenProject();
  // The writer refuses (a file is being opened): the old file at the path stays as it was.
  const fs::path old = folder_ / "kept.mid";
  std::ofstream(old) << "the old file";
  g_TLOpeningWave = 1;
  Headless_QueuePanelAnswer(old.string(), "");
  EXPECT_FALSE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  g_TLOpeningWave = 0;
  EXPECT_EQ(FirstBytes(old, 64), "the old file");
  EXPECT_EQ(g_ShellSettings.tlSaveDirectory, U16(folder_));  // the chosen folder is remembered
  // The target is a folder that holds a file: the written file cannot take its place.
  fs::create_directories(folder_ / "taken.mid" / "inside");
  Headless_QueuePanelAnswer((folder_ / "taken.mid").string(), "mid");
  EXPECT_FALSE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.mid"));
  EXPECT_FALSE(fs::exists(folder_ / "taken.mid.tmp"));
}

// A score save that fails says so and keeps the old file: a folder in the way of the rename, a
// disk that takes no more (a file-size limit), and a path longer than the document can keep, which
// is refused before anything is written (it could not be opened again).
TEST_F(SavePanel, AFailedScoreSaveIsReportedAndKeepsTheOldFile) {
  OpenScore();
  const auto text = [](const char* key) {
    TCHAR found[1024];
    EXPECT_TRUE(Msg_LookupKey(key, found, 1024)) << key;
    return std::u16string(found);
  };
  fs::path deep = folder_;
  while (deep.string().size() < 1100) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  fs::create_directories(folder_ / "folder.opt" / "inside");
  std::ofstream(folder_ / "full.opt") << "the old file";
  struct Case {
    const char* name;
    fs::path target;
    rlim_t sizeLimit;  // 0: none
    const char* key;
  };
  for (const Case& c : {Case{"a folder in the way", folder_ / "folder.opt", 0, "ER_optsave"},
                        Case{"the disk is full", folder_ / "full.opt", 16, "ER_optsave"},
                        Case{"the path is too long", deep / "score.opt", 0, "ER_optpathlong"}}) {
    SCOPED_TRACE(c.name);
    const size_t alertsBefore = host::ui::Headless_Alerts().size();
    g_ScoreDocument.path[0] = 0;
    Headless_QueuePanelAnswer(c.target.string(), "opt");
    bool saved = true;
    if (c.sizeLimit != 0) {
      melo_test::FileSizeLimit limit(c.sizeLimit);
      ASSERT_TRUE(limit.Set());
      saved = RunSavePanel(kSaveScoreAsCommand, -1, false);
    } else {
      saved = RunSavePanel(kSaveScoreAsCommand, -1, false);
    }
    EXPECT_FALSE(saved);
    const auto alerts = host::ui::Headless_Alerts();
    ASSERT_EQ(alerts.size(), alertsBefore + 1);
    EXPECT_EQ(alerts.back().alert.message, text(c.key));
    EXPECT_EQ(g_ScoreDocument.path[0], 0);
    EXPECT_TRUE(melo_test::TemporariesIn(c.target.parent_path()).empty());
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.opt"));
  EXPECT_EQ(FirstBytes(folder_ / "full.opt", 64), "the old file");
  EXPECT_FALSE(fs::exists(deep / "score.opt"));
}

// A name in the panel that is not UTF-8 (a Latin-1 "\xe9" here) is the file's own bytes: the
// score is saved under exactly that name, and the open panel opens it again.
TEST_F(SavePanel, ANameThatIsNotUtf8IsSavedAndOpenedByItsOwnBytes) {
  OpenScore();
  const fs::path target = folder_ / "caf\xe9.opt";
  g_ScoreDocument.path[0] = 0;
  Headless_QueuePanelAnswer(target.string(), "opt");
  EXPECT_TRUE(RunSavePanel(kSaveScoreAsCommand, -1, false));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"caf\xe9.opt"});
  EXPECT_EQ(FirstBytes(target, 8), "Manscrpt");
  EXPECT_EQ(File_SystemName(g_ScoreDocument.path), target.string());
  EXPECT_EQ(File_SystemName(g_ShellSettings.saveDirectory.c_str()), folder_.string());

  CloseScoreDocument();
  ASSERT_EQ(g_ScoreDocument.path[0], 0);
  Headless_QueuePanelAnswer(target.string(), "");
  RunOpenPanel(kOpenCommand, nullptr);
  EXPECT_EQ(File_SystemName(g_ScoreDocument.path), target.string());
  EXPECT_GT(g_ScorePageCount, 0);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

TEST_F(SavePanel, ASecondRequestWhileAPanelIsUpIsIgnored) {
  OpenProject();
  SavePanelRunningFlag = 1;
  Headless_QueuePanelAnswer((folder_ / "x.qtl").string(), "");
  EXPECT_FALSE(RunSavePanel(kSaveProjectAsCommand, -1, false));
  RunOpenPanel(kOpenCommand, nullptr);
  EXPECT_TRUE(Headless_Panels().empty());
  EXPECT_FALSE(fs::exists(folder_ / "x.qtl"));
}

TEST_F(SavePanel, TracksExportRefusedWhileAScoreIsOpen) {
  OpenProject();
  OpenScore();
  const int32_t pages = g_ScorePageCount;
  Headless_QueuePanelAnswer((folder_ / "tracks.xml").string(), "");
  EXPECT_FALSE(RunSavePanel(kExportTracksXmlCommand, -1, false));
  EXPECT_FALSE(fs::exists(folder_ / "tracks.xml"));
  EXPECT_EQ(g_ScorePageCount, pages);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(Str_Utf16ToUtf8(alerts[0].alert.message).find("Close the open score first"), std::string::npos);
}

}  // namespace
