// melo_test::ResetEngine for the suites linked with the application's engine (every subsystem):
// each subsystem's globals reset in layer order, platform first and shell last. Built into each
// application suite by melo_test_suite (tests/CMakeLists.txt); the worker's suites build
// reset_engine_worker.cpp instead, since their program links only the worker's subsystems.
#include "analysis/analysis_globals.h"
#include "audio/audio_globals.h"
#include "common/call_log.h"
#include "common/test_support.h"
#include "dialogs/dialogs_globals.h"
#include "editing/editing_globals.h"
#include "export/export_globals.h"
#include "platform/platform_globals.h"
#include "render/render_globals.h"
#include "rhythm/rhythm_globals.h"
#include "score/score_globals.h"
#include "scorebuild/scorebuild_globals.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"
#include "worker/worker_globals.h"

namespace melo_test {

void ResetEngine() {
  FinishPostedWork();
  TestCallLogClear();
  ResetPlatformGlobals();
  ResetSongGlobals();
  ResetScoreGlobals();
  ResetAnalysisGlobals();
  ResetRhythmGlobals();
  ResetRenderGlobals();
  ResetAudioGlobals();
  ResetScorebuildGlobals();
  ResetExportGlobals();
  ResetWaveviewGlobals();
  ResetEditingGlobals();
  ResetWorkerGlobals();
  ResetDialogsGlobals();
  ResetShellGlobals();
  StartEngineForTests();
}

}  // namespace melo_test
