// The open panel and the opening of the queue: the chosen files in name order whatever their
// letter case, the remembered open folder, a cancel that changes nothing, a request that starts
// from an empty queue, the application mode turned on, and the score's backup after each file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/captured_stream.h"
#include "common/test_support.h"
#include "host/file_panels.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "shell/document_open.h"
#include "shell/hooks_install.h"
#include "shell/main_window.h"
#include "shell/open_queue.h"
#include "shell/open_requests.h"
#include "shell/opened_names.h"
#include "shell/save_panel.h"
#include "shell/shell_globals.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_clear.h"
#include "song/song_globals.h"

namespace {

namespace fs = std::filesystem;
using host::ui::Headless_Panels;
using host::ui::Headless_QueuePanelAnswer;

const std::string kExamples = MELO_SOURCE_DIR "/examples";

class OpenPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    // The opening reads the ripping queue in the shared folders before it opens anything.
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    Shell_SetOutput(out_.stream(), err_.stream());
    folder_ = melo_test::TestHome() / "chosen";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    Shell_SetOutput(stdout, stderr);
    TLResetZurivaFilesForTests();
    TLResetRipListForTests();
    fs::remove(Str_Utf16ToUtf8(File_ZurivaFilesPath()));
    host::MainLoop_PumpPending();
    ClearSong(false, false, 0, -1);
    melo_test::ResetEngine();
  }
  std::vector<std::string> Opened() { return OpenedNames(out_.Text()); }
  fs::path Copy(const std::string& example, const std::string& name) {
    fs::copy_file(kExamples + "/" + example, folder_ / name, fs::copy_options::overwrite_existing);
    return folder_ / name;
  }
  melo_test::CapturedStream out_;
  melo_test::CapturedStream err_;
  fs::path folder_;
};

TEST_F(OpenPanel, QueuedFilesOpenInNameOrderWhateverTheirLetterCase) {
  // b.opt, A.QTL and c.opt open as A.QTL, b.opt, c.opt; the path without an extension is not
  // queued.
  for (const auto& [example, name] : {std::pair<const char*, const char*>{"little-score.opt", "b.opt"},
                                      {"little-score.opt", "c.opt"},
                                      {"preview-song.qtl", "A.QTL"}}) {
    bool queued = false;
    QueueFileToOpen(Str_Utf8ToUtf16(Copy(example, name).string()).c_str(), &queued, nullptr);
    EXPECT_TRUE(queued) << name;
  }
  bool queued = false;
  QueueFileToOpen(u"/no/extension", &queued, nullptr);
  EXPECT_FALSE(queued);
  ApplicationModeFlag = 0;
  OpenFileQueue();
  EXPECT_EQ(Opened(), (std::vector<std::string>{"A.QTL", "b.opt", "c.opt"}));
  EXPECT_EQ(OpenQueue.count, 0);
  EXPECT_EQ(ApplicationModeFlag, 1);
  EXPECT_EQ(OpenQueueBusyFlag, 0);
  // A score exists after the first score file: its backup was written.
  TCHAR backup[kFolderPathUnits];
  File_SharedPath(backup, u"_BackupFile_");
  EXPECT_TRUE(File_Exists(backup));
}

TEST_F(OpenPanel, TheFullFlagComesWithTheFourHundredthPath) {
  bool full = false;
  for (int i = 0; i < kOpenQueueCapacity; ++i) {
    EXPECT_FALSE(full) << i;
    bool queued = false;
    QueueFileToOpen(u"/no/such/tune.mid", &queued, &full);
    EXPECT_TRUE(queued);
  }
  EXPECT_TRUE(full);
  bool queued = false;
  QueueFileToOpen(u"/no/such/last.mid", &queued, &full);
  EXPECT_FALSE(queued);
  EXPECT_EQ(OpenQueue.count, kOpenQueueCapacity);
}

TEST_F(OpenPanel, ChosenFilesOpenFromAnEmptyQueueAndTheirFolderIsRemembered) {
  const fs::path project = Copy("preview-song.qtl", "song.qtl");
  bool queued = false;
  QueueFileToOpen(Str_Utf8ToUtf16(kExamples + "/little-score.opt").c_str(), &queued, nullptr);
  ASSERT_TRUE(queued);  // left from before: the panel's request drops it
  g_ShellSettings.openDirectory = u"/started/here";
  Headless_QueuePanelAnswer(project.string(), "");
  RunOpenPanel(kOpenCommand, nullptr);
  EXPECT_EQ(Opened(), std::vector<std::string>{"song.qtl"});
  EXPECT_EQ(g_ShellSettings.openDirectory, Str_Utf8ToUtf16(folder_.string()));
  EXPECT_EQ(SavePanelRunningFlag, 0);
  const auto panels = Headless_Panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_TRUE(panels[0].open);
  EXPECT_EQ(panels[0].folder, "/started/here");
  std::vector<std::string> types;
  for (const auto& format : panels[0].formats) types.push_back(format.extension);
  EXPECT_EQ(types, (std::vector<std::string>{"qtl", "aif", "aiff", "mid", "mp3", "opt", "wav"}));
}

TEST_F(OpenPanel, CancelOrATypeNotOfferedOpensNothingAndKeepsTheFolder) {
  const fs::path text = folder_ / "notes.txt";
  std::ofstream(text) << "text";
  for (const std::string& answer : {std::string(), text.string()}) {
    g_ShellSettings.openDirectory = u"/started/here";
    Headless_QueuePanelAnswer(answer, "");
    RunOpenPanel(kOpenCommand, nullptr);
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(g_ShellSettings.openDirectory, u"/started/here");
    EXPECT_EQ(SavePanelRunningFlag, 0);
  }
}

// Dropped together, a score, a MIDI file, a project and audio: the audio becomes a ripping job and
// the others open at once in name order, letter case ignored.
TEST_F(OpenPanel, DroppedFilesOfMixedKindsOpenInNameOrderAndTheAudioIsRipped) {
  const unsigned char midi[] = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6,  0, 0,    0,  1,   0,  96,  // format 0, 96 a quarter
      'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
  std::ofstream(folder_ / "A.mid", std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
  const fs::path tune = Copy("little-tune.wav", "d.wav");
  Copy("little-score.opt", "b.opt");
  Copy("preview-song.qtl", "c.qtl");
  TLSetZurivaProgramForTests("/bin/true");  // a worker that finds nothing to do
  Shell_NoteStartUpFinished();
  Shell_InstallDropHooks();  // as the start-up does: the drop reaches the open-file queue
  Shell_OpenMainWindow();
  ASSERT_TRUE(host::ui::DropFiles({(folder_ / "c.qtl").string(), tune.string(), (folder_ / "b.opt").string(),
                                   (folder_ / "A.mid").string()}));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"A.mid", "b.opt", "c.qtl"}));
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  const std::vector<ZurivaEntry> jobs(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  TLCloseZurivaFiles(file);
  TLSetZurivaProgramForTests(nullptr);
  Shell_CloseMainWindow();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::u16string(jobs[0].inputPath), Str_Utf8ToUtf16(tune.string()));
}

}  // namespace
