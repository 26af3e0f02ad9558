// Recording into an existing track: the bundled tune (C4 E4 G4 C5, half a second each) opened,
// its G4 selected, and the tune recorded into the same track at G4's start. The part from G4 on
// is set aside before the take and put back behind it: the track then plays C4 E4, the take's
// four notes, then G4 C5 again, and the project counts as changed.
#include "editing/inserted_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_test_support.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "audio/recording.h"
#include "editing/note_selection_sets.h"
#include "host/audio_input.h"
#include "host/main_loop.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "waveview/waveview_rows.h"

namespace {

using namespace audio_test;
namespace in = host::audio;

const std::string kInsertedTune = MELO_SOURCE_DIR "/examples/little-tune.wav";

class InsertedRecordingTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    PrepareWaveRecording();
    g_TLMetronomeState = 0;  // no count-in
    // As the shell installs them.
    g_Hooks.prepareInsertedRecording = PrepareInsertedRecording;
    g_Hooks.putBackRecordingTail = PutBackRecordingTail;
    g_Hooks.viewTimeToBarPosition = ViewTimeToBarPosition;
  }
  void TearDown() override {
    TLWaitForOpenTask(60000);
    in::Input_ResetForTests();
    AudioTest::TearDown();
  }
};

std::vector<int> Pitches(const std::vector<FoundNote>& notes) {
  std::vector<int> pitches;
  for (const FoundNote& n : notes) pitches.push_back(n.pitch);
  return pitches;
}

TEST_F(InsertedRecordingTest, TheTrackAfterTheInsertionPointComesBackBehindTheTake) {
  const std::u16string wide = Wide(kInsertedTune);
  ASSERT_TRUE(TLPrepareOpenTrack(wide.c_str(), false));
  ASSERT_EQ(TLOpenWaveFile(wide.c_str()), 1);
  ASSERT_TRUE(TLWaitForOpenTask(120000));
  host::MainLoop_PumpPending();
  const std::vector<FoundNote> opened = CurrentTrackNotes();
  ASSERT_EQ(Pitches(opened), (std::vector<int>{60, 64, 67, 72})) << Describe(opened);
  const int32_t track = g_TLCurrentTrack;
  const double duration = TLGetTrackDuration(-1);
  ASSERT_TRUE(AddNoteToSelectionNode(g_NoteSelectionList, track, 2, 1, nullptr));
  const double insertion = opened[2].onset;

  in::Input_SelectBackend(in::InputBackend::kFile, {kInsertedTune, in::InputPacing::kAsFastAsPossible, -1});
  ASSERT_EQ(TLToggleWaveRecording(false), 0);
  EXPECT_EQ(g_TLCurrentTrack, track) << "the take goes into the same track";
  EXPECT_NE(g_TLInputSession.tailPending.load(), 0);
  EXPECT_NEAR(g_TLInputSession.tailSeconds, duration - insertion, 2 * g_TLTracks[track].framePeriod)
      << "the view shows the tail's length";
  EXPECT_EQ(Pitches(CurrentTrackNotes()), (std::vector<int>{60, 64})) << "the tail is set aside";
  // The fast device delivers the tune and then nothing: the take holds its two seconds (whole
  // analysis frames of them).
  const uint32_t wholeTune = 88200u * 2 - 2 * g_TLTracks[track].frameLength * 2;
  const bool complete = host::MainLoop_PumpUntil(
      [wholeTune] { return g_TLInputSession.recordedBytes.load() >= wholeTune; }, 20000);
  ASSERT_EQ(TLToggleWaveRecording(false), 0);  // finishes the take
  ASSERT_TRUE(complete) << g_TLInputSession.recordedBytes.load() << " bytes recorded";
  ASSERT_TRUE(TLWaitForOpenTask(120000));
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return !TLIsInputBusy(); }, 20000));

  const std::vector<FoundNote> notes = CurrentTrackNotes();
  SCOPED_TRACE("opened: " + Describe(opened) + " now: " + Describe(notes));
  ASSERT_EQ(Pitches(notes), (std::vector<int>{60, 64, 60, 64, 67, 72, 67, 72}));
  const double framePeriod = g_TLTracks[track].framePeriod;
  EXPECT_NEAR(notes[2].onset, insertion + opened[0].onset, 2 * framePeriod) << "the take starts at the point";
  EXPECT_GE(notes[6].onset, insertion + 2.0 - framePeriod) << "the tail follows the take";
  EXPECT_NEAR(notes[7].onset - notes[6].onset, opened[3].onset - opened[2].onset, 2 * framePeriod);
  EXPECT_GE(TLGetTrackDuration(-1), duration + 2.0 - 2 * framePeriod);
  EXPECT_EQ(g_TLProjectSaved, 0);
  EXPECT_TRUE(AlertTexts().empty());
}

}  // namespace
