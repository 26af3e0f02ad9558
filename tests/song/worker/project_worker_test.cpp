// The worker's build of the project writer: its creator, the analysed length in the track header,
// no rip identifier, the worker's two texts, its colours' alpha byte, and the fixed view values
// of the trailer.
#include "song/project_fixture.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "waveview/waveview_state.h"

namespace {

using song_test::ProjectTest;

class WorkerProjectTest : public ProjectTest {};

TEST_F(WorkerProjectTest, FinishedRipCarriesTheWorkerFields) {
  AddTracks(1);
  g_TLTracks[0].frameCount = 100;
  g_TLTracks[0].framePeriod = 0.01;
  AddPartNote(0, 0.1f, 0.4f, 64.0f, 90, song_test::MakeAnalysis(6, 2, 330.0f));
  ASSERT_EQ(TLAddTrackInstrument(13, false, 0, -1), 1);
  g_CurrentProjectRipId = 55;
  g_WaveviewZoom = 9.0f;
  const auto path = File("rip.qtl");
  ASSERT_TRUE(TLSaveProject(song_test::Wide(path).c_str(), true, false, false, -1));
  const std::vector<uint8_t> bytes = song_test::ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 11)), "Farrowdun");
  EXPECT_EQ(bytes[21], 75);
  // The first track header follows the track count and flags at 22 + 8 = 30.
  float length = 0;
  std::memcpy(&length, bytes.data() + 30, 4);
  EXPECT_FLOAT_EQ(length, 1.0f);
  EXPECT_EQ(bytes[30 + 4 + 6], 0);  // note-mode word 0: the worker's tracks have flag 0x80
  int32_t rip = -1;
  std::memcpy(&rip, bytes.data() + 30 + 12, 4);
  EXPECT_EQ(rip, 0);
  // Its instrument colours carry the alpha byte 255 of the worker's 32-bit colours.
  EXPECT_EQ(song_test::FourthColourByteOf(bytes, u"Violin"), 255);
  // The file opens, and the view values of the trailer are the fixed ones.
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(song_test::Wide(path).c_str(), false, false, false, -1), 0);
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 1u);
  EXPECT_EQ(g_WaveviewZoom, 4.0f);
  EXPECT_EQ(g_WaveviewTimeScroll, 0.0f);
}

}  // namespace
