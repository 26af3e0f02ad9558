/*
 * Exercises the services the program asks of the desktop, from opening addresses and asking for
 * the microphone to accepting dropped files, along with a few number helpers. Many tests swap
 * function pointers in the shared tables g_SysServices and g_Hooks for recorders, which write what
 * they saw into globals of this file. The SystemServicesTest fixture resets the engine around each
 * of its tests, so a replacement must be installed inside the test that needs it. Work queued for
 * the main task runs when a test pumps the main queue. Tests declared with plain TEST check
 * functions by their return value alone.
 */
#include "platform/system/system_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;

// Relative paths are expected to become absolute against the folder the test runs in, so the
// expected text has to be built at run time.
std::string CurrentFolder() { return fs::current_path().string(); }

// A scheme such as http: is enough to count as an address, even without slashes, and its spaces
// become %20. Anything else is a path: it keeps its spaces and shell characters in one argument,
// and a relative one gets the current folder in front, so that "--help" cannot reach xdg-open as
// an option.
TEST(ShellOpen, AddressesGetTheirSpacesEncodedAndPathsStayOneAbsoluteArgument) {
  struct Case {
    const TCHAR* text;
    // The whole command, program first. Empty means there is nothing to start, as for empty or
    // null text.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {u"https://example.org/a b/c d.html", {"xdg-open", "https://example.org/a%20b/c%20d.html"}},
      {u"http:spaced out", {"xdg-open", "http:spaced%20out"}},
      {u"file:///home/me/QTL QuickGuide.pdf", {"xdg-open", "file:///home/me/QTL%20QuickGuide.pdf"}},
      {u"/home/me/My Scores/a; rm -rf ~ $(id).pdf", {"xdg-open", "/home/me/My Scores/a; rm -rf ~ $(id).pdf"}},
      {u"--help", {"xdg-open", CurrentFolder() + "/--help"}},
      {u"Guide \u00e9t\u00e9.pdf", {"xdg-open", CurrentFolder() + "/Guide \xc3\xa9t\xc3\xa9.pdf"}},
      {u"", {}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? Str_Utf16ToUtf8(c.text) : "(null)");
    EXPECT_EQ(Shell_OpenArguments(c.text), c.expected);
  }
}

// One entry per spawn, each holding the full argument list. RecordSpawn reports success without
// starting a process.
std::vector<std::vector<std::string>> g_spawned;
bool RecordSpawn(const std::vector<std::string>& argv) {
  g_spawned.push_back(argv);
  return true;
}

// The reset on both sides matters because the tables are global:
// ShellOpenStartsXdgOpenWithoutAShell installs no spawner, so it relies on RecordSpawn being gone.
class SystemServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    g_spawned.clear();
  }
  void TearDown() override { melo_test::ResetEngine(); }
};

TEST_F(SystemServicesTest, ShellOpenHandsTheArgumentsToTheSpawnerAsTheyAre) {
  g_SysServices.spawn = &RecordSpawn;
  Shell_Open(u"/tmp/a b;c.pdf");
  // Empty text yields no arguments, so the spawner must not be called and the count below stays at
  // 1.
  Shell_Open(u"");
  ASSERT_EQ(g_spawned.size(), 1u);
  EXPECT_EQ(g_spawned[0], (std::vector<std::string>{"xdg-open", "/tmp/a b;c.pdf"}));
}

// Reads the file byte for byte; one that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leaves the real spawner in place and puts a script named xdg-open first on PATH. The script's
// record then shows exactly which arguments arrived in the new process.
TEST_F(SystemServicesTest, ShellOpenStartsXdgOpenWithoutAShell) {
  // A stand-in xdg-open on PATH that writes down the arguments it was given, one per line.
  const fs::path bin = melo_test::TestHome() / "fake-bin";
  const fs::path record = melo_test::TestHome() / "xdg-open-arguments.txt";
  const fs::path injected = melo_test::TestHome() / "injected";
  fs::create_directories(bin);
  {
    // The enclosing block closes the stream, so the script is complete and no longer open for
    // writing when it is started.
    std::ofstream script(bin / "xdg-open");
    // The first recorded line is the argument count. Writing to a .part file and renaming it means
    // the waiting loop below cannot find a half-written record.
    script << "#!/bin/sh\n"
           << "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << record.string() << ".part'\n"
           << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
  }
  // A newly written file has no execute permission, and without it the script could not be
  // started.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);

  // Had a shell parsed this text, the semicolon or the $( ) would have run touch and created the
  // injected file.
  const std::string target =
      "/tmp/My Scores/a; touch " + injected.string() + " $(touch " + injected.string() + ").pdf";
  Shell_Open(Str_Utf8ToUtf16(target).c_str());
  // Restored before the first ASSERT, which would leave the function early on failure.
  setenv("PATH", savedPath.c_str(), 1);

  // The script runs in its own process, so its record appears some time later; the loop allows up
  // to 500 * 10 ms = 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(record));
  // A count of 1 followed by the unchanged target proves that nothing split the text at its
  // spaces.
  EXPECT_EQ(ReadText(record), "1\n" + target + "\n");
  EXPECT_FALSE(fs::exists(injected));
}

TEST_F(SystemServicesTest, BeepSoundsWithoutADisplay) {
  Sys_Beep();
  Sys_Beep();
  EXPECT_EQ(g_SysServices.beepCount.load(), 2);
}

// CurrentPermission reads this on each call, so the hook is installed once and the loop just
// changes the value.
SysMicrophonePermission g_permission = SysMicrophonePermission::kGranted;
SysMicrophonePermission CurrentPermission() { return g_permission; }

TEST_F(SystemServicesTest, MicrophoneAccessFollowsThePermission) {
  // This host grants it.
  EXPECT_TRUE(Sys_CheckMicrophoneAccess(false));

  g_SysServices.microphonePermission = &CurrentPermission;
  struct Case {
    SysMicrophonePermission permission;
    // Returned only while the user has not answered yet. The restricted and denied cases pass true
    // and still expect false, and the granted case passes false and expects true.
    bool valueWhileAsking;
    bool expected;
    const char* alert;  // the headline shown, or null for none
  };
  const Case cases[] = {
      {SysMicrophonePermission::kGranted, false, true, nullptr},
      {SysMicrophonePermission::kNotDetermined, false, false, nullptr},
      {SysMicrophonePermission::kNotDetermined, true, true, nullptr},
      {SysMicrophonePermission::kRestricted, true, false,
       "Melograver cannot record audio because of restrictions."},
      {SysMicrophonePermission::kDenied, true, false,
       "Melograver cannot record audio because you have denied access."},
  };
  for (const Case& c : cases) {
    // Clears the alerts of the previous case, so that the count of 1 below belongs to this call.
    host::ui::UI_ResetForTests();
    g_permission = c.permission;
    EXPECT_EQ(Sys_CheckMicrophoneAccess(c.valueWhileAsking), c.expected);
    const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
    if (c.alert == nullptr) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(Str_Utf16ToUtf8(alerts[0].alert.message), c.alert);
      EXPECT_EQ(alerts[0].alert.kind, host::ui::AlertKind::Critical);
    }
  }

  host::ui::UI_ResetForTests();
  // The user's later answer follows the same rule: consent is silent, refusal raises one alert.
  Sys_MicrophoneAccessAnswered(true);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  Sys_MicrophoneAccessAnswered(false);
  ASSERT_EQ(host::ui::Headless_Alerts().size(), 1u);
  EXPECT_NE(Str_Utf16ToUtf8(host::ui::Headless_Alerts()[0].alert.informativeText).find("microphone"),
            std::string::npos);
}

// The extent update is queued for the main task, which runs it later, once per request, from
// whichever thread asked.
TEST_F(SystemServicesTest, TheWaveviewExtentUpdateRunsLaterOnTheMainTask) {
  // Static so that the lambda can use it without a capture. It keeps its contents if the test is
  // repeated in one process, hence the clear.
  static std::vector<bool> runsOnMainTask;
  runsOnMainTask.clear();
  g_Hooks.updateWaveviewVerticalExtent = [] { runsOnMainTask.push_back(Task_IsMainTask()); };
  Sys_QueueWaveviewExtentUpdate();
  std::thread worker(Sys_QueueWaveviewExtentUpdate);
  // Once the worker has been joined both requests have been made, so an empty list shows that
  // neither thread ran the update directly.
  worker.join();
  EXPECT_TRUE(runsOnMainTask.empty()) << "nothing runs before the main loop does";
  EXPECT_TRUE(MainQueue_PumpUntil([] { return runsOnMainTask.size() == 2; }, 5000));
  EXPECT_EQ(runsOnMainTask, (std::vector<bool>{true, true}));

  // Without a waveform window to measure, the queued update does nothing.
  g_Hooks.updateWaveviewVerticalExtent = nullptr;
  Sys_QueueWaveviewExtentUpdate();
  // There is nothing to assert; the queued call has to get past the null hook without calling it.
  MainQueue_PumpPending();
}

TEST_F(SystemServicesTest, TheRecordButtonKeepsTheLabelLastSet) {
  EXPECT_EQ(Sys_RecordButtonLabel(), u"");
  Sys_SetRecordButtonLabel(u"Stop");
  EXPECT_EQ(Sys_RecordButtonLabel(), u"Stop");
  // Null clears the label just as an empty string would, instead of keeping "Stop".
  Sys_SetRecordButtonLabel(nullptr);
  EXPECT_EQ(Sys_RecordButtonLabel(), u"");
}

TEST(FileDrop, CheckDragOffersCopyOnlyForFilesOrAddressesThatMayBeCopied) {
  struct Case {
    const char* what;
    // The fields are, in order, whether the source allows copying, the file names, and whether an
    // address is offered. The last case has both a file and an address, yet the source's refusal
    // decides.
    FileDropDrag drag;
    int expected;
  };
  const Case cases[] = {
      {"a file that may be copied", {true, {u"/a.wav"}, false}, kFileDropCopy},
      {"an address that may be copied", {true, {}, true}, kFileDropCopy},
      {"only text", {true, {}, false}, kFileDropNone},
      {"a file the source will not copy", {false, {u"/a.wav"}, true}, kFileDropNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileDrop_CheckDrag(c.drag), c.expected) << c.what;
  }
}

struct FakeOpenQueue {
  std::vector<std::u16string> paths;
  int opened = 0;
  int broughtToFront = 0;
  // -1 means the hook was not called; otherwise 1 for several files and 0 for a single one.
  int multiple = -1;
};
FakeOpenQueue g_queue;

// Reports full along with the 400th path, which is itself still queued. The caller is expected to
// stop there, so a drop of 500 leaves 400.
void FakeQueueFile(const TCHAR* path, bool* queued, bool* full) {
  g_queue.paths.emplace_back(path);
  *queued = true;
  *full = g_queue.paths.size() >= 400;
}

TEST_F(SystemServicesTest, DroppedFilesAreQueuedUntilTheQueueIsFullThenOpened) {
  g_Hooks.bringToFront = [] { ++g_queue.broughtToFront; };
  g_Hooks.queueFile = &FakeQueueFile;
  g_Hooks.setMultipleFilesQueued = [](bool several) { g_queue.multiple = several ? 1 : 0; };
  g_Hooks.openQueue = [] { ++g_queue.opened; };

  // One drop beyond the limit and one of a single file, which also covers both answers about
  // multiple files.
  for (const std::size_t dropped : {std::size_t{500}, std::size_t{1}}) {
    // Starts each round from zero, so the counts below describe one drop.
    g_queue = FakeOpenQueue{};
    FileDropDrag drag;
    drag.sourceAllowsCopy = true;
    for (std::size_t i = 0; i < dropped; ++i) {
      drag.fileNames.push_back(Str_Utf8ToUtf16("/music/take " + std::to_string(i) + ".wav"));
    }
    EXPECT_TRUE(FileDrop_OpenFiles(drag));
    EXPECT_EQ(g_queue.paths.size(), std::min<std::size_t>(dropped, 400));
    EXPECT_EQ(g_queue.paths.front(), u"/music/take 0.wav");
    EXPECT_EQ(g_queue.opened, 1);
    EXPECT_EQ(g_queue.broughtToFront, 1);
    // Follows the number of files dropped, not how many fitted.
    EXPECT_EQ(g_queue.multiple, dropped > 1 ? 1 : 0);
  }
}

// A desktop's drop ("text/uri-list", as both the GTK window and the scripted user hand it over)
// reaches the open-file queue: file addresses as their paths, comment lines skipped, other
// addresses taken but not queued; a drop of nothing is refused.
TEST_F(SystemServicesTest, ADroppedUriListReachesTheOpenFileQueue) {
  g_Hooks.queueFile = &FakeQueueFile;
  g_Hooks.openQueue = [] { ++g_queue.opened; };
  struct Case {
    const char* what;
    std::string uriList;
    bool taken;
    // Paths are expected decoded and in the list's order: take%20one.wav arrives as "take
    // one.wav".
    std::vector<std::u16string> queued;
  };
  const Case cases[] = {
      {"file addresses",
       "# from the file manager\r\nfile:///music/take%20one.wav\r\nfile:///music/b.mid\r\n",
       true,
       {u"/music/take one.wav", u"/music/b.mid"}},
      {"a web address only", "https://example.org/tune.wav\r\n", true, {}},
      {"nothing", "", false, {}},
  };
  for (const Case& c : cases) {
    g_queue = FakeOpenQueue{};
    EXPECT_EQ(host::ui::DropUriList(c.uriList), c.taken) << c.what;
    EXPECT_EQ(g_queue.paths, c.queued) << c.what;
    // The queue is opened for any drop that was taken, even when the web address left it empty.
    EXPECT_EQ(g_queue.opened, c.taken ? 1 : 0) << c.what;
  }
}

TEST(Numbers, VelocityIsClampedToMidiDataBytes) {
  // Zero is raised to 1 because MIDI reads a note-on with velocity 0 as a note-off; 127 is the
  // largest data byte.
  const int cases[][2] = {{0, 1}, {1, 1}, {64, 64}, {127, 127}, {128, 127}, {-5, 1}, {1000, 127}};
  for (const auto& c : cases) {
    EXPECT_EQ(Int_ClampVelocity(c[0]), c[1]) << c[0];
  }
}

// The results fit one rule: return the first argument if its comparison holds, else the second.
// Comparisons with NaN are false, so FloatMax(NaN, 1) gives 1 while FloatMax(1, NaN) gives NaN. On
// a tie Max keeps the first and Min the second, so swapping arguments or using std::fmax would
// change results.
TEST(Numbers, MinAndMaxPickTheDocumentedArgumentOnTiesAndNaN) {
  // Signed zeros compare equal, so they show which argument came back.
  EXPECT_FALSE(std::signbit(FloatMax(0.0f, -0.0f)));  // the first on a tie
  EXPECT_TRUE(std::signbit(FloatMin(0.0f, -0.0f)));   // the second on a tie
  EXPECT_FALSE(std::signbit(DoubleMax(0.0, -0.0)));
  EXPECT_TRUE(std::signbit(DoubleMin(0.0, -0.0)));
  EXPECT_EQ(FloatMax(2.0f, 3.0f), 3.0f);
  EXPECT_EQ(FloatMin(2.0f, 3.0f), 2.0f);
  EXPECT_EQ(DoubleMax(-1.0, -2.0), -1.0);
  EXPECT_EQ(DoubleMin(-1.0, -2.0), -2.0);
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  const double nanD = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FloatMax(nanF, 1.0f), 1.0f);
  EXPECT_TRUE(std::isnan(FloatMax(1.0f, nanF)));
  EXPECT_EQ(FloatMin(nanF, 1.0f), 1.0f);
  EXPECT_TRUE(std::isnan(FloatMin(1.0f, nanF)));
  EXPECT_EQ(DoubleMax(nanD, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(DoubleMin(1.0, nanD)));
}

}  // namespace
