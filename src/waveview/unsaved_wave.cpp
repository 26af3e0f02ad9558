// The question before the song's audio is discarded.
#include "waveview/unsaved_wave.h"

#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

// The save command of the project (the waveform window's File > Save).
constexpr int kProjectSaveCommand = 25305;

// Saves the project where the user keeps it: to its own file when it has one, else through the
// save panel. True when it was saved.
bool SaveProjectForDiscard() {
  if (g_TLProjectPath[0] != 0) return TLSaveProject(g_TLProjectPath, false, false, false, -1);
  return g_Hooks.runScoreSavePanel(kProjectSaveCommand);
}

}  // namespace

bool ConfirmDiscardUnsavedWave() {
  if (g_TLInputSession.recording.load() != 0 || g_TLRecording != 0 || g_TLRecordingMidi != 0) {
    Msg_Report(0, "ER_TLcapturing");
    return false;
  }
  if (TLOpeningFile.load() != 0 || g_TLOpeningWave != 0) {
    Msg_Report(0, "ER_TLopening");
    return false;
  }
  if (g_TLProjectSaved != 0) return true;
  TCHAR title[256];
  TCHAR text[256];
  Msg_LookupKey("MGS_TLwarning", title, 256);
  Msg_LookupKey("MGS_TLunsavedwave", text, 256);
  if (!Task_IsMainTask()) return false;
  const int answer = ShowMessageBox(text, title, kMBYesNoCancel | kMBIconQuestion);
  if (answer == kIDCancel) return false;
  // A Yes whose save failed keeps the audio: going on would lose the work the user asked to keep.
  if (answer == kIDYes && !SaveProjectForDiscard()) return false;
  SetProjectModified(1, -1);
  return true;
}
