// MP3 decoding through libmpg123 loaded at run time: an MP3 made here with lame decodes to the
// right length and level; a missing library takes the "not available" path; decoder failures
// are failures.
#include <sndfile.h>

#include <cstdlib>

#include "audio/audio_globals.h"
#include "audio_test_support.h"
#include "song/song_globals.h"

namespace {

using namespace audio_test;

class Mp3DecodeTest : public AudioTest {};

bool HaveLame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

// Whether libmpg123 loads (it is unloaded again at once).
bool HaveMpg123() {
  const bool loaded = TLLoadMpg123() == 0;
  TLUnloadMpg123();
  return loaded;
}

// A 1-second 440 Hz sine at half scale, encoded by lame (with `options` added). Empty path when
// lame fails.
fs::path MakeMp3(const std::string& name, int channels, int rate, const std::string& options = "") {
  const fs::path wav = Folder() / (name + ".src.wav");
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return {};
  std::vector<short> samples(static_cast<size_t>(rate) * channels);
  for (int f = 0; f < rate; ++f) {
    for (int c = 0; c < channels; ++c) {
      samples[static_cast<size_t>(f) * channels + c] =
          static_cast<short>(16384 * std::sin(2 * M_PI * 440.0 * f / rate));
    }
  }
  sf_writef_short(file, samples.data(), rate);
  sf_close(file);
  const fs::path mp3 = Folder() / (name + ".mp3");
  const std::string command =
      "lame --quiet -b 128 " + options + " '" + wav.string() + "' '" + mp3.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return mp3;
}

TEST_F(Mp3DecodeTest, AStreamThatChangesItsChannelsKeepsItsFirstChannelCount) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed (scripts/setup.sh installs it)";
  if (!HaveMpg123()) GTEST_SKIP() << "libmpg123 is not installed (scripts/setup.sh installs it)";
  // One second of mono frames followed by one second of stereo frames (no info tags, so the
  // decoder reads both): the output must not mix 2-byte and 4-byte frames under one header.
  const fs::path mixed = Folder() / "mixed.mp3";
  {
    std::ofstream out(mixed, std::ios::binary);
    for (int channels : {1, 2}) {
      const fs::path part = MakeMp3("part" + std::to_string(channels), channels, 44100, "-t");
      ASSERT_FALSE(part.empty());
      const auto bytes = ReadFile(part);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  const fs::path target = Folder() / "mixed.wav";
  ASSERT_EQ(TLDecodeMp3ToWav(Wide(mixed).c_str(), Wide(target).c_str(), true, -1.0f, -1.0f), 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_close(file);
  EXPECT_EQ(info.channels, 1);
  EXPECT_NEAR(static_cast<double>(info.frames), 88200.0, 6000.0);
}

TEST_F(Mp3DecodeTest, DecodesToTheRightLengthAndLevel) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed (scripts/setup.sh installs it)";
  if (!HaveMpg123()) GTEST_SKIP() << "libmpg123 is not installed (scripts/setup.sh installs it)";
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const fs::path mp3 = MakeMp3("tone" + std::to_string(channels), channels, 44100);
    ASSERT_FALSE(mp3.empty());
    const fs::path target = Folder() / ("tone" + std::to_string(channels) + ".wav");
    ASSERT_EQ(TLDecodeMp3ToWav(Wide(mp3).c_str(), Wide(target).c_str(), true, -1.0f, -1.0f), 0);
    EXPECT_TRUE(AlertTexts().empty());

    const auto bytes = ReadFile(target);
    ASSERT_GE(bytes.size(), 46u);
    EXPECT_EQ(Le32(bytes, 16), 18u);
    EXPECT_EQ(Le16(bytes, 22), channels);
    EXPECT_EQ(Le32(bytes, 42), bytes.size() - 46);
    SF_INFO info{};
    SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, channels);
    EXPECT_EQ(info.samplerate, 44100);
    // lame adds encoder delay and padding: about one second, within a few frames of 1152.
    EXPECT_NEAR(static_cast<double>(info.frames), 44100.0, 3000.0);
    std::vector<short> samples(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    double peak = 0;
    double sumSquares = 0;
    for (short s : samples) {
      peak = std::max(peak, std::abs(static_cast<double>(s)));
      sumSquares += static_cast<double>(s) * s;
    }
    EXPECT_NEAR(peak, 16384.0, 1200.0);
    EXPECT_NEAR(std::sqrt(sumSquares / samples.size()), 16384.0 / std::sqrt(2.0), 1200.0);
  }
}

TEST_F(Mp3DecodeTest, RipRangeDecodesItsShareOfTheBytes) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed (scripts/setup.sh installs it)";
  if (!HaveMpg123()) GTEST_SKIP() << "libmpg123 is not installed (scripts/setup.sh installs it)";
  const fs::path mp3 = MakeMp3("range", 1, 44100);
  ASSERT_FALSE(mp3.empty());
  const fs::path whole = Folder() / "whole.wav";
  const fs::path half = Folder() / "half.wav";
  ASSERT_EQ(TLDecodeMp3ToWav(Wide(mp3).c_str(), Wide(whole).c_str(), true, -1.0f, -1.0f), 0);
  ASSERT_EQ(TLDecodeMp3ToWav(Wide(mp3).c_str(), Wide(half).c_str(), true, 0.5f, -1.0f), 0);
  const double ratio = static_cast<double>(fs::file_size(half) - 46) / (fs::file_size(whole) - 46);
  EXPECT_NEAR(ratio, 0.5, 0.08);
}

TEST_F(Mp3DecodeTest, WithoutTheLibraryTheNotAvailablePathRuns) {
  TLSetMpg123LibraryName("libmpg123-missing-for-tests.so.0");
  EXPECT_EQ(TLLoadMpg123(), -1);
  const auto source = WriteFile("any.mp3", std::vector<uint8_t>(64, 0xFF));
  const fs::path target = Folder() / "any.wav";
  EXPECT_EQ(TLDecodeMp3ToWav(Wide(source).c_str(), Wide(target).c_str(), true, -1.0f, -1.0f),
            kTLMp3NotAvailable);
  EXPECT_FALSE(fs::exists(target));
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message, KeyText("ER_TLOpeningMP3Inst"));
}

TEST_F(Mp3DecodeTest, ALibraryWithoutTheEntryPointsIsNotAvailable) {
  TLSetMpg123LibraryName("libsamplerate.so.0");
  EXPECT_EQ(TLLoadMpg123(), -1);
}

// Bytes the decoder cannot use fail the decoding, and the library says nothing of its own on
// standard error (left to itself it prints notes about illegal headers and resyncing): its
// failure reaches the user through our report alone.
TEST_F(Mp3DecodeTest, UndecodableBytesAreAQuietFailureNotASuccess) {
  if (!HaveMpg123()) GTEST_SKIP() << "libmpg123 is not installed";
  // No frame sync anywhere: the decoder produces nothing.
  const auto source = WriteFile("noise.mp3", std::vector<uint8_t>(20000, 0));
  const fs::path target = Folder() / "noise.wav";
  testing::internal::CaptureStderr();
  const int status = TLDecodeMp3ToWav(Wide(source).c_str(), Wide(target).c_str(), true, -1.0f, -1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, kTLMp3DecoderError);
  EXPECT_EQ(AlertTexts().size(), 1u);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(Folder() / "noise.wav.tmp"));
}

// A source that is not there (or is a folder) is reported as such, with the system's reason,
// before the decoder is asked anything.
TEST_F(Mp3DecodeTest, AMissingSourceIsReportedWithTheSystemsReason) {
  const fs::path target = Folder() / "none.wav";
  fs::create_directories(Folder() / "folder.mp3");
  struct MissingCase {
    std::u16string path;
    const char16_t* reason;
  };
  for (const MissingCase& c : {MissingCase{u"/nonexistent/none.mp3", u": No such file or directory (2)"},
                               MissingCase{Wide(Folder() / "folder.mp3"), u": Is a directory (21)"}}) {
    ResetAll();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TLDecodeMp3ToWav(c.path.c_str(), Wide(target).c_str(), true, -1.0f, -1.0f), kTLMp3CannotOpen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto texts = AlertTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], KeyText("ER_noopen_") + c.path + c.reason);
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(Mp3DecodeTest, ImportDecodesIntoTDirAndOpensTheTrack) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed (scripts/setup.sh installs it)";
  if (!HaveMpg123()) GTEST_SKIP() << "libmpg123 is not installed (scripts/setup.sh installs it)";
  const fs::path mp3 = MakeMp3("imported", 2, 48000);
  ASSERT_FALSE(mp3.empty());
  ASSERT_EQ(TLImportMp3File(Wide(mp3).c_str(), kTLFileTypeMp3, -1.0f, -1.0f), 0);
  ASSERT_TRUE(TLWaitForOpenTask(20000));
  EXPECT_TRUE(AlertTexts().empty());
  const fs::path analysed = Str_Utf16ToUtf8(TLAnalysisWavePath);
  EXPECT_EQ(analysed.filename(), "imported.wav");
  EXPECT_EQ(analysed.parent_path().filename(), "TDir");
  ASSERT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(g_TLTracks[0].waveFormat.sampleRate, 48000u);
  EXPECT_EQ(g_TLTracks[0].waveFormat.channels, 2);
  EXPECT_GT(g_TLTracks[0].frameCount, 48000u / 512);
}

TEST_F(Mp3DecodeTest, ImportHandlesOnlyTheMp3Type) {
  EXPECT_EQ(TLImportMp3File(u"/x.mp3", 0, -1.0f, -1.0f), -1);
}

}  // namespace
