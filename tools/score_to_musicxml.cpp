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

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: score_to_musicxml IN.opt OUT.xml\n");
    return 2;
  }
  host::ui::Headless_EchoAlerts(stderr);
  // The engine's paths are absolute; a command line's need not be.
  std::error_code ignored;
  const std::u16string in = Str_Utf8ToUtf16(std::filesystem::absolute(argv[1], ignored).string());
  const std::u16string out = Str_Utf8ToUtf16(std::filesystem::absolute(argv[2], ignored).string());
  if (!ReadScoreFile(in.c_str(), true, false)) {
    std::fprintf(stderr, "score_to_musicxml: cannot read %s\n", argv[1]);
    return 1;
  }
  if (!ExportMusicXml(out.c_str())) {
    std::fprintf(stderr, "score_to_musicxml: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
