// Developer tool: prints a score file (".opt", or its "Backup" form) in words.
//
//   score_dump FILE.opt
//
// The header, every staff record, the layout skeleton, the page table with each page record and
// a summary of its embedded page data, then every object of every staff stream with its offset,
// as the program holds them after reading (text coordinates doubled). The file is checked as the
// program checks it; a damaged file prints the message key and exits with 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "tool_command_line.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "score_dump",
    "FILE.opt",
    "Prints a score file (\".opt\", or its \"Backup\" form) in words.",
    {},
    "Exit status: 0, 1 when the file cannot be read or is damaged, 2 for a refused command line.\n"};

// The text must be non-null and end in a zero unit, because the string constructor reads up to
// that terminator.
std::string Narrow(const TCHAR* text) { return Str_Utf16ToUtf8(std::u16string(text)); }

// Prints one line per object that the walk hands over: its offset `at` in the stream, then its
// description. The walk and the description must get the same `version`.
void PrintStream(const StaffStream& s, int version) {
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), version, 0,
                     [&](size_t at, const uint8_t* o, int n) {
                       std::printf("    %6zu  %s\n", at, DescribeScoreObject(o, n, version).c_str());
                       return true;
                     });
}

}  // namespace

int main(int argc, char** argv) {
  host::ParsedCommandLine line = host::CommandLine_Parse(kCommandLine, argc, argv);
  RequireToolOperands(&line, 1, "one FILE.opt");
  // A result of zero or more is the exit status of a line already answered, such as a refused one.
  // A negative result lets the run go on, and only then is `operands[0]` read.
  if (const int answered = host::CommandLine_Answer(kCommandLine, line, stdout, stderr); answered >= 0)
    return answered;
  const char* name = line.operands[0].c_str();
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "score_dump: cannot open %s\n", name);
    return 1;
  }
  // The `{}` is the end-of-stream iterator, so the whole file is read; an empty file gives an
  // empty vector.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto doc = std::make_unique<ScoreDocument>();
  ParsedScoreFile parsed;
  bool backup = false;
  // The form is found by trial: first the ordinary one, then "Backup". A failed parse may leave
  // streams behind, so they are freed and the second attempt starts on a fresh document.
  if (!ParseScoreFile(bytes.data(), bytes.size(), false, false, *doc, parsed)) {
    FreeDocumentStreams(*doc);
    doc = std::make_unique<ScoreDocument>();
    // A separate result keeps `parsed.errorKey` from the first attempt, which is the key printed
    // when both fail.
    ParsedScoreFile asBackup;
    backup = ParseScoreFile(bytes.data(), bytes.size(), true, false, *doc, asBackup);
    if (!backup) {
      std::fprintf(stderr, "score_dump: cannot read %s (%s)\n", name, parsed.errorKey);
      FreeDocumentStreams(*doc);
      return 1;
    }
    parsed = std::move(asBackup);
  }
  // Objects are decoded by the document's stream version, while the heading shows the file's own
  // version.
  const int version = doc->streamVersion;
  std::printf("form %s, version %d\n", backup ? "Backup" : "Manscrpt", parsed.fileVersion);
  std::printf("page %d x %d tenths mm, staff height %d, widest staff %d, streams %d\n", doc->pageWidth,
              doc->pageHeight, doc->staffHeight, doc->widestStaff, doc->staffCount);
  for (int i = 0; i < doc->staffCount; ++i) {
    const StaffDescriptor& d = doc->descriptors[i];
    std::printf("staff %d \"%s\": %d lines%s%s%s, reserved %d %d %d, %d bytes\n", i,
                Narrow(doc->staffNames[i]).c_str(), d.lineCount, d.baseStaff ? ", base staff" : "",
                d.tabStaff ? ", TAB" : "", d.reducedSize ? ", reduced" : "", d.reservedA, d.reservedB,
                d.reservedC, doc->staves[i].length);
  }
  // The last stream slot holds the layout skeleton, printed as raw hex bytes rather than as
  // objects.
  const StaffStream& spare = doc->staves[kScoreStreamCount - 1];
  std::printf("skeleton:");
  for (int32_t k = 0; k < spare.length; ++k) std::printf(" %02x", spare.bytes[k]);
  std::printf("\npages %d\n", doc->pageCount);
  for (int p = 0; p < doc->pageCount; ++p) {
    // Pages are numbered from 1, staves and streams from 0: `p` = 0 prints as "page 1".
    std::printf("page %d: id %d, source id %d\n", p + 1, doc->pageIds[p], doc->pageSourceIds[p]);
    // The page table can be longer than the list of records; such a page shows its ids alone.
    if (static_cast<size_t>(p) >= parsed.records.size()) continue;
    const ScoreFilePageRecord& r = parsed.records[static_cast<size_t>(p)];
    auto layout = std::make_unique<PageLayout>();
    int32_t check = 0;
    // An unreadable layout is noted for its page only; the dump continues and still exits with 0.
    const bool good = ParsePageData(r.data.data(), r.data.size(), *layout, &check);
    std::printf("  data file %d, second %d, sidebar id %d, %zu bytes: ", r.dataFile, r.second, r.sidebarId,
                r.data.size());
    if (good) {
      std::printf("%d staff entries, %d items, check id %d\n", layout->staffEntryCount, layout->itemCount,
                  check);
    } else {
      std::printf("not a readable page layout\n");
    }
  }
  for (int i = 0; i < doc->staffCount; ++i) {
    std::printf("stream %d:\n", i);
    PrintStream(doc->staves[i], version);
  }
  // Each path that has parsed into a document frees its streams before dropping it.
  FreeDocumentStreams(*doc);
  return 0;
}
