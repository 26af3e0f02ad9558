// melo_test::ResetEngine in the application's suites: one record of each subsystem, changed,
// comes back to its start, and the start-up that the test main did holds again afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_purification.h"
#include "audio/audio_globals.h"
#include "audio/midi_note_tracker.h"
#include "common/test_support.h"
#include "editing/editing_globals.h"
#include "export/export_globals.h"
#include "export/reverb_settings.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "render/score_zoom.h"
#include "rhythm/rhythm_globals.h"
#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_state.h"
#include "worker/worker_globals.h"
#include "worker/worker_loop.h"
#include "worker/zuriva_worker.h"

namespace {

// One record to test. change moves it away from its start value and atStart compares it with that
// value; atStart is asked twice, and has to answer false after the change and true after the
// reset.
struct GlobalCase {
  const char* subsystem;
  std::function<void()> change;
  std::function<bool()> atStart;
};

// The changes of all rows are in force together before the single reset, so a row must not undo
// the change of another. A row also has to set something other than the start value: setting the
// tempo to 120 here, for example, would stop the test before the reset.
const GlobalCase kCases[] = {
    {"platform", [] { g_FileCrashMarkerFound = true; }, [] { return !g_FileCrashMarkerFound; }},
    {"song", [] { g_TLSongTempo = 90; }, [] { return g_TLSongTempo == 120; }},
    {"song's timbre range and fingerprint jobs",
     [] {
       // The four values are checked as one. Before the reset a single changed value is enough to
       // make atStart false, but afterwards all four must be back, so one forgotten value fails
       // the row.
       g_TLTimbreRangeTracking = false;
       g_TLTimbreRangeLow = 2.0f;
       g_TLTimbreRangeHigh = 7.0f;
       g_TLFingerprintJobLimit.store(3);
     },
     [] {
       // Exact comparison of the floats is sound here, since -100000 can be held exactly in a
       // float.
       return g_TLTimbreRangeTracking && g_TLTimbreRangeLow == -100000.0f &&
              g_TLTimbreRangeHigh == -100000.0f && g_TLFingerprintJobLimit.load() == 0;
     }},
    {"song's ripping jobs",
     [] {
       // Both flags start off, and either one left on after the reset fails the row.
       g_TLParallelRipping = true;
       g_TLReduceThreads = true;
     },
     [] { return !g_TLParallelRipping && !g_TLReduceThreads; }},
    {"score", [] { g_ScoreViewFacts.savedStateRefreshes = 5; },
     [] { return g_ScoreViewFacts.savedStateRefreshes == 0; }},
    // Score records that no per-file reset covered whole.
    {"score's sidebar id", [] { g_ScoreSidebarId = 7; }, [] { return g_ScoreSidebarId == -1; }},
    {"score's rewrite-notes option", [] { g_RewriteNotes = false; }, [] { return g_RewriteNotes; }},
    {"score's page layout", [] { g_PageLayout.resolution = 600; },
     [] { return g_PageLayout.resolution == 300; }},
    {"analysis", [] { g_TLMaxNotes = 3; }, [] { return g_TLMaxNotes == 12; }},
    {"analysis's component counts", [] { g_TLMeasuredComponents = 3; },
     [] { return g_TLMeasuredComponents == 1; }},
    {"analysis's residual band pass", [] { g_TLExtraBlockPass = false; },
     [] { return g_TLExtraBlockPass.load(); }},
    {"analysis's extra purify pass", [] { g_TLPurifyExtraPass = false; },
     [] { return g_TLPurifyExtraPass.load(); }},
    {"rhythm", [] { RhythmReportDiagnostic("MGS_test", {1}); }, [] { return g_RhythmDiagnostics.empty(); }},
    {"render", [] { g_ScoreZoom.staffNameLabels = 3; }, [] { return g_ScoreZoom.staffNameLabels == 0; }},
    {"audio", [] { TLRipRangeStart = 5.0f; }, [] { return TLRipRangeStart == -1.0f; }},
    {"audio's open task", [] { g_TLStopReading = true; }, [] { return !g_TLStopReading.load(); }},
    {"audio's MIDI recorder", [] { TLCreateMidiRecorder(); }, [] { return g_TLMidiRecorder == nullptr; }},
    {"scorebuild", [] { g_ScoreFromTracks = 1; }, [] { return g_ScoreFromTracks == 0; }},
    {"waveview",
     [] {
       // None of these four numbers occurs in the start rectangle, so each side is moved whatever
       // order the fields have.
       g_WaveviewHeadlessArea = IntRect{1, 2, 3, 4};
     },
     [] {
       // The start is not an empty rectangle but an area 1024 wide and 768 high, so a reset that
       // merely zeroed the record would fail here.
       const IntRect& area = g_WaveviewHeadlessArea;
       return area.top == 0 && area.left == 0 && area.bottom == 768 && area.right == 1024;
     }},
    {"editing", [] { g_WaveviewDraggedBarline = 5; }, [] { return g_WaveviewDraggedBarline == -1; }},
    {"worker", [] { g_Zuriva.heartbeat = 9; }, [] { return g_Zuriva.heartbeat == 0; }},
    {"export", [] { g_PlayEspressivo = 2; }, [] { return g_PlayEspressivo == -1; }},
    {"worker's loop", [] { g_ZurivaQuitStatus = kZurivaQuitRequested; },
     [] { return g_ZurivaQuitStatus.load() == kZurivaRunning; }},
    {"dialogs", [] { g_TLReverbLevel = 99; }, [] { return g_TLReverbLevel == 40; }},
    {"shell", [] { g_TLSaveTrackChoice = 2; }, [] { return g_TLSaveTrackChoice == 0; }},
    {"shell's open queue", [] { OpenQueue.count = 3; }, [] { return OpenQueue.count == 0; }},
    {"shell's window slots", [] { g_OutputWindow = 55; },
     [] { return g_OutputWindow == kPseudoOutputWindow; }},
};

// Works in two passes over the table with one reset between them, so a record that the reset of
// another subsystem disturbs is noticed too.
TEST(ResetEngine, PutsARecordOfEverySubsystemBackToItsStart) {
  for (const GlobalCase& c : kCases) {
    c.change();
    // Guards against an empty proof: a change that does not show would let the check after the
    // reset pass even if the reset did nothing to that record.
    ASSERT_FALSE(c.atStart()) << c.subsystem << ": the change did not show";
  }
  melo_test::ResetEngine();
  // EXPECT rather than ASSERT, so that one run names each subsystem that was not put back.
  for (const GlobalCase& c : kCases) EXPECT_TRUE(c.atStart()) << c.subsystem;
}

// The reset must not end in a state from before the start-up: the calling thread still has to
// count as the main task, and both wildcards have to be 99, which plain zeroing would lose.
TEST(ResetEngine, KeepsTheStartUpOfTheTestMain) {
  melo_test::ResetEngine();
  EXPECT_TRUE(Task_IsMainTask());
  EXPECT_EQ(g_NullEventWildcardWindow, 99);
  EXPECT_EQ(g_NullEventWildcardIcon, 99);
}

}  // namespace
