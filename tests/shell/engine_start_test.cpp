// The engine's start-up: the stored device choices clamped to the devices found, and the song
// cleared unless a crash recovery is about to refill it.
#include "shell/engine_start.h"

#include <gtest/gtest.h>

#include "audio/audio_globals.h"
#include "audio/recording_devices.h"
#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"
#include "song/track_table.h"

namespace {

// An empty song with its folders made.
using EngineStartTest = song_test::TrackStoreTest;

TEST_F(EngineStartTest, StoredDeviceChoicesAreClampedToTheDevicesFound) {
  struct Case {
    const char* what;
    int32_t recordingDevice, midiDevice;
    bool useMidi;
    int32_t devices, midiSources;
    int32_t expectedRecording, expectedMidi;
    bool expectedUseMidi;
  };
  const Case cases[] = {
      {"choices within the lists stay", 1, 2, true, 2, 3, 1, 2, true},
      {"an index at the device count selects device 0", 2, 0, false, 2, 1, 0, 0, false},
      {"an index beyond both lists selects 0 in each", 7, 5, true, 2, 3, 0, 0, true},
      {"no MIDI source switches MIDI recording off", 0, 0, true, 1, 0, 0, 0, false},
      {"no device at all", 3, 1, true, 0, 0, 0, 0, false},
      {"a negative stored index selects 0", -1, -4, false, 2, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLRecordingDeviceTable& s = g_TLRecordingDevices;
    s.audioIndex = c.recordingDevice;
    s.midiIndex = c.midiDevice;
    s.useMidi = c.useMidi;
    ClampDeviceChoices(c.devices, c.midiSources);
    EXPECT_EQ(s.audioIndex, c.expectedRecording);
    EXPECT_EQ(s.midiIndex, c.expectedMidi);
    EXPECT_EQ(s.useMidi, c.expectedUseMidi);
  }
}

TEST_F(EngineStartTest, TheSongIsClearedUnlessRecoveringAndTheDeviceChoicesFollowTheDevices) {
  for (const bool recovering : {true, false}) {
    SCOPED_TRACE(recovering ? "recovering" : "a normal start");
    melo_test::ResetEngine();
    File_InitFolderPaths();
    ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
    Str_CopyPadded(g_TLProjectName, u"Backup", kFolderPathUnits);
    // Stored as chosen on a machine with more devices than this one lists (none).
    g_TLRecordingDevices.audioIndex = 3;
    g_TLRecordingDevices.useMidi = true;

    InitAudioEngine(recovering);
    EXPECT_EQ(g_TLTrackCount, recovering ? 1u : 0u);
    EXPECT_EQ(g_TLProjectName[0], 0);
    EXPECT_EQ(g_TLRecordingDevices.audioIndex, 0);
    EXPECT_FALSE(g_TLRecordingDevices.useMidi);
    EXPECT_NE(g_TLTrackLock, nullptr);
    EXPECT_GT(g_TLTimbreDescriptionCount, 0);  // the instruments were loaded
  }
}

}  // namespace
