// The desktop's open requests: several files at once (audio to ripping, projects and scores opened
// in name order, unknown kinds named and not queued), the flag of several files, requests before
// start-up has finished, a full queue, and a request that arrives while another is opening.
#include "shell/open_requests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/captured_stream.h"
#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "shell/document_open.h"
#include "shell/open_queue.h"
#include "shell/opened_names.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_clear.h"
#include "song/song_globals.h"

namespace {

const std::u16string kProject = Str_Utf8ToUtf16(MELO_SOURCE_DIR "/examples/preview-song.qtl");
const std::u16string kScore = Str_Utf8ToUtf16(MELO_SOURCE_DIR "/examples/little-score.opt");
const std::u16string kTune = Str_Utf8ToUtf16(MELO_SOURCE_DIR "/examples/little-tune.wav");

class OpenRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    // The opening reads the ripping queue in the shared folders before it opens anything.
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    TLSetZurivaProgramForTests("/bin/true");  // a worker that finds nothing to do
    Shell_SetOutput(out_.stream(), err_.stream());
  }
  void TearDown() override {
    Shell_SetOutput(stdout, stderr);
    TLSetZurivaProgramForTests(nullptr);
    TLResetZurivaFilesForTests();
    TLResetRipListForTests();
    std::filesystem::remove(Str_Utf16ToUtf8(File_ZurivaFilesPath()));
    host::MainLoop_PumpPending();
    ClearSong(false, false, 0, -1);
    melo_test::ResetEngine();
  }
  std::vector<std::string> Opened() { return OpenedNames(out_.Text()); }
  melo_test::CapturedStream out_;
  melo_test::CapturedStream err_;
};

TEST_F(OpenRequests, SeveralFilesOpenInNameOrderAndSetTheFlag) {
  Shell_NoteStartUpFinished();
  applicationOpenFiles({kScore, u"/no/such/readme.txt", kProject});
  EXPECT_EQ(Opened(), (std::vector<std::string>{"little-score.opt", "preview-song.qtl"}));
  EXPECT_EQ(MultipleFilesQueuedFlag, 1);
  EXPECT_EQ(OpenQueue.count, 0);
  // The unknown kind was named and not queued.
  ASSERT_EQ(host::ui::Headless_Alerts().size(), 1u);
  EXPECT_NE(host::ui::Headless_Alerts()[0].alert.message.find(u"readme.txt"), std::u16string::npos);

  // One file leaves the flag clear; a single-file request answers yes even for a file not queued.
  applicationOpenFiles({kScore});
  EXPECT_EQ(MultipleFilesQueuedFlag, 0);
  EXPECT_TRUE(applicationOpenFile(u"/no/such/notes.txt"));
  EXPECT_TRUE(applicationOpenFile(kProject));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"little-score.opt", "preview-song.qtl", "little-score.opt",
                                                "preview-song.qtl"}));
}

// Paths typed on the command line relative to the folder the program was started in open from
// that folder, whatever the folder holds above them.
TEST_F(OpenRequests, RelativePathsOpenFromTheCurrentFolder) {
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(MELO_SOURCE_DIR "/examples");
  Shell_NoteStartUpFinished();
  applicationOpenFiles({u"little-score.opt", u"../examples/./preview-song.qtl"});
  std::filesystem::current_path(started);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"little-score.opt", "preview-song.qtl"}));
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  EXPECT_EQ(err_.Text().find("Could not open"), std::string::npos) << err_.Text();
}

TEST_F(OpenRequests, BeforeStartUpFinishedFilesWaitForTheNextRequest) {
  applicationOpenFile(kScore);
  applicationOpenFiles({kProject});
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(OpenQueue.count, 2);
  EXPECT_EQ(MultipleFilesQueuedFlag, 1);
  Shell_NoteStartUpFinished();
  EXPECT_EQ(OpenQueue.count, 2);  // the end of start-up opens nothing by itself
  applicationOpenFile(kScore);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"little-score.opt", "little-score.opt", "preview-song.qtl"}));
  EXPECT_EQ(OpenQueue.count, 0);
}

TEST_F(OpenRequests, PathsAfterAFullQueueAreDropped) {
  std::vector<std::u16string> paths(kOpenQueueCapacity + 1, u"/no/such/tune.mid");
  applicationOpenFiles(paths);
  EXPECT_EQ(OpenQueue.count, kOpenQueueCapacity);
  EXPECT_EQ(MultipleFilesQueuedFlag, 1);
}

TEST_F(OpenRequests, AudioGoesToRippingAndTheProjectOpens) {
  Shell_NoteStartUpFinished();
  applicationOpenFiles({kTune, kProject});
  EXPECT_EQ(Opened(), (std::vector<std::string>{"preview-song.qtl"}));
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  const std::vector<ZurivaEntry> jobs(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  TLCloseZurivaFiles(file);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::u16string(jobs[0].inputPath), kTune);
}

// A backend whose first alert (the failure of the first file) is answered while a second request
// comes from the desktop.
class RequestDuringAlert : public host::ui::Backend {
 public:
  int RunAlert(const host::ui::Alert&) override {
    if (!requested_) {
      requested_ = true;
      applicationOpenFiles({kScore});
    }
    return 0;
  }

 private:
  bool requested_ = false;
};

// The second request waits until the first has opened every file of its own, then opens.
TEST_F(OpenRequests, ARequestWhileAnotherOpensFollowsIt) {
  const std::filesystem::path broken = melo_test::TestHome() / "a broken.opt";
  std::ofstream(broken) << "not a score\n";
  Shell_NoteStartUpFinished();
  host::ui::SetBackend(std::make_unique<RequestDuringAlert>());
  applicationOpenFiles({Str_Utf8ToUtf16(broken.string()), kProject});
  host::ui::SetBackend(nullptr);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"preview-song.qtl", "little-score.opt"}));
  EXPECT_EQ(OpenQueue.count, 0);
  std::filesystem::remove(broken);
}

}  // namespace
