// The application's start-up: the free-space rule, the first start's core-count warning, the
// crash-recovery question with its Yes and No, a missing instrument list ending the program, and
// the scripted user answering start-up's question and dumping the main window.
#include "shell/start_up.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/captured_stream.h"
#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "shell/command_line_run.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "song/document_record.h"
#include "song/song_clear.h"
#include "song/song_globals.h"

namespace {

namespace fs = std::filesystem;

const std::string kScoreExample = MELO_SOURCE_DIR "/examples/little-score.opt";

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    host::MainLoop_PumpPending();
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    DeleteBackups();
    melo_test::MarkFirstStartDone();  // an earlier test of this process may have saved the settings
  }
  void TearDown() override {
    StopApplication();
    host::MainLoop_PumpPending();
    ClearSong(false, false, 0, -1);
    CloseScoreDocument();
    DeleteBackups();
    melo_test::ResetEngine();
  }

  static std::string ScoreBackupPath() {
    TCHAR path[kFolderPathUnits];
    File_BackupFilePath(path);
    return Str_Utf16ToUtf8(path);
  }
  static std::string ProjectBackupPath() {
    TCHAR path[kFolderPathUnits];
    File_BackupScorePath(path);
    return Str_Utf16ToUtf8(path);
  }
  static void DeleteBackups() {
    fs::remove(ScoreBackupPath());
    fs::remove(ProjectBackupPath());
  }
  // The backup that a run holding the example score leaves when it is killed.
  static void LeaveScoreBackup() {
    ASSERT_TRUE(ReadScoreFile(Str_Utf8ToUtf16(kScoreExample).c_str(), false, false));
    ASSERT_TRUE(WriteScoreFile(Str_Utf8ToUtf16(ScoreBackupPath()).c_str(), true, true, false));
    CloseScoreDocument();
    ASSERT_EQ(g_ScorePageCount, 0);
  }
};

std::u16string KeyText(const char* key) {
  TCHAR text[512];
  Msg_LookupKey(key, text, 512);
  return text;
}

// The text of `key` as `AlertMessages` gives it: the blank line that parts the message from its
// informative text becomes one space.
std::u16string Shown(const char* key) {
  std::u16string text = KeyText(key);
  if (const std::size_t blank = text.find(u"\n\n"); blank != std::u16string::npos)
    text.replace(blank, 2, u" ");
  return text;
}

// Every alert shown so far: its message and its informative text, one space between.
std::vector<std::u16string> AlertMessages() {
  std::vector<std::u16string> messages;
  for (const host::ui::AlertRecord& record : host::ui::Headless_Alerts()) {
    messages.push_back(record.alert.informativeText.empty()
                           ? record.alert.message
                           : record.alert.message + u" " + record.alert.informativeText);
  }
  return messages;
}

// Below 1 MiB the program cannot run; below 4 MiB it warns; a volume that cannot be asked
// reports 0x80000000 bytes and passes.
TEST_F(StartUp, FreeSpaceEndsWarnsOrPasses) {
  struct Case {
    uint32_t freeBytes;
    bool goesOn;
    const char* key;  // the message shown, null for none
  } const cases[] = {
      {0, false, "ER_discspqu"},       {0xFFFFF, false, "ER_discspqu"}, {0x100000, true, "ER_discspcr"},
      {0x3FFFFF, true, "ER_discspcr"}, {0x400000, true, nullptr},       {0x80000000, true, nullptr},
  };
  for (const Case& c : cases) {
    host::ui::UI_ResetForTests();
    EXPECT_EQ(Shell_CheckFreeSpace(c.freeBytes), c.goesOn) << c.freeBytes;
    const std::vector<std::u16string> expected =
        c.key != nullptr ? std::vector<std::u16string>{Shown(c.key)} : std::vector<std::u16string>{};
    EXPECT_EQ(AlertMessages(), expected) << c.freeBytes;
  }
}

// The warning for the physical core count shows on the first start only: the cleared flag is
// stored as "False" and read back by the next start.
TEST_F(StartUp, CoreCountWarningOnTheFirstStartOnly) {
  const std::u16string belowTwo =
      u"This computer has less than 2 cores, the minimum number required by Melograver for reliable "
      u"operation. NB: At least 4 cores are recommended for improved ripping speed and we suggest 8 or "
      u"even 16+ cores for the fastest results.";
  const std::u16string belowFour =
      u"Whilst Melograver should still run reliably, this computer has less than 4 cores, the "
      u"recommended number for improved ripping speed. NB: We suggest 8 or even 16+ cores for the "
      u"fastest results.";
  struct Case {
    int32_t cores;
    const std::u16string* warning;
  } const cases[] = {{0, &belowTwo},  {1, &belowTwo}, {2, &belowFour},
                     {3, &belowFour}, {4, nullptr},   {16, nullptr}};
  for (const Case& c : cases) {
    host::ui::UI_ResetForTests();
    LowCoresWarningFlag = 1;
    Shell_CheckLowCores(c.cores);
    const std::vector<std::u16string> expected =
        c.warning != nullptr ? std::vector<std::u16string>{*c.warning} : std::vector<std::u16string>{};
    EXPECT_EQ(AlertMessages(), expected) << c.cores;
    ASSERT_EQ(host::ui::Headless_Alerts().size(), expected.size());
    if (!expected.empty()) {
      EXPECT_EQ(host::ui::Headless_Alerts()[0].alert.title, KeyText("MGS_TLerror"));
    }
    EXPECT_EQ(LowCoresWarningFlag, 0) << c.cores;
  }

  host::ui::UI_ResetForTests();
  LowCoresWarningFlag = 1;
  Shell_CheckLowCores(2);
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 1u);
  EXPECT_EQ(TLSaveGlobalSettings(), 0);
  LowCoresWarningFlag = 1;
  TLLoadGlobalSettings();  // the next start
  Shell_CheckLowCores(2);
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 1u) << "warned again on a later start";
}

// Without a backup no question is asked; start-up reads the settings, fills the numbered colours
// (a program starts with an empty table: every view would draw them black) and the window handles
// are symbolic until the windows exist.
TEST_F(StartUp, ACleanStartAsksNothingAndReadsTheSettings) {
  Reg_OpenSection(u"Global settings", 1);
  ASSERT_TRUE(Reg_SetInt(1, u"Product run", 7, 1));
  Reg_OpenSection(nullptr, 1);
  std::memset(ColourTable, 0, sizeof ColourTable);
  EXPECT_EQ(StartApplication(), 0);
  EXPECT_TRUE(Gdi_SameColour(ColourTable[0], Gdi_RGB(255, 255, 255)));
  EXPECT_TRUE(Gdi_SameColour(ColourTable[1], Gdi_RGB(216, 216, 216)));
  EXPECT_FALSE(FatalStartFlag);
  EXPECT_EQ(ModernUIFontFlag, 1);
  EXPECT_EQ(g_ShellSettings.productRun, 8);
  EXPECT_EQ(g_OutputWindow, 1);
  EXPECT_EQ(g_WaveWindow, 3);
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), u"!*Use*Default*!");
  for (const std::u16string& message : AlertMessages()) EXPECT_NE(message, KeyText("MGS_shutdwn"));
}

TEST_F(StartUp, YesRecoversTheScoreBackupAsAnUnsavedScore) {
  LeaveScoreBackup();
  host::ui::Headless_QueueAnswerByTitle(u"Yes");
  StartApplication();
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{KeyText("MGS_shutdwn")});
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), u"Backup");
  EXPECT_EQ(g_ScorePageCount, 1);
  EXPECT_EQ(g_StaffCount, 2);  // the base staff and the oboe
  EXPECT_EQ(g_ScoreSaved, 0) << "a recovered score must be saved by the user";
  EXPECT_FALSE(FatalStartFlag);
}

// No deletes the backup before anything is loaded; a project backup alone is asked about too.
TEST_F(StartUp, NoDeletesTheBackupAndStartsEmpty) {
  LeaveScoreBackup();
  host::ui::Headless_QueueAnswerByTitle(u"No");
  StartApplication();
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{KeyText("MGS_shutdwn")});
  EXPECT_FALSE(fs::exists(ScoreBackupPath()));
  EXPECT_EQ(g_ScorePageCount, 0);
  EXPECT_EQ(g_TLTrackCount, 0u);
  StopApplication();

  host::ui::UI_ResetForTests();
  std::ofstream(ProjectBackupPath()) << "left by a crash";
  host::ui::Headless_QueueAnswerByTitle(u"No");
  StartApplication();
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{KeyText("MGS_shutdwn")});
  EXPECT_EQ(g_ScorePageCount, 0);
}

// Where no question can be shown (start-up off the task recorded as the main one, as a tool that
// records none), nothing was answered: the backup stays and nothing is recovered.
TEST_F(StartUp, AQuestionThatCannotBeAskedKeepsTheBackup) {
  LeaveScoreBackup();
  std::thread([] { Task_RecordMainTask(); }).join();
  StartApplication();
  Task_RecordMainTask();
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  EXPECT_TRUE(fs::exists(ScoreBackupPath()));
  EXPECT_EQ(g_ScorePageCount, 0);
}

// A message table without "instrtextI": the lists before it were found, the start is fatal, and
// the command line ends with status 1 without running the program.
TEST_F(StartUp, AMissingInstrumentListIsFatal) {
  const fs::path tables = melo_test::TestHome() / "tables-without-instrtextI";
  fs::create_directories(tables);
  for (const char* name : {"Common.strings", "FarrowdunCommon.strings"}) {
    std::ifstream in(Msg_ResourcesFolder() / name);
    ASSERT_TRUE(in) << name;
    std::ofstream out(tables / name);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("\"instrtextI\"", 0) != 0) out << line << "\n";
    }
  }
  Msg_SetResourcesFolder(tables);

  EXPECT_FALSE(AllocGlobalBuffers());
  EXPECT_TRUE(FatalStartFlag);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{Shown("ER_memload")});

  host::ui::UI_ResetForTests();
  FatalStartFlag = false;
  melo_test::CapturedStream out;
  melo_test::CapturedStream err;
  const std::vector<const char*> argv = {"melograver", "--headless"};
  EXPECT_EQ(Shell_RunCommandLine(static_cast<int>(argv.size()), argv.data(), out.stream(), err.stream()), 1);
  EXPECT_EQ(out.Text(), "") << "the program ran after a fatal start";
  EXPECT_NE(err.Text().find(Str_Utf16ToUtf8(Shown("ER_memload"))), std::string::npos) << err.Text();
  Msg_ResetForTests();
}

// The answers at the top of a script answer start-up's question; `dump main` shows the window's
// title, the song and the recovered score.
TEST_F(StartUp, AScriptAnswersTheRecoveryQuestionAndDumpsTheMainWindow) {
  LeaveScoreBackup();
  const fs::path script = melo_test::TestHome() / "recover.script";
  std::ofstream(script) << "# recover what the crash left\nanswer Yes\ndump main\n";
  melo_test::CapturedStream out;
  melo_test::CapturedStream err;
  const std::string scriptPath = script.string();
  const std::vector<const char*> argv = {"melograver", "--headless", "--script", scriptPath.c_str()};
  EXPECT_EQ(Shell_RunCommandLine(static_cast<int>(argv.size()), argv.data(), out.stream(), err.stream()), 0);
  // The main menu's lines follow the window's.
  const std::string text = out.Text();
  EXPECT_EQ(text.substr(0, text.find("\nmenu ") + 1),
            "window main: Melograver\ncontent: 960x663\nsidebar: 0,0 320x663\n"
            "score: 320,0 625x648 hidden\nwaveview: 320,0 625x648 hidden\n"
            "toolbar main: open vl1 recordTrack createTrack space preferences help\n"
            "song: 0 tracks\n"
            "score: Backup, 1 staff, 1 page, 4 bars; walk: staff 1 4 bars 11 notes; 16 quarters\n");
  EXPECT_EQ(err.Text(), Str_Utf16ToUtf8(KeyText("MGS_TLerror") + u": " + KeyText("MGS_shutdwn")) + "\n");
  EXPECT_EQ(host::ui::Headless_QueuedAnswers(), 0u) << "the answer was queued twice";
}

}  // namespace
