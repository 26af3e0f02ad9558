// The score walkers over a large score: 64 staves of 200 pages (four systems of four 4/4 bars a
// page, with two voices, a triplet, rests and beamed eighths in every system). Building the bar
// index, walking every staff for its events, and walking every staff with every look-ahead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/run_folder_home.h"
#include "common/score_fixture.h"
#include "platform/files/folders.h"
#include "score/score_document.h"
#include "score/walk/bar_index.h"
#include "score/walk/score_walker.h"
#include "score/walk/staff_events.h"

namespace {

constexpr int kStaves = 64;
constexpr int kPages = 200;

std::string StaffObjects() {
  const std::string beamed =
      "raw:0c,10,00,00,c0,10 raw:0c,10,00,00,40,12 raw:0c,10,00,00,40,14 raw:0c,10,00,00,40,12";
  // In the first bar, two quarters and a half fill the 4/4 bar in the main voice, while the notes
  // marked v1, two eighths and a quarter, cover half of it.
  const std::string system =
      "q:16 q:18,22 e:16:v1& e:17:v1 q:20:v1 h:16 | raw:06,20,00,03,0f e:16 e:17 e:18 r:q h:14 | " + beamed +
      " h:12 | w:16 | / ";
  std::string objects = "clef:treble key:+2 time:4/4 ";
  for (int page = 0; page < kPages; ++page) {
    for (int s = 0; s < 4; ++s) objects += system;
    objects += "// ";
  }
  return objects;
}

// Has no data of its own: the constructor puts the score into the shared score state, where the
// index and the walkers find it. The object exists so that this happens once.
class WalkScore {
 public:
  WalkScore() {
    const std::string folder = melo_test::UseRunFolderAsHome("melo-bench-walk");
    score_test::ScoreFixture fixture;
    const std::string objects = StaffObjects();
    for (int s = 0; s < kStaves; ++s) fixture.Staff(u"Violin", objects);
    fixture.Apply();
  }
};

// The benchmarks call this only for its effect and ignore the result. The first call builds the
// score, before any timed loop.
const WalkScore& Score() {
  static WalkScore score;
  return score;
}

// Asks the reader for details and does nothing at system ends and page starts, so the time
// measured is that of the walk itself.
class DetailWalker : public CGPReader {
 public:
  bool WantsDetails() const override { return true; }
  void OnSystemEnd() override {}
  void OnPageStart() override {}
};

void BM_BuildBarIndex(benchmark::State& state) {
  Score();
  for (auto _ : state) {
    // A new index each time, so no iteration can reuse bars found by an earlier one.
    CBarIndex index;
    index.Build();
    benchmark::DoNotOptimize(index.TotalBars());
  }
}
BENCHMARK(BM_BuildBarIndex)->Unit(benchmark::kMillisecond);

void BM_WalkEveryStaff(benchmark::State& state) {
  Score();
  CBarIndex index;
  // Both walking benchmarks build the index once, untimed, and every walker then reads from it.
  index.Build();
  for (auto _ : state) {
    size_t events = 0;
    // Staves are numbered from 1, so the last one is kStaves itself.
    for (int staff = 1; staff <= kStaves; ++staff) {
      CGPReaderEventList walker;
      walker.Run(index, staff);
      events += walker.Events().size();
    }
    // Handing over the total keeps the compiler from dropping the walks as unused work.
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_WalkEveryStaff)->Unit(benchmark::kMillisecond);

void BM_WalkEveryStaffWithDetails(benchmark::State& state) {
  Score();
  CBarIndex index;
  index.Build();
  for (auto _ : state) {
    for (int staff = 1; staff <= kStaves; ++staff) {
      DetailWalker walker;
      // The walker has to be placed at a staff before ReadItems goes through its items. It is made
      // anew for each staff, so no position carries over.
      walker.StartAtStaff(index, staff);
      walker.ReadItems();
      // Only the bar number of the beat where the walk ended is used, which is enough to keep its
      // result alive.
      benchmark::DoNotOptimize(walker.Beat().barNumber);
    }
  }
}
BENCHMARK(BM_WalkEveryStaffWithDetails)->Unit(benchmark::kMillisecond);

}  // namespace
