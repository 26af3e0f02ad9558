// MusicXML and NIFF export of a large score: 64 staves of 200 pages (four systems of four 4/4 bars
// a page, with two voices, a triplet, rests, beamed eighths, a slur, a lyric and a staff text in
// every system), written to a file in the run folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/run_folder_home.h"
#include "common/score_fixture.h"
#include "export/musicxml_export.h"
#include "export/niff_export.h"
#include "platform/files/folders.h"
#include "score/score_globals.h"

namespace {

constexpr int kStaves = 64;
constexpr int kPages = 200;

// Every staff gets this same string. A system holds four bars and ends with "/", and a page ends
// with "//", so a staff comes to 200 x 4 x 4 = 3,200 bars, and 64 staves to 204,800.
std::string StaffObjects() {
  const std::string beamed =
      "raw:0c,10,00,00,c0,10 raw:0c,10,00,00,40,12 raw:0c,10,00,00,40,14 raw:0c,10,00,00,40,12";
  const std::string system =
      "slur q:16 lyric:la- q:18,22 lyric:la e:16:v1& e:17:v1 q:20:v1 h:16 text:dolce | "
      "raw:06,20,00,03,0f e:16 e:17 e:18 r:q h:14 | " +
      beamed + " h:12 | w:16 | / ";
  std::string objects = "clef:treble key:+2 time:4/4 ";
  for (int page = 0; page < kPages; ++page) {
    for (int s = 0; s < 4; ++s) objects += system;
    objects += "// ";
  }
  return objects;
}

class ExportScore {
 public:
  ExportScore() {
    folder_ = melo_test::UseRunFolderAsHome("melo-bench-musicxml");
    score_test::ScoreFixture fixture;
    const std::string objects = StaffObjects();
    for (int s = 0; s < kStaves; ++s) fixture.Staff(s % 2 == 0 ? u"Violin" : u"Cello", objects);
    fixture.Apply();
  }
  // Each byte of the path becomes one UTF-16 unit, which is a right conversion only while the run
  // folder's path is plain ASCII. The benchmarks narrow it back the same way for the file system
  // call.
  std::u16string Target(const char* name) const {
    const std::string path = folder_ + "/" + name;
    return std::u16string(path.begin(), path.end());
  }

 private:
  std::string folder_;
};

// The score is built on the first call and kept until the program ends. Both benchmarks call this
// before their timed loop, so neither measures the building, and whichever runs first pays for it.
ExportScore& LargeScore() {
  static ExportScore score;
  return score;
}

void BM_ExportMusicXml(benchmark::State& state) {
  const std::u16string target = LargeScore().Target("large.xml");
  for (auto _ : state) {
    if (!ExportMusicXml(target.c_str())) state.SkipWithError("the export failed");
  }
  const std::string path(target.begin(), target.end());
  // The size is read after the loop, outside the timing. MB here means 1,000,000 bytes.
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
// The count is fixed at one export per run, instead of letting the library repeat it until the
// timing settles.
BENCHMARK(BM_ExportMusicXml)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportNiff(benchmark::State& state) {
  const std::u16string target = LargeScore().Target("large.nif");
  for (auto _ : state) {
    if (!ExportNiff(g_ScoreDocument, target.c_str())) state.SkipWithError("the export failed");
  }
  const std::string path(target.begin(), target.end());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_ExportNiff)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
