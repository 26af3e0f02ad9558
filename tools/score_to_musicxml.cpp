// Developer tool: exports a score file (".opt") as MusicXML 2.0.
//
//   score_to_musicxml IN.opt OUT.xml
//
// Reads the score as the program reads it and writes it with the MusicXML export; a score that
// does not read or an export that fails prints the alerts shown and exits with 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "export/musicxml_export.h"
#include "host/command_line.h"
#include "host/ui.h"
#include "platform/text.h"
#include "score/score_file.h"
#include "tool_command_line.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "score_to_musicxml",
    "IN.opt OUT.xml",
    "Exports a score file (\".opt\") as MusicXML 2.0.",
    {},
    "Exit status: 0 when the file was written, 1 when the score could not be read or the file not\n"
    "written, 2 for a refused command line.\n"};

}  // namespace

int main(int argc, char** argv) {
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  RequireToolOperands(&parsed, 2, "IN.opt and OUT.xml");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  const char* inName = parsed.operands[0].c_str();
  const char* outName = parsed.operands[1].c_str();
  host::ui::Headless_EchoAlerts(stderr);
  // The engine's paths are absolute; a command line's need not be.
  std::error_code ignored;
  const std::u16string in = Str_Utf8ToUtf16(std::filesystem::absolute(inName, ignored).string());
  const std::u16string out = Str_Utf8ToUtf16(std::filesystem::absolute(outName, ignored).string());
  if (!ReadScoreFile(in.c_str(), true, false)) {
    std::fprintf(stderr, "score_to_musicxml: cannot read %s\n", inName);
    return 1;
  }
  if (!ExportMusicXml(out.c_str())) {
    std::fprintf(stderr, "score_to_musicxml: cannot write %s\n", outName);
    return 1;
  }
  return 0;
}
