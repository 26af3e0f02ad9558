// Developer tool: exports a score file (".opt") as MusicXML 2.0.
//
//   score_to_musicxml IN.opt OUT.xml
//
// Reads the score as the program reads it and writes it with the MusicXML export; a score that
// does not read or an export that fails prints the alerts shown and exits with 1.
#include "export/musicxml_export.h"
#include "host/command_line.h"
#include "score_export_tool.h"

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
  return RunScoreExportTool(kCommandLine, "IN.opt and OUT.xml", argc, argv,
                            [](const TCHAR* path) { return ExportMusicXml(path); });
}
