// The window slots at start-up, the queue of files to open, the main window taking a drop (audio
// to the ripping queue, FLAC too, the rest opened, unknown files named) and showing an opened tune.
#include "shell/main_window.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/run_folder.h"
#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/windows.h"
#include "render/score_zoom.h"
#include "score/score_globals.h"
#include "shell/document.h"
#include "shell/document_open.h"
#include "shell/hooks_install.h"
#include "shell/main_window_fixture.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"

namespace {

// The message of a dropped file that is not opened, as the user reads it.
std::u16string NotOpenable(const std::u16string& name) {
  TCHAR format[512];
  Msg_LookupKey("ER_TLnotopenable", format, 512);
  TCHAR text[512];
  Msg_FormatText(text, 512, format, name.c_str());
  return text;
}

std::vector<std::u16string> AlertMessages() {
  std::vector<std::u16string> messages;
  for (const host::ui::AlertRecord& record : host::ui::Headless_Alerts())
    messages.push_back(record.alert.message);
  return messages;
}

// The example tune written as a FLAC file at `path`.
void WriteTuneAsFlac(const std::string& path) {
  SF_INFO in{};
  SNDFILE* wave = sf_open(MELO_SOURCE_DIR "/examples/little-tune.wav", SFM_READ, &in);
  ASSERT_NE(wave, nullptr);
  std::vector<short> samples(static_cast<size_t>(in.frames * in.channels));
  ASSERT_EQ(sf_readf_short(wave, samples.data(), in.frames), in.frames);
  sf_close(wave);
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = in.channels;
  out.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* flac = sf_open(path.c_str(), SFM_WRITE, &out);
  ASSERT_NE(flac, nullptr);
  ASSERT_EQ(sf_writef_short(flac, samples.data(), in.frames), in.frames);
  sf_close(flac);
}

TEST_F(MainWindow, SlotsAtStartUp) {
  g_KeypadWindow = 40;
  g_EmulatedDialogs[2] = 41;
  ResetWindowHandles();
  EXPECT_EQ(g_OutputWindow, 1);
  EXPECT_EQ(g_ScannedWindow, 2);
  EXPECT_EQ(g_WaveWindow, 3);
  EXPECT_EQ(g_InkmarksWindow, 4);
  EXPECT_EQ(g_KeypadWindow, 0);
  EXPECT_EQ(g_EmulatedDialogs[2], 0);
}

TEST_F(MainWindow, QueueTakesKnownTypesUpToItsSize) {
  struct Case {
    const char16_t* path;
    bool queued;
  } const cases[] = {
      {u"/a/tune.wav", true},    {u"/a/TUNE.AIFF", true},        {u"/a/song.mp3", true}, {u"/a/x.qtl", true},
      {u"/a/readme.txt", false}, {u"/a.wav/noextension", false}, {u"", false},
  };
  for (const Case& c : cases) {
    bool queued = false;
    bool full = false;
    QueueFileToOpen(c.path, &queued, &full);
    EXPECT_EQ(queued, c.queued) << std::u16string(c.path).size();
    EXPECT_FALSE(full);
  }
  EXPECT_EQ(OpenQueue.count, 4);
  EXPECT_EQ(std::u16string(OpenQueue.types[1]), u".AIFF");
  // Each file of a kind not opened is named in a message, never passed over in silence.
  EXPECT_EQ(AlertMessages(),
            (std::vector<std::u16string>{NotOpenable(u"readme.txt"), NotOpenable(u"noextension")}));

  // A path too long for an entry is ignored; the 400th path fills the queue, the 401st is refused.
  bool queued = false;
  bool full = false;
  const std::u16string tooLong = std::u16string(kOpenQueuePathUnits, u'a') + u".wav";
  QueueFileToOpen(tooLong.c_str(), &queued, &full);
  EXPECT_FALSE(queued);
  while (OpenQueue.count < kOpenQueueCapacity - 1) QueueFileToOpen(u"/b/more.mid", &queued, &full);
  full = false;
  QueueFileToOpen(u"/b/last.mid", &queued, &full);
  EXPECT_TRUE(full);
  queued = false;
  QueueFileToOpen(u"/b/one-more.mid", &queued, &full);
  EXPECT_FALSE(queued);
  EXPECT_EQ(OpenQueue.count, kOpenQueueCapacity);
}

TEST_F(MainWindow, ADropQueuesAudioForRippingAndOpensTheRest) {
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  TLSetZurivaProgramForTests("/bin/true");  // a worker that finds nothing to do
  Shell_InstallDropHooks();                 // as the start-up does: drops reach the open-file queue
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  const std::string wav = std::string(MELO_SOURCE_DIR "/examples/little-tune.wav");
  const std::string project = std::string(MELO_SOURCE_DIR "/examples/preview-song.qtl");
  EXPECT_TRUE(host::ui::DropFiles({wav, project, "/no/such/readme.txt"}));
  host::MainLoop_PumpPending();
  EXPECT_EQ(OpenQueue.count, 0);
  // The project opened at once; the tune became a job of the ripping queue.
  EXPECT_EQ(Window_Find(window)->title, u"Melograver - preview-song.qtl - at 100%");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  std::vector<ZurivaEntry> jobs(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  TLCloseZurivaFiles(file);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(Str_Utf16ToUtf8(jobs[0].inputPath), wav);
  EXPECT_TRUE(Str_Utf16ToUtf8(jobs[0].outputPath).ends_with("/Zuriva/little-tune.qtl"));
  EXPECT_EQ(jobs[0].status, kZurivaQueued);
  EXPECT_NE(jobs[0].options & kZurivaOptionFromApp, 0u);
  TLSetZurivaProgramForTests(nullptr);
  TLResetZurivaFilesForTests();
  TLResetRipListForTests();
  std::filesystem::remove(Str_Utf16ToUtf8(File_ZurivaFilesPath()));
}

// A FLAC file opens from the command line; dropped on the window it is ripped as any audio is:
// converted into "RipWaves" and queued, its rip naming the file dropped. A file of a kind the
// program does not open, dropped with it, is named in a message.
TEST_F(MainWindow, ADroppedFlacIsQueuedForRippingAndAnUnknownFileIsNamed) {
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  TLSetZurivaProgramForTests("/bin/true");
  const std::string flac =
      (std::filesystem::path(Str_Utf16ToUtf8(File_ZurivaFilesPath())).parent_path() / "dropped tune.FLAC")
          .string();
  WriteTuneAsFlac(flac);
  Shell_InstallDropHooks();  // as the start-up does: drops reach the open-file queue
  ASSERT_NE(Shell_OpenMainWindow(), 0);
  EXPECT_TRUE(host::ui::DropFiles({flac, "/no/such/readme.txt"}));
  host::MainLoop_PumpPending();
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{NotOpenable(u"readme.txt")});
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  std::vector<ZurivaEntry> jobs(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  TLCloseZurivaFiles(file);
  ASSERT_EQ(jobs.size(), 1u);
  TCHAR ripWave[kFolderPathUnits];
  File_RipWavesPath(ripWave, u"dropped tune.wav");
  EXPECT_EQ(std::u16string(jobs[0].inputPath), ripWave);
  EXPECT_TRUE(File_Exists(ripWave));
  EXPECT_TRUE(Str_Utf16ToUtf8(jobs[0].outputPath).ends_with("/Zuriva/dropped tune.qtl"));
  TLLockRipList();
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_EQ(Str_Utf16ToUtf8(g_TLRips[0].sourcePath), flac);
  EXPECT_EQ(g_TLRips[0].sampleRate, 44100u);
  TLUnlockRipList();
  TLSetZurivaProgramForTests(nullptr);
  TLResetZurivaFilesForTests();
  TLResetRipListForTests();
  std::filesystem::remove(Str_Utf16ToUtf8(File_ZurivaFilesPath()));
}

TEST_F(MainWindow, AnOpenedTuneIsShownAndScrolled) {
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  EXPECT_EQ(g_WaveWindow, window);
  EXPECT_TRUE(Window_IsVisible(window));
  const std::string wav = std::string(MELO_SOURCE_DIR "/examples/little-tune.wav");
  ASSERT_TRUE(Shell_OpenDocument(wav));
  host::MainLoop_PumpPending();
  EXPECT_EQ(Shell_MainWindowColumns(), 345);  // 88200 frames, 256 a column
  EXPECT_EQ(Window_Find(window)->title, u"Melograver - little-tune.wav - at 100% *");
  // The extent is the waveform view's time axis at its zoom; zoomed in, the view scrolls over it.
  EXPECT_EQ(g_WaveExtent.x1, WaveviewExtentWidth());
  SetWaveviewZoom(true, 40);
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_WaveExtent.x1, WaveviewExtentWidth());
  EXPECT_TRUE(Window_HandleScrollBarAction(window, kWaveBarTime, kPartPageDown));
  EXPECT_GT(g_WaveScrollX, 0);
  // Closing the main window gives the slot its pseudo-id back.
  Shell_CloseMainWindow();
  EXPECT_EQ(g_WaveWindow, 3);
}

TEST_F(MainWindow, HooksReachTheScoreZoom) {
  Shell_InstallHooks();
  ResetScoreZoomForTests();
  g_OutputWindow = Window_Create(WindowSpec{});
  g_ScoreZoom.screenZoom = 1.5;
  Window_ZoomBy(g_OutputWindow, 2);
  EXPECT_DOUBLE_EQ(g_ScoreZoom.screenZoom, 3);
  Window_ZoomBy(g_OutputWindow, 4);  // 12 is beyond the largest zoom
  EXPECT_DOUBLE_EQ(g_ScoreZoom.screenZoom, 3);
}

}  // namespace
