// Developer tool: exports a score file (".opt") as a Standard MIDI File, performed as the save
// panel's MIDI file type performs it (repeats unfolded, dynamics and articulations applied).
//
//   score_to_midi IN.opt OUT.mid
//
// The settings are the defaults (the tool runs in a scratch home). A score that does not read or
// an export that fails prints the alerts shown and exits with 1.
#include <cstdio>
#include <string>
#include <vector>

#include "export/score_midi_export.h"
#include "score/files/score_file.h"
#include "single_file_tool.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "score_to_midi",
    "IN.opt OUT.mid",
    "Writes a score file as a Standard MIDI File (format 1, 256 ticks per quarter note).",
    {},
    "Exit status: 0 when the file was written, 1 when the score could not be read or the file not\n"
    "written, 2 for a refused command line.\n"};

}  // namespace

int main(int argc, char** argv) {
  // OUT.mid is taken off the line; the shared start-up reads IN.opt.
  std::vector<char*> args(argv, argv + argc);
  std::string out;
  if (argc == 3 && argv[2][0] != '-') {
    out = argv[2];
    args.pop_back();
  }
  SingleFileTool tool;
  if (const int status = StartSingleFileTool(kCommandLine, "score_to_midi", static_cast<int>(args.size()),
                                             args.data(), &tool);
      status >= 0)
    return status;
  if (out.empty()) {
    std::fprintf(stderr, "score_to_midi: takes IN.opt and OUT.mid\n");
    return host::kExitUsage;
  }
  if (!ReadScoreFile(tool.path.c_str(), true, false)) {
    std::fprintf(stderr, "score_to_midi: cannot read %s\n", tool.name.c_str());
    return host::kExitFailure;
  }
  std::error_code ignored;
  const std::u16string outPath = Str_Utf8ToUtf16(std::filesystem::absolute(out, ignored).string());
  if (!ExportScoreMidi(outPath.c_str())) {
    std::fprintf(stderr, "score_to_midi: cannot write %s\n", out.c_str());
    return host::kExitFailure;
  }
  return 0;
}
