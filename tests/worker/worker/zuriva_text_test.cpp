// The worker's path splitter, progress texts, remaining-time estimate and job settings.
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "analysis/notes/note_purification.h"
#include "analysis/partials/partial_tracks.h"
#include "audio/audio_globals.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "worker/rip_run.h"
#include "worker_fixture.h"

namespace {

using namespace worker_test;

// Both buffers start as "keep", so an expectation shows whether the splitter wrote to them. The
// name runs from the last slash to the last dot, so "Song.take1.wav" gives "Song.take1" and "wav".
// A path that ends in a slash empties both buffers.
TEST(ZurivaPaths, SplitsNameAndExtension) {
  TCHAR name[kFolderPathUnits] = u"keep";
  TCHAR extension[kFolderPathUnits] = u"keep";
  Str_SplitFolderNameExt(u"/a/b/Song.take1.wav", name, extension);
  EXPECT_EQ(std::u16string(name), u"Song.take1");
  EXPECT_EQ(std::u16string(extension), u"wav");
  Str_SplitFolderNameExt(u"/a/b/", name, extension);
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_EQ(std::u16string(extension), u"");
  // The call before left the name empty, so it is filled again, terminator included, to tell an
  // untouched buffer from an emptied one.
  const std::u16string keep = u"keep";
  std::copy(keep.c_str(), keep.c_str() + keep.size() + 1, name);
  // Without a slash in the path the name buffer is not written, so a caller must not rely on it
  // being cleared.
  Str_SplitFolderNameExt(u"Song.wav", name, extension);
  EXPECT_EQ(std::u16string(name), u"keep");
  // The extension buffer is optional: null skips it and the name is still split off.
  Str_SplitFolderNameExt(u"/a/Song", name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Song");
}

TEST(ZurivaProgress, StatusTextsAndRemainingTime) {
  struct Case {
    int32_t percent;
    double elapsed;
    bool finishing;
    const char* expected;
  };
  // The estimate scales the time spent by the share left, plus a tenth: at 50% after 60 s, (60 /
  // 0.5 - 60) x 1.1 = 66 s, shown as 1m 6s. It appears from 5% on, so 4% after a full minute shows
  // none and 0% never divides by zero. The finishing text leaves out both percentage and time.
  const Case cases[] = {
      {50, 60.0, false, "Ripping 'Song' - 50%  (1m 6s remaining)"},
      {4, 60.0, false, "Ripping 'Song' - 4%"},
      {5, 10.0, false, "Ripping 'Song' - 5%  (3m 29s remaining)"},  // (10 / 0.05 - 10) x 1.1
      {90, 9.0, false, "Ripping 'Song' - 90%  (1s remaining)"},
      {0, 0.0, false, "Ripping 'Song' - 0%"},
      {37, 20.0, true, "Finishing 'Song' ..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str_Utf16ToUtf8(ZurivaRipStatusText(u"Song", c.percent, c.elapsed, c.finishing)), c.expected);
  }
  // A negative time counts as zero, fractions of a second are cut off rather than rounded, and
  // minutes are not carried into hours: 3725 s is 62 x 60 + 5.
  EXPECT_EQ(Str_Utf16ToUtf8(ZurivaFormatRemaining(-5.0)), "0s");
  EXPECT_EQ(Str_Utf16ToUtf8(ZurivaFormatRemaining(59.9)), "59s");
  EXPECT_EQ(Str_Utf16ToUtf8(ZurivaFormatRemaining(3725.0)), "62m 5s");
}

TEST(ZurivaSettings, OptionWordPresetsAndProfiles) {
  const ZurivaJobSettings only8 = ZurivaSettingsForJob(8, -1.0f, -1.0f);
  EXPECT_EQ(only8.maxNotesMode, 0x0001);
  EXPECT_EQ(only8.maxNotesCap, 12);
  EXPECT_FALSE(only8.mono);
  EXPECT_TRUE(only8.fromApplication);
  EXPECT_EQ(only8.mibPerThread, 320);
  EXPECT_EQ(only8.componentCountA, 1);
  EXPECT_EQ(only8.componentCountB, 1);
  EXPECT_FALSE(only8.extraBlockPass);
  EXPECT_TRUE(only8.purifyExtraPass);
  EXPECT_FLOAT_EQ(only8.noteLevelThreshold, 130.0f);

  // Bit 3 is clear in this word, so it selects the profile of jobs that do not come from the
  // application: 460 MiB a thread, component counts 3 and 6, threshold 200. The preset takes bits
  // 4 to 6, so 7 << 4 is 0x70 and does not run into 0x80.
  const ZurivaJobSettings other = ZurivaSettingsForJob(0x1 | 0x4 | (7u << 4) | 0x80 | 0x100, 30.0f, 90.0f);
  EXPECT_EQ(other.maxNotesMode, 0xFE00);  // preset 7 counts as 6
  EXPECT_EQ(other.maxNotesCap, 2);
  EXPECT_TRUE(other.mono);
  EXPECT_TRUE(other.parallel);
  EXPECT_TRUE(other.reduceThreads);
  EXPECT_EQ(other.mibPerThread, 460);
  EXPECT_EQ(other.componentCountA, 3);
  EXPECT_EQ(other.componentCountB, 6);
  EXPECT_TRUE(other.extraBlockPass);
  EXPECT_FLOAT_EQ(other.noteLevelThreshold, 200.0f);
  EXPECT_FLOAT_EQ(other.rangeStart, 30.0f);
  EXPECT_FLOAT_EQ(other.rangeEnd, 90.0f);

  // Indexed by preset number; the last two are equal because 7 is treated as 6.
  const uint16_t modes[] = {0x0001, 0xFF00, 0xFF01, 0xFF02, 0x0000, 0x000C, 0xFE00, 0xFE00};
  for (uint32_t preset = 0; preset < 8; ++preset) {
    EXPECT_EQ(ZurivaSettingsForJob(preset << 4, -1, -1).maxNotesMode, modes[preset]) << preset;
  }
  // Memory per thread of each profile: 16 GiB fits 8 threads of 460 MiB (no limit); 4 GiB fits
  // (4096 - 2048) / 460 = 4 of 8, and 1 GiB one thread.
  EXPECT_EQ(TLCoreMemoryFor(16384, 8, other.mibPerThread).sections, 0);
  EXPECT_EQ(TLCoreMemoryFor(4096, 8, other.mibPerThread).sections, 4);
  // The smaller profile fits more threads in the same memory: (4096 - 2048) / 320 = 6.4, cut to 6.
  EXPECT_EQ(TLCoreMemoryFor(4096, 8, only8.mibPerThread).sections, 6);
  // 1024 MiB is less than the 2048 held back, yet the result stays at one thread rather than zero.
  EXPECT_EQ(TLCoreMemoryFor(1024, 8, only8.mibPerThread).sections, 1);
}

// The claimed job's option word reaches the engine: the application's jobs (bit 3) skip the
// residual band pass and run the clean-up's extra pass; every other job the other way round.
TEST(ZurivaSettings, TheApplicationsJobsSkipTheResidualBandPassAndRunTheExtraPurifyPass) {
  const struct {
    uint32_t options;
    bool bandPass;
    bool purifyPass;
  } cases[] = {{kZurivaOptionFromApp, false, true},
               {0, true, false},
               {kZurivaOptionFromApp | 0x1, false, true},
               {0x1, true, false}};
  for (const auto& c : cases) {
    // Both flags are first set to the opposite of what is expected, so the case passes only if
    // applying the options writes them.
    g_TLExtraBlockPass = !c.bandPass;
    g_TLPurifyExtraPass = !c.purifyPass;
    ZurivaApplyJobOptions(ZurivaSettingsForJob(c.options, -1.0f, -1.0f));
    EXPECT_EQ(g_TLExtraBlockPass.load(), c.bandPass) << c.options;
    EXPECT_EQ(g_TLPurifyExtraPass.load(), c.purifyPass) << c.options;
  }
  // The flags are globals that outlive this test, so both are left switched on.
  g_TLExtraBlockPass = true;
  g_TLPurifyExtraPass = true;
}

class ZurivaJobOptions : public WorkerTest {};

// The cases alternate between the profiles, so every value has to change at each step; settings
// that were only ever raised or only ever lowered would fail by the third.
TEST_F(ZurivaJobOptions, TheProfileSetsTheNoteTemplatesComponentCounts) {
  struct Case {
    uint32_t options;
    int32_t measured;
    int32_t shared;
    float threshold;
  };
  // Another parent's job, then the application's: each claim sets all three again.
  const Case cases[] = {{0, 3, 6, 200.0f}, {kZurivaOptionFromApp, 1, 1, 130.0f}, {0x100, 3, 6, 200.0f}};
  for (const Case& c : cases) {
    ZurivaApplyJobOptions(ZurivaSettingsForJob(c.options, 30.0f, 90.0f));
    EXPECT_EQ(g_TLMeasuredComponents, c.measured) << c.options;
    EXPECT_EQ(g_TLSharedComponents, c.shared) << c.options;
    EXPECT_FLOAT_EQ(g_TLNoteLevelThreshold, c.threshold) << c.options;
    EXPECT_FLOAT_EQ(TLRipRangeStart, 30.0f);
    EXPECT_FLOAT_EQ(TLRipRangeEnd, 90.0f);
  }
  // The reset goes back to the application's template.
  Zuriva_ResetForTests();
  // The last case left 3 and 6 behind, so the ones found here come from the reset.
  EXPECT_EQ(g_TLMeasuredComponents, 1);
  EXPECT_EQ(g_TLSharedComponents, 1);
}

class ZurivaOutputPath : public WorkerTest {};

TEST_F(ZurivaOutputPath, OnlyAProjectInsideTheRipsFolder) {
  const fs::path rips = RipsFolder();
  fs::create_directories(rips / "sub");
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside);
  // A link that lies inside the rips folder but leads out of it: comparing the path's text alone
  // would accept what is written through it.
  fs::create_directory_symlink(outside, rips / "escape");
  // A folder with a project's extension, to show that the name is not enough.
  fs::create_directories(rips / "Folder.qtl");
  struct Case {
    std::string path;
    bool accepted;
  };
  // A ".." is judged by where it leads: through "sub" it stays inside and is accepted, from the
  // rips folder itself it leaves and is refused. The extension matches in either case but needs a
  // name before it. The project itself need not exist, though its parent folder must, and a
  // relative or empty path is refused.
  const Case cases[] = {
      {(rips / "Song.qtl").string(), true},
      {(rips / "Song.QTL").string(), true},
      {(rips / "sub" / "Song.qtl").string(), true},
      {(rips / "sub" / ".." / "Song.qtl").string(), true},
      {(rips / "Song.rip").string(), false},
      {(rips / ".qtl").string(), false},
      {(rips / ".." / "Song.qtl").string(), false},
      {(rips / "escape" / "Song.qtl").string(), false},
      {(rips / "missing" / "Song.qtl").string(), false},
      {(rips / "Folder.qtl").string(), false},
      {(outside / "Song.qtl").string(), false},
      {"Song.qtl", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZurivaOutputPathAccepted(Wide(c.path).c_str()), c.accepted) << c.path;
  }
}

}  // namespace
