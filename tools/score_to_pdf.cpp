// Developer tool: draws every page of a score file (".opt") into a PDF file, one page each with
// the music and text fonts embedded, through the score window's page drawing in print mode; with
// --png DIR also one PNG image per page ("page-001.png", ...).
//
//   score_to_pdf IN.opt OUT.pdf [--png DIR]
//
// A score that does not read, or a file that cannot be written, is reported and exits with 1.
#include <cstdio>
#include <string>
#include <vector>

#include "host/font_leaks.h"
#include "platform/drawing/drawing.h"
#include "render/glyph_map.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "shell/score_pages_output.h"
#include "single_file_tool.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "score_to_pdf",
    "IN.opt OUT.pdf",
    "Draws every page of a score file into a PDF file (and PNG images with --png).",
    {{"--png", "also write one PNG image per page into DIR", "DIR"}},
    "Exit status: 0 when every page was written, 1 when the score could not be read or a file not\n"
    "written, 2 for a refused command line.\n"};

}  // namespace

int main(int argc, char** argv) {
  // OUT.pdf and --png are taken off the line; the shared start-up reads IN.opt.
  std::vector<char*> args;
  std::string out, pngFolder;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      pngFolder = argv[++i];
    } else if (i == 2 && arg[0] != '-') {
      out = arg;
    } else {
      args.push_back(argv[i]);
    }
  }
  SingleFileTool tool;
  if (const int status = StartSingleFileTool(kCommandLine, "score_to_pdf", static_cast<int>(args.size()),
                                             args.data(), &tool);
      status >= 0)
    return status;
  if (out.empty()) {
    std::fprintf(stderr, "score_to_pdf: takes IN.opt and OUT.pdf\n");
    return host::kExitUsage;
  }
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "score_to_pdf: %s\n", error.c_str());
    return host::kExitFailure;
  }
  Gdi_Initialise();
  if (!ReadScoreFile(tool.path.c_str(), true, false)) {
    std::fprintf(stderr, "score_to_pdf: cannot read %s\n", tool.name.c_str());
    return host::kExitFailure;
  }
  const ScorePagesWritten written = Shell_WriteScorePages(out, pngFolder);
  if (!written.ok) {
    std::fprintf(stderr, "score_to_pdf: %s\n", written.error.c_str());
    return host::kExitFailure;
  }
  std::printf("%s: %d pages drawn\n", tool.name.c_str(), written.pages);
  return 0;
}
