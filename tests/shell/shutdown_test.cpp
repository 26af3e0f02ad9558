// The application's end: the quit question's refusals and answers, and the files a normal
// shutdown leaves behind.
#include "shell/shutdown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "shell/backup_fixture.h"
#include "shell/document.h"

namespace shell_test {
namespace {

using audio_test::AlertTexts;
using audio_test::KeyText;

// Drives the quit check and the shutdown through global song and window state, with alerts
// answered from a headless queue instead of a person. The table test sets the globals, queues at
// most one answer, asks whether the application may end, then compares the verdict, the alert
// texts and the saved flag. The other two tests build a one-track song and judge the result by the
// files on disk. Because the state is global, each table row begins with a reset and ends by
// clearing the flags that refuse a quit.
constexpr HWND kRealWindow = 11;

// The temporary stream closes at the end of the statement, so the three bytes are written when
// this returns; an existing file is truncated first.
void Touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "abc"; }

class ShutdownTest : public BackupTest {};

struct QuitCase {
  const char* name;
  bool waveWindow;
  bool scoreWindow;
  // Runs after the loop has set its defaults, so it can override them. A plain function pointer
  // takes only lambdas without captures, which leaves globals as the way to set a case up.
  void (*prepare)();
  const char16_t* answer;  // queued for the first question; null: none
  bool terminates;
  std::vector<const char*> alertKeys;
  // Expected `g_TLProjectSaved` after the call: answering No turns it from 0 to 1, while Cancel
  // leaves it 0.
  uint8_t projectSavedAfter;
};

TEST_F(ShutdownTest, TheQuitQuestionRefusesOrAgrees) {
  const std::vector<QuitCase> cases = {
      {"no document window", false, false, [] {}, nullptr, true, {}, 0},
      {"saved audio", true, false, [] { g_TLProjectSaved = 1; }, nullptr, true, {}, 1},
      {"recording",
       true,
       false,
       [] { g_TLInputSession.recording = 1; },
       nullptr,
       false,
       {"ER_TLcapturing"},
       0},
      {"MIDI recording", true, false, [] { g_TLRecordingMidi = 1; }, nullptr, false, {"ER_TLcapturing"}, 0},
      {"opening", true, false, [] { TLOpeningFile = 1; }, nullptr, false, {"ER_TLopening"}, 0},
      {"unsaved, Cancel", true, false, [] {}, u"Cancel", false, {"MGS_TLunsavedwave"}, 0},
      {"unsaved, No", true, false, [] {}, u"No", true, {"MGS_TLunsavedwave"}, 1},
      // No project file and the save panel not run: the audio is kept.
      {"unsaved, Yes, not saved", true, false, [] {}, u"Yes", false, {"MGS_TLunsavedwave"}, 0},
      {"unsaved score, Cancel: the audio is not asked about",
       true,
       true,
       [] {
         g_ScorePageCount = 1;
         g_ScoreSaved = 0;
       },
       u"Cancel",
       false,
       {"MGS_TLunsaved"},
       0},
  };
  for (const QuitCase& c : cases) {
    Fresh();
    g_TLProjectSaved = 0;
    g_WaveWindow = c.waveWindow ? kRealWindow : kPseudoWaveWindow;
    // 1 stands for no score window; the real one gets 12, so that it differs from the waveform
    // window's 11.
    g_OutputWindow = c.scoreWindow ? kRealWindow + 1 : 1;
    c.prepare();
    if (c.answer != nullptr) host::ui::Headless_QueueAnswerByTitle(c.answer);

    EXPECT_EQ(Shell_ShouldTerminate(), c.terminates) << c.name;
    std::vector<std::u16string> expected;
    for (const char* key : c.alertKeys) expected.push_back(KeyText(key));
    // The whole list is compared, so a surplus question fails too: in the score row, Cancel must
    // leave only `MGS_TLunsaved`, with no `MGS_TLunsavedwave` after it.
    EXPECT_EQ(AlertTexts(), expected) << c.name;
    EXPECT_EQ(g_TLProjectSaved, c.projectSavedAfter) << c.name;
    g_TLInputSession.recording = 0;
    g_TLRecordingMidi = 0;
    TLOpeningFile = 0;
  }
}

TEST_F(ShutdownTest, YesSavesTheProjectToItsFileBeforeTheAudioGoes) {
  OneTrackSong(40);
  const fs::path project = audio_test::Folder() / "song.qtl";
  // With a project path set, Yes can save without a panel and the quit goes on; the table's Yes
  // row has no path and is refused.
  Str_CopyPadded(g_TLProjectPath, audio_test::Wide(project).c_str(), kFolderPathUnits);
  g_TLProjectSaved = 0;
  g_WaveWindow = kRealWindow;
  host::ui::Headless_QueueAnswerByTitle(u"Yes");

  EXPECT_TRUE(Shell_ShouldTerminate());
  EXPECT_TRUE(fs::exists(project));
  EXPECT_EQ(g_TLProjectSaved, 1);
  const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
  // Stops the test here when the count is wrong, since the next line indexes the first alert.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.buttons, (std::vector<std::u16string>{u"Yes", u"No", u"Cancel"}));
}

TEST_F(ShutdownTest, ANormalShutdownLeavesNoBackupsNorWorkingFiles) {
  OneTrackSong(40);
  AutoSaveProject(1);
  ASSERT_TRUE(fs::exists(BackupPath()));
  TCHAR working[kFolderPathUnits];
  ASSERT_TRUE(TLGetTrackFilePath(working, kFolderPathUnits, 0, u"fw", 0));
  const std::vector<fs::path> leftovers = {SharedFile(u"_BackupFile_"), SharedFile(u"GlobalPreferences"),
                                           fs::path(Str_Utf16ToUtf8(working))};
  for (const fs::path& file : leftovers) Touch(file);
  // Without this check the later absence checks could pass for files that never existed.
  for (const fs::path& file : leftovers) ASSERT_TRUE(fs::exists(file)) << file;

  Shell_Shutdown();
  EXPECT_FALSE(fs::exists(BackupPath()));
  for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(g_TLTrackCount, 0u);
  // The cleanup is selective: this shared file must outlast it.
  EXPECT_TRUE(fs::exists(SharedFile(u"Instruments.dat")));
  EXPECT_TRUE(AlertTexts().empty());
}

}  // namespace
}  // namespace shell_test
