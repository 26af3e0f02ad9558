// Working wave files: the 60-byte header the writer makes, the scrambling at rest with the key
// setting, and the reader's refusal of a scrambled file.
#include <sndfile.h>

#include "audio/audio_globals.h"
#include "audio_test_support.h"
#include "host/preference_files.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

using namespace audio_test;

// Checks working wave files on disk by comparing their raw bytes before and after each call, so
// the header and the scrambling are judged without relying on the reader alone. The fixture adds a
// track, makes it current and sets the wave format before it creates the file. The calls without a
// path then act on that current track's file, while the calls with a path act on whatever file
// they are given. The key tests write the preference file and reload before they read the key
// back.
class WorkingWaveTest : public AudioTest {
 protected:
  // A song with one current track whose working wave file exists (16-bit mono 44100 Hz).
  fs::path MakeTrackWithWorkingWave() {
    EXPECT_NE(TLAddTrack(0, 1, 1, 0, 1, 0, -1), kTLTrackRefused);
    g_TLCurrentTrack = 0;
    // PCM, one channel: 44100 frames of 2 bytes each give the 88200 bytes per second, and the two
    // fields must agree.
    TLWaveFormat format{1, 1, 44100, 88200, 2, 16, 0, {0, 0}};
    // The global takes a zeroed heap block, because a pointer to the local `format` would dangle
    // once this function returns. The 20 bytes are also the size of the format chunk that the
    // header test expects.
    std::memcpy(TLCurrentWaveFormat = static_cast<TLWaveFormat*>(std::calloc(1, 20)), &format, 20);
    EXPECT_EQ(TLCreateWorkingWave(0), 0);
    TCHAR path[1024];
    TLGetTrackFilePath(path, 1024, 0, u"fw", 0);
    return fs::path(Str_Utf16ToUtf8(path));
  }
};

TEST_F(WorkingWaveTest, WriterMakesTheSixtyByteHeader) {
  const fs::path path = MakeTrackWithWorkingWave();
  EXPECT_EQ(path.filename(), "0000.fw");
  const auto bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8-byte chunk header: 60 - 8 = 52.
  EXPECT_EQ(Le32(bytes, 4), 52u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(bytes, 16), 20u);
  EXPECT_EQ(Le16(bytes, 20), 1);
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  // The format chunk's data starts at 20 and takes 20 bytes, so "fact" follows at 40. Its 8-byte
  // header and 4-byte count then put "data" at 52 and the first sample at 60.
  EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 44), "fact");
  EXPECT_EQ(Le32(bytes, 44), 4u);
  EXPECT_EQ(Le32(bytes, 48), 0u);
  EXPECT_EQ(std::string(bytes.begin() + 52, bytes.begin() + 56), "data");
  EXPECT_EQ(Le32(bytes, 56), 0u);

  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(path).c_str()), 0);
  EXPECT_EQ(reader.dataOffset, 60u);
  // This is the position of the sample count itself, 8 bytes past the start of the "fact" chunk at
  // 40.
  EXPECT_EQ(reader.factPosition, 48u);
  EXPECT_EQ(reader.sampleCount, 0u);
  TLCloseWaveReader(&reader);

  SF_INFO info{};
  // libsndfile parses the header independently of the program's own reader.
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.frames, 0);
  sf_close(file);
}

TEST_F(WorkingWaveTest, ScrambleAndUnscrambleAreIdempotentBothWays) {
  const fs::path path = MakeTrackWithWorkingWave();
  const auto plain = ReadFile(path);
  const std::u16string wide = Wide(path);

  EXPECT_TRUE(TLSetWaveHeaderScramble(wide.c_str(), false));  // plain stays plain
  EXPECT_EQ(ReadFile(path), plain);

  EXPECT_TRUE(TLScrambleWorkingWave());
  const auto scrambled = ReadFile(path);
  EXPECT_TRUE(TLIsWaveHeaderScrambled(wide.c_str()));
  EXPECT_NE(std::vector<uint8_t>(scrambled.begin(), scrambled.begin() + 56),
            std::vector<uint8_t>(plain.begin(), plain.begin() + 56));
  // The last four header bytes, the data size at 56, stay readable while the file is scrambled.
  EXPECT_EQ(std::vector<uint8_t>(scrambled.begin() + 56, scrambled.end()),
            std::vector<uint8_t>(plain.begin() + 56, plain.end()));
  uint8_t key[kTLWaveScrambleBytes];
  TLGetDefaultWaveScrambleKey(key);
  // XOR undoes itself, so a second blind pass would bring the plain header back. The repeated
  // calls in this test therefore only hold if the file's present state is checked first.
  for (int i = 0; i < kTLWaveScrambleBytes; ++i) EXPECT_EQ(scrambled[i], plain[i] ^ key[i]) << i;

  EXPECT_TRUE(TLScrambleWorkingWave());  // scrambled stays scrambled
  EXPECT_EQ(ReadFile(path), scrambled);

  // A scrambled file is refused by the reader.
  TLWaveReader reader{};
  EXPECT_EQ(TLOpenWaveReader(&reader, wide.c_str()), kTLWaveCannotOpen);

  EXPECT_TRUE(TLUnscrambleWorkingWave());
  EXPECT_EQ(ReadFile(path), plain);
  EXPECT_FALSE(TLIsWaveHeaderScrambled(wide.c_str()));
}

TEST_F(WorkingWaveTest, AShortFileIsScrambledOverItsWholeLength) {
  const auto path = WriteFile("short.fw", {'R', 'I', 'F', 'F', 1, 2, 3});
  ASSERT_TRUE(TLSetWaveHeaderScramble(Wide(path).c_str(), true));
  uint8_t key[kTLWaveScrambleBytes];
  TLGetDefaultWaveScrambleKey(key);
  const auto bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 7u);
  // The key is applied from its first byte however short the file is, so the last of the 7 bytes
  // pairs with key[6].
  EXPECT_EQ(bytes[6], 3 ^ key[6]);
  ASSERT_TRUE(TLSetWaveHeaderScramble(Wide(path).c_str(), false));
  EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3}));
}

TEST_F(WorkingWaveTest, NoWorkingWaveMeansNothingDone) {
  EXPECT_FALSE(TLScrambleWorkingWave());
  EXPECT_FALSE(TLSetWaveHeaderScramble(u"/nonexistent/0000.fw", true));
  // A file that does not open is reported, and is not taken for a scrambled one.
  host::ui::UI_ResetForTests();
  EXPECT_FALSE(TLIsWaveHeaderScrambled(u"/nonexistent/0000.fw"));
  const auto alerts = AlertTexts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], KeyText("ER_noopen_") + u"/nonexistent/0000.fw: No such file or directory (2)");
}

TEST_F(WorkingWaveTest, TheKeyComesFromTheApplicationsSetting) {
  const std::string file = Reg_DomainFolder(kRegApplicationDomain) + "/" + std::string(kRegFileName);
  std::string hex;
  for (int i = 0; i < kTLWaveScrambleBytes; ++i) hex += "a5";
  ASSERT_TRUE(host::WritePreferenceFile(file, {{"TL Working Wave Key.", hex}}));
  TLReloadWaveScrambleKey();
  uint8_t key[kTLWaveScrambleBytes];
  TLGetWaveScrambleKey(key);
  for (uint8_t byte : key) EXPECT_EQ(byte, 0xA5);

  // Malformed, or a key that would leave "RIFF" readable: the default.
  uint8_t expected[kTLWaveScrambleBytes];
  TLGetDefaultWaveScrambleKey(expected);
  // The first value is too short and not hex, the second has the right length but no hex digits.
  // The third is well formed, but its eight zeros make four zero key bytes, and XOR with zero
  // changes nothing.
  for (const std::string& bad : {std::string("xyz"), std::string(2 * kTLWaveScrambleBytes, 'g'),
                                 std::string(8, '0') + hex.substr(8)}) {
    ASSERT_TRUE(host::WritePreferenceFile(file, {{"TL Working Wave Key.", bad}}));
    TLReloadWaveScrambleKey();
    TLGetWaveScrambleKey(key);
    EXPECT_EQ(0, std::memcmp(key, expected, kTLWaveScrambleBytes)) << bad;
  }
}

TEST_F(WorkingWaveTest, CreateWorkingWaveFailsWhenTheFileCannotBeMade) {
  ASSERT_NE(TLAddTrack(0, 1, 1, 0, 1, 0, -1), kTLTrackRefused);
  g_TLCurrentTrack = 0;
  TCHAR shared[kFolderPathUnits];
  File_SharedPath(shared, nullptr);
  // The folder goes only after the track was added, so the failure comes from making the file and
  // not from adding the track.
  fs::remove_all(Str_Utf16ToUtf8(shared));
  EXPECT_EQ(TLCreateWorkingWave(0), 1);
}

TEST_F(WorkingWaveTest, DeleteWorkingWavesRemovesTheFiles) {
  const fs::path path = MakeTrackWithWorkingWave();
  // The two calls differ only in the last argument: with true the file stays, with false it is
  // removed.
  TLDeleteWorkingWaves(true, false, true);
  EXPECT_TRUE(fs::exists(path));
  TLDeleteWorkingWaves(true, false, false);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
