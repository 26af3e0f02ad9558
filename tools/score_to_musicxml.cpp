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
#include "host/ui.h"
#include "platform/text.h"
#include "score/score_file.h"
#include "tool_args.h"

namespace {

void Usage(std::FILE* to) { std::fprintf(to, "usage: score_to_musicxml IN.opt OUT.xml\n"); }

}  // namespace

int main(int argc, char** argv) {
  const ToolArgs args =
      ReadToolArgs({.options = {}, .maxFiles = 2, .fileArgs = ToolFileArgs::kPlainOrLoneDash}, argc, argv);
  if (const int answered = AnswerToolArgs(args, 2, Usage); answered >= 0) return answered;
  const char* inName = args.files[0];
  const char* outName = args.files[1];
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
