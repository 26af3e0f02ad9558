// The log of calls into stand-ins (see the header).
#include "platform/stand_in_log.h"

#include <mutex>

#include "audio/audio_stand_ins.h"
#include "dialogs/dialogs_stand_ins.h"
#include "editing/editing_stand_ins.h"
#include "shell/shell_stand_ins.h"
#include "song/song_stand_ins.h"
#include "waveview/waveview_stand_ins.h"

namespace {
std::mutex g_logMutex;
std::vector<std::string> g_log;
}  // namespace

void TLStandInLogCall(const char* name) {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.emplace_back(name);
}

std::vector<std::string> TLStandInLogCopy() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  return g_log;
}

void TLStandInLogClear() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.clear();
}

void TLResetStandInsForTests() {
  TLResetEditingStandInsForTests();
  TLResetWaveviewStandInsForTests();
  TLResetShellStandInsForTests();
  TLResetAudioStandInsForTests();
  TLResetSongStandInsForTests();
  TLResetDialogsStandInsForTests();
  TLStandInLogClear();
}
