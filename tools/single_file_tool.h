// The opening steps of a developer tool that reads one FILE: the command line is answered (help,
// version, a refused line), a scratch home is made and the program's folders are laid out in it,
// message boxes are echoed to standard error, and a FILE that cannot be opened is reported.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "audio/audio_reports.h"
#include "host/command_line.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "scratch_folders.h"
#include "tool_command_line.h"

struct SingleFileTool {
  std::unique_ptr<ScratchFolders> scratch;  // lives as long as the tool runs
  std::string name;                         // the FILE as given
  std::u16string path;                      // its absolute path
};

// -1 when the tool goes on with `tool` filled; otherwise the exit status to return at once.
inline int StartSingleFileTool(const host::CommandLineSpec& spec, const char* toolName, int argc, char** argv,
                               SingleFileTool* tool) {
  Task_RecordMainTask();  // message boxes show on the main task only
  host::ParsedCommandLine parsed = host::CommandLine_Parse(spec, argc, argv);
  RequireToolOperands(&parsed, 1, "one FILE");
  if (const int answered = host::CommandLine_Answer(spec, parsed, stdout, stderr); answered >= 0)
    return answered;
  tool->name = parsed.operands[0];
  tool->scratch = std::make_unique<ScratchFolders>(toolName);
  if (!tool->scratch->Made()) {
    std::fprintf(stderr, "%s: cannot make a temporary folder\n", toolName);
    return host::kExitFailure;
  }
  host::ui::Headless_EchoAlerts(stderr);
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  std::error_code ignored;
  tool->path = Str_Utf8ToUtf16(std::filesystem::absolute(tool->name, ignored).string());
  if (TLReportIfUnopenable(tool->path.c_str())) return host::kExitFailure;
  return -1;
}
