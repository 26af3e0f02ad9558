// Transfers to the external notation application: the arguments made from the setting's template,
// the transfer file saved into "Transfers", the application started on it once with the file as
// one argument (also for names that a shell would split or run), and the refusals.
#include "export/notation_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/score_fixture.h"
#include "common/test_support.h"
#include "host/ui.h"
#include "host/worker_processes.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "score/score_globals.h"
#include "score/score_object.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(NotationTransfer, TheTemplateKeepsTheFileOneArgument) {
  struct Case {
    const char16_t* argvTemplate;
    const char* file;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {u"velmorin %f", "/t/a b.opt", {"velmorin", "/t/a b.opt"}},
      {u"  app   --open=%f -x ", "/t/$(touch x).opt", {"app", "--open=/t/$(touch x).opt", "-x"}},
      {u"app", "/t/\"q\".opt", {"app", "/t/\"q\".opt"}},
      {u"app %f %f", "/t/%f.opt", {"app", "/t/%f.opt", "/t/%f.opt"}},
      {u"", "/t/a.opt", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NotationApplicationArguments(c.argvTemplate, c.file), c.arguments)
        << Str_Utf16ToUtf8(c.argvTemplate);
}

class SendScore : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    std::error_code ignored;
    fs::remove_all(Reg_DomainFolder(kRegApplicationDomain), ignored);
    Reg_ResetForTests();
    home_ = melo_test::TestHome() / "transfer";
    fs::remove_all(home_, ignored);
    fs::create_directories(home_);
  }
  void TearDown() override {
    Reg_SetString(1, kRegExternalNotationApplication, u"", 1);
    melo_test::ResetEngine();
  }

  // A program that writes each of its arguments on a line of `record`.
  fs::path Recorder(const fs::path& record) {
    const fs::path program = home_ / "recorder";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << record.string() << ".part'\nmv '" << record.string() << ".part' '"
                           << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  static std::vector<std::string> WaitForLines(const fs::path& record) {
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The processes this test process started that have not ended and been collected (the children
  // of each of its threads).
  static std::set<pid_t> Children() {
    std::set<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task", error)) {
      std::ifstream list(task.path() / "children");
      for (pid_t pid = 0; list >> pid;) found.insert(pid);
    }
    return found;
  }

  fs::path home_;
};

TEST_F(SendScore, TheApplicationGetsTheTransferFileAsOneArgument) {
  const fs::path record = home_ / "arguments";
  const fs::path program = Recorder(record);
  const std::string tmpl = program.string() + " --open %f";
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication, Str_Utf8ToUtf16(tmpl).c_str(), 1));
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 w:16 | / //").Apply();
  // Run by a shell, the name would make this file in the current folder.
  const fs::path pwned = fs::current_path() / "pwned-by-transfer";
  const std::string name = "My \"odd\" 'quoted' $(touch pwned-by-transfer) score.opt";
  const std::u16string scorePath = Str_Utf8ToUtf16((home_ / name).string());
  std::copy(scorePath.begin(), scorePath.end(), g_ScoreDocument.path);
  g_ScoreDocument.path[scorePath.size()] = 0;

  SendScoreToVelmorin();
  const std::vector<std::string> lines = WaitForLines(record);
  TCHAR transfers[kFolderPathUnits];
  File_SharedPath(transfers, u"Transfers");
  const std::string sent = Str_Utf16ToUtf8(transfers) + "/" + name;
  EXPECT_EQ(lines, (std::vector<std::string>{"--open", sent}));
  EXPECT_TRUE(fs::exists(sent));
  EXPECT_FALSE(fs::exists(pwned));
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

TEST_F(SendScore, WithoutTheApplicationTheUserIsToldAndWithoutPagesNothingIsSent) {
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 w:16 | / //").Apply();
  SendScoreToVelmorin();
  ASSERT_EQ(host::ui::Headless_Alerts().size(), 1u);
  TCHAR expected[512];
  Msg_Lookup(0, "ER_vqseen", expected, 512);
  EXPECT_EQ(host::ui::Headless_Alerts()[0].alert.message, std::u16string(expected));

  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication, u"no-such-notation-application %f", 1));
  SendScoreToVelmorin();
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 2u);

  melo_test::ResetEngine();
  File_InitFolderPaths();
  SendScoreToVelmorin();  // no score
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

// The transfer file is written at the newest format version the application found reads, which
// start-up sets to the newest this program writes.
TEST_F(SendScore, TheTransferFileHasTheVersionTheApplicationReads) {
  const fs::path record = home_ / "arguments";
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication,
                            Str_Utf8ToUtf16(Recorder(record).string()).c_str(), 1));
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 w:16 | w:17 | / //").Apply();
  ASSERT_TRUE(Vel_Init());
  for (const int reads : {0, 4}) {
    SCOPED_TRACE(reads);
    if (reads != 0) g_Velmorin.transferFormatVersion = reads;  // an application of an older format
    fs::remove(record);
    SendScoreToVelmorin();
    const std::vector<std::string> lines = WaitForLines(record);
    ASSERT_EQ(lines.size(), 1u);
    std::ifstream in(lines[0], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.rfind("Backup", 0), 0u);
    const std::string creator("Glyphanote\0", 11);
    const size_t at = bytes.find(creator);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<int>(bytes.at(at + creator.size())), reads != 0 ? reads : kScoreFormatVersion);
  }
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

// A running instance of the application (this user's) is brought in front before the file is
// handed over; with none running, nothing is.
TEST_F(SendScore, ARunningApplicationIsBroughtInFront) {
  // A copy of a real program: a process's executable is then the application's path.
  const fs::path program = home_ / "velmorin";
  fs::copy_file("/bin/sleep", program);
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication,
                            Str_Utf8ToUtf16(program.string() + " %f").c_str(), 1));
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 w:16 | / //").Apply();
  const std::set<pid_t> before = Children();
  SendScoreToVelmorin();  // starts the application, which here ends at once on its argument
  EXPECT_TRUE(host::ui::Headless_ActivatedProcesses().empty());
  // Until that start has ended and been collected: while it starts or ends it may be found as the
  // running instance.
  const auto started = [&before] {
    const std::set<pid_t> now = Children();
    return !std::includes(before.begin(), before.end(), now.begin(), now.end());
  };
  for (int i = 0; i < 1000 && started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(started());

  std::string path = program.string(), seconds = "60";
  char* arguments[] = {path.data(), seconds.data(), nullptr};
  pid_t running = 0;
  ASSERT_EQ(posix_spawn(&running, path.c_str(), nullptr, nullptr, arguments, environ), 0);
  // Until its executable is the application's: the spawn returns while the exec may still be
  // switching the process over.
  for (int i = 0; i < 500 && host::FindRunningProcess(path) != running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(host::FindRunningProcess(path), running);
  SendScoreToVelmorin();
  EXPECT_EQ(host::ui::Headless_ActivatedProcesses(), std::vector<int>{running});
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
}

}  // namespace
