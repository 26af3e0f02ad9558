// The engine as after start-up, with a manual clock, for the tests of the project's backup and
// the application's end; and the files they look for in the shared folder.
#pragma once

#include <cstdint>
#include <filesystem>

#include "audio/audio_test_support.h"
#include "host/clock.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace shell_test {

namespace fs = std::filesystem;

// The clock (centiseconds) when a test asks for a backup.
inline constexpr int32_t kNowCs = 1'000'000;

inline fs::path SharedFile(const char16_t* name) {
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, name);
  return fs::path(Str_Utf16ToUtf8(path));
}

inline fs::path BackupPath() { return SharedFile(u"BackupScore.qtl"); }

class BackupTest : public audio_test::AudioTest {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    host::Clock_UseReal();
    AudioTest::TearDown();
  }
  // The engine, its folders and the clock as at the start; no backup.
  void Fresh() {
    AudioTest::SetUp();
    host::Clock_InstallManual(static_cast<int64_t>(kNowCs) * 10'000);
    fs::remove(BackupPath());
  }
  // A song of one track with `frames` analysis frames, current.
  static void OneTrackSong(uint32_t frames) {
    ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
    g_TLCurrentTrack = 0;
    g_TLTracks[0].frameCount = frames;
  }
};

}  // namespace shell_test
