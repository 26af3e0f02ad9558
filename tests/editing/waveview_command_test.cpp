// The waveform window's command dispatcher: each command code reaches its edit, checked through
// the song and the selection afterwards; the Escape cascade; stepping through the notes; codes
// ignored in the live input mode and codes it does not know.
#include "editing/waveview_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/audio_test_support.h"
#include "audio/input_session.h"
#include "audio/recording.h"
#include "editing/edit_song_fixture.h"
#include "editing/editing_globals.h"
#include "host/audio_input.h"
#include "host/clock.h"
#include "host/main_loop.h"
#include "platform/input/keys.h"
#include "song/note_groups.h"
#include "song/song_globals.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class WaveviewCommandTest : public editing_test::EditSongTest {
 protected:
  // Track 0's pitches before an edit: index i holds 60 + i, so deleting the notes 1 and 3 must
  // drop exactly 61 and 63 from this list.
  static std::vector<float> AllPitches() {
    std::vector<float> p;
    for (int i = 0; i < 12; ++i) p.push_back(60.0f + static_cast<float>(i));
    return p;
  }
  // Walks the group chain of track 0 from its head; an empty chain gives 0. The tests compare two
  // counts, so the groups the song starts with do not matter.
  static uint32_t GroupCount() {
    uint32_t count = 0;
    for (const TLNoteGroup* g = g_TLTracks[0].noteGroups; g != nullptr; g = g->next) ++count;
    return count;
  }
};

TEST_F(WaveviewCommandTest, EachCodeReachesItsEdit) {
  struct Case {
    const char* what;
    std::function<void()> before;
    int32_t code;
    std::vector<float> pitches;      // of track 0 afterwards
    std::vector<uint32_t> selected;  // the selection afterwards
  };
  const std::vector<float> all = AllPitches();
  const Case cases[] = {
      {"Select All selects every note", [] {}, 1, all, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"Forward Delete deletes the selected notes",
       [] {
         Select({1, 3});
       },
       127,
       {60, 62, 64, 65, 66, 67, 68, 69, 70, 71},
       {}},
      {"Backspace deletes them too",
       [] { Select({11}); },
       8,
       {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70},
       {}},
      {"Cut removes them", [] { Select({0}); }, 24, {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, {}},
      {"Copy leaves the notes", [] { Select({2}); }, 3, all, {2}},
      {"Undo takes a deletion back, selection and all",
       [] {
         // The deletion goes through the command too, so that code 26 has a step to take back; it
         // must restore pitch 65 and the selection of note 5.
         Select({5});
         WaveviewCommand(127, 1);
       },
       26,
       all,
       {5}},
      {"Escape empties the selection",
       [] {
         Select({4, 5});
       },
       27,
       all,
       {}},
      {"Tab without a selection selects the first note", [] {}, 394, all, {0}},
      {"Right selects the note after the highest selected",
       [] {
         Select({3, 6});
       },
       397,
       all,
       {7}},
      {"Tab on the last note does nothing", [] { Select({11}); }, 394, all, {11}},
      {"Left selects the note before the lowest selected",
       [] {
         // The lowest selected note is 5, so Left lands on 4. In the next case it goes from 4 to
         // 3, and since 2 and 3 form a group both end up selected.
         Select({5, 6});
       },
       396,
       all,
       {4}},
      {"a grouped note comes with its group", [] { Select({4}); }, 396, all, {2, 3}},
      {"Shift-Tab without a selection selects the last note", [] {}, 410, all, {11}},
      {"Shift-Return is no command", [] { Select({1}); }, 45, all, {1}},
      {"the live input mode ignores every code",
       [] {
         // With a note selected, code 127 would otherwise delete pitch 61; the full list of
         // pitches afterwards shows that the mode kept it from the edit.
         Select({1});
         g_TLMidiDriverMode = 1;
       },
       127,
       all,
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Googletest has already run SetUp once before the body and runs TearDown once after it.
    // Calling both here gives each case a fresh song, so deletions do not add up, and it requires
    // that each of them can run twice in a row.
    SetUp();
    c.before();
    EXPECT_EQ(WaveviewCommand(c.code, 1), 0);
    // Put back before TearDown, so that the live mode of the last case does not reach the code
    // that runs after it.
    g_TLMidiDriverMode = 0;
    EXPECT_THAT(Pitches(0), ElementsAreArray(c.pitches));
    EXPECT_THAT(SelectionEntries(g_NoteSelectionList), ElementsAreArray(c.selected));
    TearDown();
  }
}

TEST_F(WaveviewCommandTest, CopyThenPasteAtTheSelectionAddsTheCopiedNotes) {
  Select({0});
  WaveviewCommand(3, 0);
  EXPECT_NE(g_ClipboardKind, 0);
  Select({4});
  WaveviewCommand(22, 0);
  EXPECT_EQ(Pitches(0).size(), 13u);
  WaveviewCommand(26, 0);  // undo the paste
  EXPECT_EQ(Pitches(0).size(), 12u);
  WaveviewCommand(25, 0);  // and redo it
  EXPECT_EQ(Pitches(0).size(), 13u);
}

// Each press handles one stage and stops there, so three presses are needed: the pending paste,
// the selection with its span, then the track marks.
TEST_F(WaveviewCommandTest, EscapeDropsAPendingPasteFirstAndClearsTheTrackMarksLast) {
  Select({2});
  g_PendingPasteKind = 2;
  WaveviewCommand(27, 1);
  EXPECT_EQ(g_PendingPasteKind, 0);
  EXPECT_THAT(SelectionEntries(g_NoteSelectionList), ElementsAre(2));  // the selection stays
  WaveviewCommand(27, 1);
  EXPECT_THAT(SelectionEntries(g_NoteSelectionList), ElementsAre());
  EXPECT_EQ(g_NoteSelectionList->spanStart, -1.0f);
  g_TLTrackMarks[1] = 1;
  WaveviewCommand(27, 1);  // nothing selected: the marks go
  EXPECT_EQ(g_TLTrackMarks[1], 0);
}

TEST_F(WaveviewCommandTest, GroupAndUngroupWorkOnTheSelectedNotes) {
  const uint32_t before = GroupCount();
  Select({6, 7, 8});
  WaveviewCommand(7, 1);
  EXPECT_EQ(GroupCount(), before + 1);
  Select({6, 7, 8});
  WaveviewCommand(263, 1);
  EXPECT_EQ(GroupCount(), before);
}

// A take of the bundled tune from the file device, on a test clock.
class WaveRecordingEscapeTest : public audio_test::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    audio_test::PrepareWaveRecording();
    host::Clock_InstallManual(0);
    host::audio::Input_SelectBackend(
        host::audio::InputBackend::kFile,
        {MELO_SOURCE_DIR "/examples/little-tune.wav", host::audio::InputPacing::kClock, -1});
    // An ASSERT that fails here skips the test body, but TearDown still runs; it therefore checks
    // whether a take is running before it finishes one.
    ASSERT_EQ(TLToggleWaveRecording(true), 0);
    ASSERT_NE(g_TLCaptureSession.capturing.load(), 0);
  }
  void TearDown() override {
    Key_SetState(kKeyEscape, false);
    if (g_TLInputSession.recording.load() != 0 && g_TLInputSession.finishState.load() < 0)
      TLFinishRecording();
    TLWaitForOpenTask(60000);
    host::Clock_UseReal();
    host::audio::Input_ResetForTests();
    AudioTest::TearDown();
  }
};

TEST_F(WaveRecordingEscapeTest, EscapeStopsTheTakeOnceTheKeyIsLetGo) {
  // Static, so that the posted lambda can use it without a capture; it is set again on the next
  // line since a static keeps its value when the test is repeated.
  static bool capturingAtRelease;
  capturingAtRelease = false;
  Key_SetState(kKeyEscape, true);
  // The key comes up while the command waits: the main queue brings its release.
  host::MainLoop_Post([] {
    // Read before the key is released: the other order could not tell whether the take outlasted
    // the held key.
    capturingAtRelease = g_TLCaptureSession.capturing.load() != 0;
    Key_SetState(kKeyEscape, false);
  });
  WaveviewCommand(27, 1);
  EXPECT_TRUE(capturingAtRelease) << "the take still ran while the key was held";
  EXPECT_FALSE(Key_AbortRequested());
  EXPECT_EQ(g_TLCaptureSession.capturing.load(), 0);
  EXPECT_EQ(g_TLInputSession.finishState.load(), 1);
}

TEST_F(WaveRecordingEscapeTest, AnEscapeReleasedOnlyAfterItsHandlerStillStopsTheTake) {
  // A synthetic press (a script's key) lets the key go only once the handler has returned.
  Key_SetState(kKeyEscape, true);
  // Nothing releases the key here, so the command must return with it still down and still finish
  // the take; an endless wait for the release would hang the test. TearDown lets the key go.
  WaveviewCommand(27, 1);
  EXPECT_EQ(g_TLCaptureSession.capturing.load(), 0);
  EXPECT_EQ(g_TLInputSession.finishState.load(), 1);
}

}  // namespace
