// Saving, opening and taking an undo snapshot of a score of 100 pages and 20 staves (four systems
// of four bars a page, with texts, hairpins and slurs, and a page data file for every page).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../tests/common/score_fixture.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/files/score_undo.h"
#include "score/score_document.h"

namespace {

constexpr int kPages = 100;
constexpr int kStaves = 20;

std::string g_folder;
std::u16string g_scorePath;

// Returns one page for one staff: 4 systems of 4 bars, each system closed by "/" and the page by
// "//". Only page 0 carries the clef, key, time signature and title, which have to stand before
// its first bar.
std::string PageOfMusic(int page) {
  std::string words;
  for (int system = 0; system < 4; ++system) {
    for (int bar = 0; bar < 4; ++bar) {
      words += "q:16,20 e:17 e:18 slur q:19 text:dolce r:q | ";
      // Once per system, placed after the second bar's line, which makes four hairpins a page.
      if (bar == 1) words += "cresc:4,-3,40,5,2 ";
    }
    words += "/ ";
  }
  if (page == 0) words = "clef:treble key:+2 time:4/4 page:Title@900,100 " + words;
  return words + "// ";
}

void SetUpScore() {
  // The three benchmarks share one score and one file; only the first call does the work.
  if (!g_folder.empty()) return;
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/melo-bench-score-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  g_folder = made;
  // The environment is changed before the folder paths are reset and initialised, so that the
  // initialisation sees the temporary folder.
  setenv("HOME", g_folder.c_str(), 1);
  setenv("XDG_DATA_HOME", (g_folder + "/share").c_str(), 1);
  File_ResetFolderPathsForTests();
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  std::string staff;
  for (int page = 0; page < kPages; ++page) staff += PageOfMusic(page);
  score_test::ScoreFixture fixture;
  for (int s = 0; s < kStaves; ++s) fixture.Staff(u"Violin", staff);
  fixture.PageData(120).Apply();
  g_scorePath = Str_Utf8ToUtf16(g_folder + "/bench.opt");
  // Writing the file here lets BM_OpenScore run even when BM_SaveScore is filtered out.
  if (!WriteScoreFile(g_scorePath.c_str(), true, false, false)) std::abort();
}

void BM_SaveScore(benchmark::State& state) {
  SetUpScore();
  for (auto _ : state) {
    if (!WriteScoreFile(g_scorePath.c_str(), true, false, false)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveScore)->Unit(benchmark::kMillisecond);

void BM_OpenScore(benchmark::State& state) {
  SetUpScore();
  for (auto _ : state) {
    if (!ReadScoreFile(g_scorePath.c_str(), false, false)) state.SkipWithError("open failed");
  }
  // g_StaffCount is one more than the number of staves added, 21 for these 20. The check comes
  // after the loop, outside the timing.
  if (g_ScorePageCount != kPages || g_StaffCount != kStaves + 1) state.SkipWithError("wrong score");
}
BENCHMARK(BM_OpenScore)->Unit(benchmark::kMillisecond);

void BM_UndoSnapshot(benchmark::State& state) {
  SetUpScore();
  for (auto _ : state) {
    if (!SaveScoreUndoState()) state.SkipWithError("snapshot failed");
  }
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
