// The body of a developer tool that reads a score file (".opt") and exports it: the IN and OUT
// operands (made absolute, as the engine's paths are), the alerts shown echoed to standard error,
// and exit status 1 with a line saying which step failed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/command_line.h"
#include "host/ui.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "tool_command_line.h"

// `exportTo` writes the score read to its path; true when it did.
inline int RunScoreExportTool(const host::CommandLineSpec& spec, const char* operands, int argc, char** argv,
                              bool (*exportTo)(const TCHAR* path)) {
  host::ParsedCommandLine parsed = host::CommandLine_Parse(spec, argc, argv);
  RequireToolOperands(&parsed, 2, operands);
  if (const int answered = host::CommandLine_Answer(spec, parsed, stdout, stderr); answered >= 0)
    return answered;
  const char* tool = spec.program.c_str();
  const char* inName = parsed.operands[0].c_str();
  const char* outName = parsed.operands[1].c_str();
  host::ui::Headless_EchoAlerts(stderr);
  std::error_code ignored;
  const std::u16string in = Str_Utf8ToUtf16(std::filesystem::absolute(inName, ignored).string());
  const std::u16string out = Str_Utf8ToUtf16(std::filesystem::absolute(outName, ignored).string());
  if (!ReadScoreFile(in.c_str(), true, false)) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, inName);
    return 1;
  }
  if (!exportTo(out.c_str())) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, outName);
    return 1;
  }
  return 0;
}
