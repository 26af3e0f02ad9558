// melo_test::ResetEngine for the suites linked with the worker's engine: the globals of the
// subsystems the worker builds (platform, song, analysis, rhythm, audio, editing, worker) reset
// in layer order, the reverb settings it links, the song records the application keeps for its
// shell, and the waveform view's records it links (the controls' hover state). Built into each worker suite
// by melo_test_suite (tests/CMakeLists.txt); the application's suites build reset_engine_app.cpp instead.
#include "analysis/analysis_globals.h"
#include "audio/audio_globals.h"
#include "common/call_log.h"
#include "common/test_support.h"
#include "editing/editing_globals.h"
#include "export/reverb_settings.h"
#include "platform/platform_globals.h"
#include "rhythm/rhythm_globals.h"
#include "song/app_settings.h"
#include "song/document_record.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"
#include "worker/worker_globals.h"

namespace melo_test {

void ResetEngine() {
  FinishPostedWork();
  TestCallLogClear();
  ResetPlatformGlobals();
  ResetSongGlobals();
  ResetAnalysisGlobals();
  ResetRhythmGlobals();
  ResetAudioGlobals();
  Waveview_ResetControlHover();
  ResetEditingGlobals();
  ResetWorkerGlobals();
  TLResetReverbSettingsForTests();
  TLResetDocumentRecordForTests();
  TLResetAppSettingsForTests();
  StartEngineForTests();
}

}  // namespace melo_test
