// The settings: defaults, the round trip through save and load, bad stored values, booleans in
// any case, the corrections the keys make at load, and a failed write.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/recording_devices.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "export/export_globals.h"
#include "export/score_midi_export.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "score/pages/page_items.h"
#include "score/score_globals.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/document_record.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

namespace fs = std::filesystem;

// The settings file of the application's own domain, as a path to read directly. The failed-save
// test compares its bytes through this, without going through the store.
fs::path OwnFile() { return fs::path(Reg_DomainFolder(kRegApplicationDomain)) / kRegFileName; }

// Reads the bytes unchanged. A file that can't be opened gives an empty string rather than an
// error, so a caller comparing two reads must first check that the first one isn't empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the store holds for `key` as UTF-8, read from the file afresh; "<none>" when nothing.
std::string Stored(const char* key) {
  // The store takes its names and values as UTF-16, while the tests spell both in UTF-8, so the
  // text is converted on the way in and again on the way out.
  const std::u16string name = Str_Utf8ToUtf16(key);
  return Str_Utf16ToUtf8(Reg_GetString(1, name.c_str(), u"<none>", 1));
}

// The assertion leaves only this helper: a store that fails marks the test as failed, but the
// calling test still runs on to its next line.
void Store(const char* key, const std::string& text) {
  const std::u16string name = Str_Utf8ToUtf16(key);
  ASSERT_TRUE(Reg_SetString(1, name.c_str(), Str_Utf8ToUtf16(text).c_str(), 1)) << key;
}

// Forgets the file and what the store holds in memory.
void ForgetStoredSettings() {
  // The memory is dropped as well as the folders, since either one could hand an earlier value to
  // the next read. The error code keeps a failed removal from throwing; its value is not looked
  // at.
  Reg_ResetForTests();
  std::error_code ignored;
  fs::remove_all(fs::path(Reg_DomainFolder(kRegApplicationDomain)), ignored);
  fs::remove_all(fs::path(Reg_DomainFolder(kRegSiblingDomain)), ignored);
}

// Each test begins with a reset engine and an empty store and leaves both that way for the next
// one. Tests that loop over cases repeat the two resets inside the loop, because SetUp runs once
// per test and not once per case.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    ForgetStoredSettings();
  }
  void TearDown() override {
    ForgetStoredSettings();
    melo_test::ResetEngine();
  }
};

// These helpers turn what a global holds into the text the store would hold, so one string
// comparison serves numbers, paths and booleans alike.
std::string Text(const TCHAR* units) { return Str_Utf16ToUtf8(units); }
std::string Text(const std::u16string& text) { return Str_Utf16ToUtf8(text); }
std::string Num(int32_t value) { return std::to_string(value); }
// The spelling matters: booleans are written as "True" and "False", and the round trip compares
// the written text exactly.
std::string Flag(bool value) { return value ? "True" : "False"; }

// Counts the entries whose first unit is not zero, wherever they stand in the list. The "Number of
// recent files" row uses it to show the loaded count as text.
int32_t TLRecentFilesHeld() {
  int32_t held = 0;
  for (const auto& entry : g_TLRecentFiles) held += entry[0] != 0 ? 1 : 0;
  return held;
}

// The panels' default folder: the Documents folder's sub-folder of the localised name.
std::string RecordedMusicFolder() {
  TCHAR documents[kFolderPathUnits] = {};
  File_GetDocumentsFolder(documents);
  TCHAR name[256];
  // The size passed is the buffer's own. The expected folder is built from the message itself and
  // not spelled out, so the tests follow the message's text if it changes.
  Msg_LookupKey("MGS_myrecordedmusic", name, 256);
  return Text(documents) + "/" + Text(name);
}

// Every key that is read and written as it stands: its default, a value other than the default
// and the global the value lands in, shown as the stored text.
struct KeyCase {
  // The key's exact name in the store. It also labels the failure message, which is the only way
  // to tell which row of a loop failed.
  const char* key;
  std::string defaultText;
  std::string otherText;
  // Called at the moment of comparison, so it reads the global as it is then and not as it was
  // when the table was built.
  std::function<std::string()> held;
};

// A row's other text must differ from its default and must also pass the load's corrections
// unchanged, as the round trip expects it back exactly: a tempo of 96 is kept, one of 29 would
// come back as 120. The rows for recent files belong together: the count of 2 matches the two file
// rows, and both files must exist or the load leaves them out.
std::vector<KeyCase> RoundTripKeys() {
  // The lambdas outlive this call. Capturing by reference works here because the name refers to a
  // global record; an ordinary local captured the same way would dangle once the table is
  // returned.
  const ShellSettingsRecord& s = g_ShellSettings;
  // Not every row reads its global directly. The guitar tab row is inverted, True meaning that the
  // hidden flag is 0, and the page margins row is True only when both the flag and its copy are
  // set.
  return {
      // "General settings", shell keys
      {"Output Drag Mode", "1", "2", [&] { return Num(g_TLPreferences.outputDragMode); }},
      {"Splash screen", "True", "False", [&] { return Flag(s.splashScreen); }},
      {"Playback Ignores repeats", "False", "True", [] { return Flag(g_ScoreMidiSettings.ignoreRepeats); }},
      {"Playback systems", "True", "False", [&] { return Flag(s.playbackSystems); }},
      {"Use Glyphanote Keypad", "True", "False", [&] { return Flag(s.useGlyphanoteKeypad); }},
      {"Automatic page margins", "True", "False",
       [] { return Flag(g_PageMargins.automatic && g_PageMargins.automaticCopy); }},
      {"Auto save period", "5", "17", [&] { return Num(g_TLPreferences.autoSavePeriodMinutes); }},
      // "Global settings", shell keys
      {"Detail width", "200", "210", [&] { return Num(s.detailWidth); }},
      {"Detail height", "300", "310", [&] { return Num(s.detailHeight); }},
      {"Rhythm errors width", "200", "220", [&] { return Num(s.rhythmErrorsWidth); }},
      {"Rhythm errors height", "300", "320", [&] { return Num(s.rhythmErrorsHeight); }},
      {"Show bad timing", "False", "True", [&] { return Flag(s.showBadTiming); }},
      {"Show attachment", "True", "False", [&] { return Flag(s.showAttachment); }},
      {"Show voice numbers", "True", "False", [&] { return Flag(s.showVoiceNumbers); }},
      {"Shade unhighlighted music", "False", "True", [&] { return Flag(s.shadeUnhighlightedMusic); }},
      {"Translucent Windows", "True", "False", [&] { return Flag(s.translucentWindows); }},
      {"Open Filter", "0", "3", [&] { return Num(s.openFilter); }},
      {"Save Filter", "0", "4", [&] { return Num(s.saveFilter); }},
      {"Open Directory", RecordedMusicFolder(), "/music/in", [&] { return Text(s.openDirectory); }},
      {"Save Directory", RecordedMusicFolder(), "/music/out", [&] { return Text(s.saveDirectory); }},
      {"Print guitar tab rhythm", "True", "False", [] { return Flag(g_TabRhythmHidden == 0); }},
      {"Web Browser File", "", "/usr/bin/browser", [&] { return Text(s.webBrowserFile); }},
      {"View toolbar", "True", "False", [&] { return Flag(s.viewToolbar); }},
      {"Scanning preview area left", "-1", "5", [&] { return Num(s.scanPreviewLeft); }},
      {"Scanning preview area right", "-1", "6", [&] { return Num(s.scanPreviewRight); }},
      {"Scanning preview area top", "-1", "7", [&] { return Num(s.scanPreviewTop); }},
      {"Scanning preview area bottom", "-1", "8", [&] { return Num(s.scanPreviewBottom); }},
      {"Preview resolution", "50", "75", [&] { return Num(s.previewResolution); }},
      {"View palette", "True", "False", [&] { return Flag(s.viewPalette); }},
      {"Detail x-offset", "-16", "-20", [&] { return Num(s.detailXOffset); }},
      {"Detail y-offset", "0", "9", [&] { return Num(s.detailYOffset); }},
      {"Palette x-offset", "-16", "-21", [&] { return Num(s.paletteXOffset); }},
      {"Palette y-offset", "-16", "-22", [&] { return Num(s.paletteYOffset); }},
      {"Rhythm errors x-offset", "16", "23", [&] { return Num(s.rhythmErrorsXOffset); }},
      {"Rhythm errors y-offset", "-16", "-24", [&] { return Num(s.rhythmErrorsYOffset); }},
      {"Detail anchor", "1", "0", [&] { return Num(s.detailAnchor); }},
      {"Palette anchor", "3", "1", [&] { return Num(s.paletteAnchor); }},
      {"Rhythm errors anchor", "2", "3", [&] { return Num(s.rhythmErrorsAnchor); }},
      {"Scan resolution", "300", "600", [&] { return Num(s.scanResolution); }},
      {"Show PBWarning dialog", "True", "False", [&] { return Flag(s.showPBWarning); }},
      {"Show ScanTips dialog", "True", "False", [&] { return Flag(s.showScanTips); }},
      {"Optimise MIDI for playback", "True", "False", [] { return Flag(g_ScoreMidiSettings.optimise); }},
      {"One voice per MIDI track", "False", "True",
       [] { return Flag(g_ScoreMidiSettings.oneVoicePerTrack); }},
      {"Show BTWarning dialog", "True", "False", [&] { return Flag(s.showBTWarning); }},
      {"Show AccuracyWarning dialog", "True", "False", [&] { return Flag(s.showAccuracyWarning); }},
      {"Show HandwrittenWarning dialog", "True", "False", [&] { return Flag(s.showHandwrittenWarning); }},
      {"Show DottedStavesWarning dialog", "True", "False", [&] { return Flag(s.showDottedStavesWarning); }},
      {"Show BadStavesWarning dialog", "True", "False", [&] { return Flag(s.showBadStavesWarning); }},
      {"Bracket tuplets", "True", "False", [&] { return Flag(s.bracketTupletsCopy); }},
      {"Install for MacOS9", "True", "False", [&] { return Flag(s.installForMacOS9); }},
      {"Show TWAIN Warning Dialog", "True", "False", [&] { return Flag(s.showTwainWarning); }},
      {"Show Tiger Scan Warning dialog", "True", "False", [&] { return Flag(s.showTigerScanWarning); }},
      {"Number of recent files", "0", "2", [] { return Num(TLRecentFilesHeld()); }},
      // Recent files that exist (one that is gone is left out at the load).
      {"Recent file 0", "", MELO_SOURCE_DIR "/examples/little-score.opt",
       [] { return Text(g_TLRecentFiles[0]); }},
      {"Recent file 1", "", MELO_SOURCE_DIR "/examples/preview-song.qtl",
       [] { return Text(g_TLRecentFiles[1]); }},
      // "General settings", audio engine keys
      {"TL VST plugin latency", "2000", "1500", [&] { return Num(s.vstPluginLatencyMs); }},
      {"TL VST Rhythm Analysis", "False", "True", [&] { return Flag(s.vstRhythmAnalysis); }},
      {"TL Draw smooth lines", "True", "False", [&] { return Flag(s.drawSmoothLines); }},
      {"TL Draw transparencies", "True", "False", [] { return Flag(g_Gdi.drawTransparencies); }},
      {"TL Recording Device", "0", "2", [&] { return Num(g_TLRecordingDevices.audioIndex); }},
      {"TL MIDI Recording Device", "0", "3", [&] { return Num(g_TLRecordingDevices.midiIndex); }},
      {"TL Use MIDI Recording Device", "False", "True", [&] { return Flag(g_TLRecordingDevices.useMidi); }},
      {"TL Metronome state", "1", "2", [] { return Num(g_TLMetronomeState); }},
      {"TL Metronome tempo", "120", "96", [] { return Num(g_TLMetronomeTempo); }},
      {"TL Timesig Top", "4", "3", [] { return Num(g_TLTracks[0].timeSigNumerator); }},
      {"TL Timesig Bottom", "4", "8", [] { return Num(g_TLTracks[0].timeSigDenominator); }},
      {"TL Timesig Type", "0", "1", [] { return Num(g_TLTracks[0].timeSigType); }},
      {"TL Output Audio Device", "", "hw:1,0", [&] { return Text(s.outputAudioDevice); }},
      // "Global settings", audio engine keys
      {"TL Note Mode", "4", "8", [] { return Num(g_WaveviewNoteMode); }},
      {"TL Scale Mode", "32", "16", [] { return Num(g_WaveviewScaleMode); }},
      {"TL Note Scale Mode", "32", "16", [&] { return Num(s.noteScaleMode); }},
      {"TL Meter width", "400", "410", [&] { return Num(s.meterWidth); }},
      {"TL Meter height", "256", "266", [&] { return Num(s.meterHeight); }},
      {"TL Meter x-offset", "200", "190", [&] { return Num(s.meterXOffset); }},
      {"TL Meter y-offset", "-78", "-70", [&] { return Num(s.meterYOffset); }},
      {"TL Meter anchor", "2", "1", [&] { return Num(s.meterAnchor); }},
      {"TL Default Instrument", "Piano", "Cello", [] { return Text(g_TLDefaultInstrument); }},
      {"Show TLSpeedWarning dialog", "True", "False", [&] { return Flag(s.showSpeedWarning); }},
      {"TL Boost speed", "False", "True", [&] { return Flag(s.boostSpeed); }},
      {"TL Input wave quality", "1", "2", [&] { return Num(s.inputWaveQuality); }},
      {"TL Display Meter Window", "True", "False", [&] { return Flag(g_TLPreferences.displayMeterWindow); }},
      {"TL Save Filter", "0", "2", [&] { return Num(s.tlSaveFilter); }},
      {"TL Save Directory", RecordedMusicFolder(), "/music/tracks", [&] { return Text(s.tlSaveDirectory); }},
      {"TL Save Timing", "0", "1", [&] { return Num(s.tlSaveTiming); }},
      {"TL MIDI Driver Disabled", "False", "True", [] { return Flag(MidiDriverDisabledFlag != 0); }},
      {"TL Same Instrument All Tracks", "False", "True",
       [] { return Flag(g_TLSameInstrumentAllTracks != 0); }},
      {"FD Zuriva Max Notes Choice", "0", "3", [] { return Num(RipMaxNotesChoice); }},
      {"FD Zuriva Downmix to Mono", "True", "False", [] { return Flag(RipDownmixToMono != 0); }},
      {"Show TLLowCoresWarning dialog", "True", "False", [] { return Flag(LowCoresWarningFlag != 0); }},
  };
}

TEST_F(SettingsTest, NothingStoredGivesEveryDefault) {
  // SetUp has just emptied the store, so this load finds none of the keys.
  Shell_LoadSettings();
  for (const KeyCase& c : RoundTripKeys()) EXPECT_EQ(c.held(), c.defaultText) << c.key;
}

TEST_F(SettingsTest, EveryKeySurvivesASaveAndALoad) {
  // A row with two equal texts would pass everything below without showing that the value was
  // saved or loaded, so the table itself is checked first.
  for (const KeyCase& c : RoundTripKeys()) ASSERT_NE(c.defaultText, c.otherText) << c.key;
  // Non-default values are put into the engine through a first load, saved into a fresh file,
  // and read back into a reset engine.
  for (const KeyCase& c : RoundTripKeys()) Store(c.key, c.otherText);
  Shell_LoadSettings();
  // Without this the keys stored above would still be in the file, and a key that the save leaves
  // out would seem to be written. From here on the file can only hold what the save takes from the
  // engine.
  ForgetStoredSettings();
  ASSERT_EQ(Shell_SaveSettings(), 0);
  // Drops the store's memory but keeps the file, so the texts below come from what reached the
  // disk.
  Reg_ResetForTests();
  for (const KeyCase& c : RoundTripKeys()) EXPECT_EQ(Stored(c.key), c.otherText) << c.key;

  // Only the engine is reset; the file the save wrote stays for the second load.
  melo_test::ResetEngine();
  // The reset engine holds none of the values (the same-instrument switch starts set, which is
  // the value this table stores), so what follows is read from the file.
  for (const KeyCase& c : RoundTripKeys()) {
    if (std::string(c.key) == "TL Same Instrument All Tracks") continue;
    EXPECT_NE(c.held(), c.otherText) << c.key;
  }
  Shell_LoadSettings();
  for (const KeyCase& c : RoundTripKeys()) EXPECT_EQ(c.held(), c.otherText) << c.key;
}

TEST_F(SettingsTest, KeysReadOnlyOrWrittenOnlyFollowTheirRule) {
  Store("Quick Prefs", "True");
  Store("TL MIDI driver latency", "500");
  Store("View full detail", "True");
  Store("View rhythm errors", "True");
  Store("TL Draw gradients", "True");
  Store("TL Playback Mode", "3");
  Store("Product run", "41");
  // Stored as 3 and later changed to 6 in the engine, so the 6 expected in the file can't be the
  // loaded value written back.
  Store("TL Timesig Top", "3");
  Shell_LoadSettings();
  EXPECT_TRUE(g_TLPreferences.quickPrefs);
  EXPECT_EQ(g_ShellSettings.midiDriverLatencyMs, 500);
  EXPECT_FALSE(g_ShellSettings.viewFullDetail) << "the detail window always starts hidden";
  EXPECT_FALSE(g_ShellSettings.viewRhythmErrors);
  EXPECT_FALSE(g_ShellSettings.drawGradients) << "gradients are never drawn";
  EXPECT_EQ(g_WaveviewPlaybackMode, 1) << "the playback mode is never read";
  // The load counts the start: 41 stored becomes 42. The save then writes 42 and not 43, so the
  // count goes up once per load and not at the save.
  EXPECT_EQ(g_ShellSettings.productRun, 42);

  // The current track's time signature changes after the load: the one it has at quit is kept.
  TLSetTrackTimeSignature(6, 8);
  // The type is set on the track directly, since the call above takes only the numerator and the
  // denominator.
  g_TLTracks[0].timeSigType = 2;

  ForgetStoredSettings();
  ASSERT_EQ(Shell_SaveSettings(), 0);
  Reg_ResetForTests();
  const std::vector<std::pair<const char*, std::string>> written = {
      {"Quick Prefs", "<none>"},
      {"TL MIDI driver latency", "<none>"},
      {"View full detail", "False"},
      {"View rhythm errors", "False"},
      {"TL Draw gradients", "False"},
      {"TL Playback Mode", "1"},
      {"Product run", "42"},
      {"Scan in grey shades", "True"},
      {"Show Scanned Page Warning dialog", "False"},
      {"TL MIDI Driver Active", "False"},
      {"TL Application Active", "True"},
      {"TL Timesig Top", "6"},
      {"TL Timesig Bottom", "8"},
      {"TL Timesig Type", "2"},
  };
  for (const auto& [key, text] : written) EXPECT_EQ(Stored(key), text) << key;
}

// The cases sit on both sides of each limit, so a comparison that is off by one fails: a tempo of
// 29 is replaced and 30 is kept, a note mode of 9 is replaced and 8 is kept.
TEST_F(SettingsTest, StoredValuesAreCorrectedOnlyWhereTheirRuleSays) {
  struct Case {
    const char* key;
    const char* stored;
    std::function<int32_t()> held;
    int32_t expected;
  };
  // Read as unsigned 32-bit numbers, a tempo of -5 is 4294967291 and so not below 30, and a scale
  // mode of -1 is 4294967295 and so above 32. Values kept in a byte lose their upper bits: 258 -
  // 256 = 2 and 260 - 256 = 4. A scale mode that is too large becomes 16, although the default
  // with nothing stored is 32.
  const std::vector<Case> cases = {
      {"Auto save period", "0", [] { return g_TLPreferences.autoSavePeriodMinutes; }, 5},
      {"Auto save period", "-3", [] { return g_TLPreferences.autoSavePeriodMinutes; }, 5},
      {"Auto save period", "1", [] { return g_TLPreferences.autoSavePeriodMinutes; }, 1},
      {"TL Metronome tempo", "29", [] { return g_TLMetronomeTempo; }, 120},
      {"TL Metronome tempo", "30", [] { return g_TLMetronomeTempo; }, 30},
      {"TL Metronome tempo", "-5", [] { return g_TLMetronomeTempo; }, -5},  // unsigned: not below 30
      {"TL Note Mode", "9", [] { return g_WaveviewNoteMode; }, 4},
      {"TL Note Mode", "8", [] { return g_WaveviewNoteMode; }, 8},
      {"TL Scale Mode", "33", [] { return g_WaveviewScaleMode; }, 16},
      {"TL Scale Mode", "32", [] { return g_WaveviewScaleMode; }, 32},
      {"TL Scale Mode", "-1", [] { return g_WaveviewScaleMode; }, 16},  // unsigned: above 32
      {"TL Timesig Top", "0", [] { return int32_t{g_TLTracks[0].timeSigNumerator}; }, 4},
      {"TL Timesig Bottom", "0", [] { return int32_t{g_TLTracks[0].timeSigDenominator}; }, 4},
      {"TL Timesig Type", "258", [] { return int32_t{g_TLTracks[0].timeSigType}; }, 2},  // a byte
      {"Open Filter", "260", [] { return g_ShellSettings.openFilter; }, 4},              // kept in a byte
  };
  for (const Case& c : cases) {
    // Several cases store the same key, and a value left in the store or the engine by the case
    // before could pass for this one's result.
    ForgetStoredSettings();
    melo_test::ResetEngine();
    Store(c.key, c.stored);
    Shell_LoadSettings();
    EXPECT_EQ(c.held(), c.expected) << c.key << " stored as " << c.stored;
  }
}

// An empty panel folder sends both panels to the default folder, which is made; an empty track
// folder sends the track saving there alone.
TEST_F(SettingsTest, EmptyFoldersBecomeTheRecordedMusicFolder) {
  const std::string recorded = RecordedMusicFolder();
  struct Case {
    const char* open;
    const char* save;
    const char* tracks;
    std::string expectedOpen;
    std::string expectedSave;
    std::string expectedTracks;
  };
  // In the first two rows one empty panel folder replaces both, even the one that has a path. In
  // the third only the track folder is empty, and the panels keep theirs.
  const std::vector<Case> cases = {
      {"/music/in", "", "/music/tracks", recorded, recorded, "/music/tracks"},
      {"", "/music/out", "", recorded, recorded, recorded},
      {"/music/in", "/music/out", "", "/music/in", "/music/out", recorded},
  };
  for (const Case& c : cases) {
    ForgetStoredSettings();
    melo_test::ResetEngine();
    std::error_code ignored;
    // The folder is removed before each load, so finding it afterwards shows that this load made
    // it and not an earlier case.
    fs::remove_all(recorded, ignored);
    Store("Open Directory", c.open);
    Store("Save Directory", c.save);
    Store("TL Save Directory", c.tracks);
    Shell_LoadSettings();
    EXPECT_EQ(Text(g_ShellSettings.openDirectory), c.expectedOpen) << c.open << "|" << c.save;
    EXPECT_EQ(Text(g_ShellSettings.saveDirectory), c.expectedSave) << c.open << "|" << c.save;
    EXPECT_EQ(Text(g_ShellSettings.tlSaveDirectory), c.expectedTracks) << c.tracks;
    // Holds for the third row too, where the empty track folder is the only reason to make the
    // folder.
    EXPECT_TRUE(fs::is_directory(recorded)) << c.open << "|" << c.save << "|" << c.tracks;
  }
}

// The score's MIDI output takes its three settings as loaded and changed since, not as the store
// holds them.
TEST_F(SettingsTest, TheMidiOutputReadsTheLoadedSettings) {
  Store("One voice per MIDI track", "True");
  Store("Optimise MIDI for playback", "False");
  Store("Playback Ignores repeats", "True");
  Shell_LoadSettings();
  // The store now holds the opposite of all three loaded values, so options read from the store
  // would fail each of the checks below.
  Store("One voice per MIDI track", "False");
  Store("Optimise MIDI for playback", "True");
  Store("Playback Ignores repeats", "False");
  ScoreMidiOptions options = ScoreMidiOptionsFromSettings();
  EXPECT_TRUE(options.oneVoicePerTrack);
  EXPECT_FALSE(options.optimise);
  EXPECT_TRUE(options.ignoreRepeats);

  g_ScoreMidiSettings.optimise = true;  // the preferences window changed it
  // The options are a snapshot of the globals: the change is seen because they are asked for
  // again, not because the earlier ones follow it.
  options = ScoreMidiOptionsFromSettings();
  EXPECT_TRUE(options.optimise);
}

TEST_F(SettingsTest, TheKeypadLayoutDefaultFollowsTheExternalNotationApplication) {
  // The value is a command line, not a plain path. "/bin/sh %f" counts as found although no file
  // has that whole name, so the program must be looked up without its argument. The shell serves
  // as a program that Unix-like systems have.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"", true},                              // not configured: the keypad layout
      {"/no/such/notation-program %f", true},  // configured but missing
      {"/bin/sh %f", false},                   // found: its own layout
  };
  for (const auto& [application, glyphanoteKeypad] : cases) {
    ForgetStoredSettings();
    melo_test::ResetEngine();
    Store("External notation application", application);
    Shell_LoadSettings();
    EXPECT_EQ(g_ShellSettings.useGlyphanoteKeypad, glyphanoteKeypad) << application;
  }
  // The found program is used again because its default is false: only then does a stored "True"
  // give a result that differs from the default.
  ForgetStoredSettings();
  melo_test::ResetEngine();
  Store("External notation application", "/bin/sh %f");
  Store("Use Glyphanote Keypad", "True");
  Shell_LoadSettings();
  EXPECT_TRUE(g_ShellSettings.useGlyphanoteKeypad) << "a stored choice wins over the default";
}

TEST_F(SettingsTest, AFirstStartStoresTheReduceThreadsChoiceOfTheMachine) {
  struct Case {
    int32_t physical;
    int32_t logical;
    const char* stored;
  };
  // On six cores, 12 logical processors store "True" and 11 store "False". Four cores with 8
  // logical also have two to a core and still store "False", so that ratio alone does not decide
  // it.
  const std::vector<Case> cases = {{6, 12, "True"}, {4, 8, "False"}, {6, 11, "False"}, {8, 16, "True"}};
  for (const Case& c : cases) {
    ForgetStoredSettings();
    melo_test::ResetEngine();
    // The core counts are set before the load so that the result doesn't depend on the machine
    // running the test.
    g_SysPhysicalCores = c.physical;
    g_SysLogicalCores = c.logical;
    TLLoadGlobalSettings();
    // The choice made at the load stays in the engine until it is saved, so the save has to come
    // before the file is read.
    ASSERT_EQ(TLSaveGlobalSettings(), 0);
    Reg_ResetForTests();
    EXPECT_EQ(Stored("FD Zuriva Reduce Threads"), c.stored)
        << c.physical << " cores, " << c.logical << " logical";
  }
}

// Seven files in a folder of the test's home: "<folder>/f0" to "<folder>/f6"; the folder.
std::string MakeRecentFiles() {
  const std::filesystem::path folder = melo_test::TestHome() / "recent";
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes its file at the end of the statement, so all seven are
  // complete on return. They have to be real files, as the load leaves out entries whose file is
  // gone.
  for (int i = 0; i < 7; ++i) std::ofstream(folder / ("f" + std::to_string(i))) << i;
  return folder.string();
}

TEST_F(SettingsTest, TheRecentFilesLoadAtMostTheListsFiveEntries) {
  const std::string folder = MakeRecentFiles();
  // The stored count is larger than the list, so the load has to stop at the list's size and not
  // at the count it reads.
  Store("Number of recent files", "7");
  for (int i = 0; i < 7; ++i)
    Store(("Recent file " + std::to_string(i)).c_str(), folder + "/f" + std::to_string(i));
  Shell_LoadSettings();
  EXPECT_EQ(Text(g_TLRecentFiles[0]), folder + "/f0");
  EXPECT_EQ(Text(g_TLRecentFiles[4]), folder + "/f4");

  // The list goes from f0, f1, f2, f3, f4 to /new.qtl, f0, f1, f2, f3. The added path names no
  // real file and is saved all the same: the check for missing files belongs to the load.
  AddRecentFile(u"/new.qtl");  // newest first; the oldest leaves the list
  // The entries 5 and 6 stored above would otherwise still be in the file, and the last check
  // expects entry 5 to be absent.
  ForgetStoredSettings();
  ASSERT_EQ(Shell_SaveSettings(), 0);
  Reg_ResetForTests();
  EXPECT_EQ(Stored("Number of recent files"), "5");
  EXPECT_EQ(Stored("Recent file 0"), "/new.qtl");
  EXPECT_EQ(Stored("Recent file 4"), folder + "/f3");
  EXPECT_EQ(Stored("Recent file 5"), "<none>");
}

TEST_F(SettingsTest, RecentFilesThatAreGoneAreLeftOutAtTheLoad) {
  const std::string folder = MakeRecentFiles();
  std::filesystem::remove(folder + "/f1");
  Store("Number of recent files", "4");
  for (int i = 0; i < 4; ++i)
    Store(("Recent file " + std::to_string(i)).c_str(), folder + "/f" + std::to_string(i));
  Store("Recent file 2", "");  // an empty entry counts as gone
  // Of the four entries f1 is deleted and entry 2 is empty, so f0 and f3 remain. They close up to
  // places 0 and 1 without a gap, and the save writes the new count of 2 rather than the 4 that
  // was read.
  Shell_LoadSettings();
  EXPECT_EQ(Text(g_TLRecentFiles[0]), folder + "/f0");
  EXPECT_EQ(Text(g_TLRecentFiles[1]), folder + "/f3");
  EXPECT_EQ(Text(g_TLRecentFiles[2]), "");
  ForgetStoredSettings();
  ASSERT_EQ(Shell_SaveSettings(), 0);
  Reg_ResetForTests();
  EXPECT_EQ(Stored("Number of recent files"), "2");
}

TEST_F(SettingsTest, AddingARecentFileAgainMovesItToTheTopWhateverItsLetterCase) {
  // The third path equals the first but for its case, so it replaces that entry instead of adding
  // another, and the list shows the newest spelling.
  for (const char16_t* path : {u"/a.qtl", u"/b.opt", u"/A.QTL"}) AddRecentFile(path);
  EXPECT_EQ(Text(g_TLRecentFiles[0]), "/A.QTL");
  EXPECT_EQ(Text(g_TLRecentFiles[1]), "/b.opt");
  EXPECT_EQ(Text(g_TLRecentFiles[2]), "");
  // Four more paths on top of the two held make six for five places. The list ends as /4, /3, /2,
  // /1, /A.QTL.
  for (const char16_t* path : {u"/1", u"/2", u"/3", u"/4"}) AddRecentFile(path);
  EXPECT_EQ(Text(g_TLRecentFiles[0]), "/4");
  EXPECT_EQ(Text(g_TLRecentFiles[4]), "/A.QTL");  // "/b.opt" fell off
}

TEST_F(SettingsTest, ADisabledMidiDriverClearsItsActiveFlag) {
  // The mode is switched on first, so the 0 below shows that the load cleared it.
  g_TLMidiDriverMode = 1;
  Store("TL MIDI Driver Disabled", "True");
  Shell_LoadSettings();
  EXPECT_EQ(g_TLMidiDriverMode, 0);
}

// Good values are stored between the bad ones, and they must arrive: a text that can't be read
// costs only its own key.
TEST_F(SettingsTest, BadValuesKeepTheDefaultAndLeaveTheOtherKeys) {
  Store("Detail width", "12x");
  Store("Detail height", "77");
  Store("TL Meter width", "");
  // Beyond the largest 32-bit signed number, 2147483647. It is refused as a whole and not cut down
  // or wrapped to something that fits.
  Store("TL Meter height", "99999999999");
  Store("Auto save period", "ten");
  Store("Output Drag Mode", "3");
  Store("TL Metronome tempo", "4.5");
  Store("TL Note Mode", "2");
  Shell_LoadSettings();
  EXPECT_EQ(g_ShellSettings.detailWidth, 200);
  EXPECT_EQ(g_ShellSettings.detailHeight, 77);
  EXPECT_EQ(g_ShellSettings.meterWidth, 400);
  EXPECT_EQ(g_ShellSettings.meterHeight, 256);
  EXPECT_EQ(g_TLPreferences.autoSavePeriodMinutes, 5);
  EXPECT_EQ(g_TLPreferences.outputDragMode, 3);
  EXPECT_EQ(g_TLMetronomeTempo, 120);
  EXPECT_EQ(g_WaveviewNoteMode, 2);
}

// Only the word "true", in any mix of cases, reads as true; "yes", "1" and the empty text read as
// false. Unlike a number, an unreadable boolean does not keep its default.
TEST_F(SettingsTest, BooleansAreReadWithoutRegardToCase) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"True", true},   {"TRUE", true},   {"true", true}, {"tRuE", true}, {"False", false},
      {"false", false}, {"FALSE", false}, {"yes", false}, {"1", false},   {"", false},
  };
  for (const auto& [stored, expected] : cases) {
    ForgetStoredSettings();
    melo_test::ResetEngine();
    Store("Show bad timing", stored);
    Store("TL Boost speed", stored);
    // This key's default is True, so it is the one that shows "yes" or an empty text turning the
    // value off; the two keys above default to False and would look the same either way.
    Store("FD Zuriva Downmix to Mono", stored);
    Shell_LoadSettings();
    EXPECT_EQ(g_ShellSettings.showBadTiming, expected) << stored;
    EXPECT_EQ(g_ShellSettings.boostSpeed, expected) << stored;
    EXPECT_EQ(RipDownmixToMono != 0, expected) << stored;
  }
}

TEST_F(SettingsTest, AFailedSaveKeepsTheOlderFileAndIsReportedOnce) {
  Store("Detail width", "250");
  // The store writes through to the file at once, so there is already a file to keep. The check
  // that it isn't empty matters because a missing file would also read as empty text and compare
  // equal later.
  const std::string before = ReadFile(OwnFile());
  ASSERT_FALSE(before.empty());
  // The engine now differs from the file, so a save that got through would change the bytes
  // compared at the end.
  g_ShellSettings.detailWidth = 260;
  const std::size_t alertsBefore = host::ui::Headless_Alerts().size();

  {
    // A file-size limit smaller than any settings file makes every write fail.
    const melo_test::FileSizeLimit limit(16);
    // If the limit could not be set, the save would succeed and the checks below would say nothing
    // about a failed write, so the test stops here.
    ASSERT_TRUE(limit.Set());
    // The save returns 0 when it succeeds and a positive number when it fails.
    EXPECT_GT(Shell_SaveSettings(), 0);
  }

  EXPECT_EQ(ReadFile(OwnFile()), before);
  // One alert for the whole save, however many keys it was to write.
  EXPECT_EQ(host::ui::Headless_Alerts().size(), alertsBefore + 1);
}

}  // namespace
