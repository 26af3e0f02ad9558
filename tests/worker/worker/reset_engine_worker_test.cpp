// melo_test::ResetEngine in the worker's suites: the records of the subsystems the worker builds,
// and of the stand-ins it links for the others, come back to their start.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/analysis_globals.h"
#include "common/test_support.h"
#include "editing/editing_globals.h"
#include "export/reverb_settings.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_globals.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/song_globals.h"
#include "worker/worker_globals.h"
#include "worker/zuriva_worker.h"

namespace {

// One row of the table: the two callables act on globals directly, so a new record needs only a
// new row.
struct GlobalCase {
  const char* record;
  // Must leave a value that atStart rejects, such as tempo 90 against a start of 120; otherwise
  // the row would pass even if the reset skipped that record.
  std::function<void()> change;
  // Compares with a start value written out in the row, so changing a record's default means
  // changing its row too.
  std::function<bool()> atStart;
};

TEST(ResetEngineWorker, PutsTheWorkersRecordsBackToTheirStart) {
  const GlobalCase cases[] = {
      {"song tempo", [] { g_TLSongTempo = 90; }, [] { return g_TLSongTempo == 120; }},
      {"analysis cap", [] { g_TLMaxNotes = 3; }, [] { return g_TLMaxNotes == 12; }},
      {"rhythm diagnostics", [] { RhythmReportDiagnostic("MGS_test", {1}); },
       [] { return g_RhythmDiagnostics.empty(); }},
      {"level threshold", [] { g_TLNoteLevelThreshold = 50.0f; },
       [] { return g_TLNoteLevelThreshold == 100.0f; }},
      {"worker state", [] { g_Zuriva.heartbeat = 9; }, [] { return g_Zuriva.heartbeat == 0; }},
      {"reverb stand-in", [] { g_TLReverbLevel = 99; }, [] { return g_TLReverbLevel == 40; }},
      {"open queue", [] { OpenQueue.count = 3; }, [] { return OpenQueue.count == 0; }},
  };
  // Every record is changed before the single reset, so one call has to restore them all together.
  for (const GlobalCase& c : cases) c.change();
  melo_test::ResetEngine();
  // EXPECT rather than ASSERT lets the later rows still be checked after a failure, each named by
  // its record.
  for (const GlobalCase& c : cases) EXPECT_TRUE(c.atStart()) << c.record;
  EXPECT_TRUE(Task_IsMainTask());
}

}  // namespace
