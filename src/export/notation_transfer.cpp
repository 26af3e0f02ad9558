// Transfers to the external notation application and the small file operations beside them.
#include "export/notation_transfer.h"

#include <sstream>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"

std::vector<std::string> NotationApplicationArguments(const std::u16string& argvTemplate,
                                                      const std::string& file) {
  std::vector<std::string> arguments;
  std::istringstream words(Str_Utf16ToUtf8(argvTemplate));
  bool named = false;
  for (std::string word; words >> word;) {
    for (std::size_t at = word.find("%f"); at != std::string::npos; at = word.find("%f", at + file.size())) {
      word.replace(at, 2, file);
      named = true;
    }
    arguments.push_back(word);
  }
  if (!arguments.empty() && !named) arguments.push_back(file);
  return arguments;
}

void SendScoreToVelmorin() {
  if (g_ScorePageCount <= 0) return;
  TCHAR folder[kFolderPathUnits];
  File_SharedPath(folder, u"Transfers");
  File_CreateFolder(folder);
  // Named by the leaf of the score's path (its name when it has never been saved).
  std::u16string leaf =
      g_ScoreDocument.path[0] != 0 ? std::u16string(g_ScoreDocument.path) : std::u16string();
  if (const std::size_t slash = leaf.rfind(u'/'); slash != std::u16string::npos)
    leaf = leaf.substr(slash + 1);
  if (leaf.empty())
    leaf = std::u16string(g_ScoreDocument.name[0] != 0 ? g_ScoreDocument.name : u"Score") + u".opt";
  const std::u16string path = std::u16string(folder) + u"/" + leaf;
  File_Delete(path.c_str());
  // At the newest version the application reads (0 before Vel_Init: the document's own).
  if (!WriteScoreFile(path.c_str(), true, true, false, g_Velmorin.transferFormatVersion))
    return;  // the writer has said why

  if (!Vel_FindApplication()) {
    Msg_Report(0, "ER_vqseen");
    return;
  }
  // A running instance comes in front first; the start below hands it the file, as a desktop
  // application takes the files of a second start into its running instance.
  Vel_BringRunningApplicationForward();
  const std::vector<std::string> arguments =
      NotationApplicationArguments(Reg_GetExternalNotationApplication(), Str_Utf16ToUtf8(path));
  std::vector<std::string> started = arguments;
  started.front() = Str_Utf16ToUtf8(g_Velmorin.applicationPath);  // the program as it was found
  if (!Sys_Spawn(started)) Msg_Report(0, "ER_vqlerr");
}

void OpenFileInDefaultApp(const TCHAR* path) { Shell_Open(path); }
