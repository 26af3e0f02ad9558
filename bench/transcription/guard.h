// The benchmark's guard: whether a change to the analysis's arithmetic (a speed change, equally
// good) leaves the transcriptions as good as before, judged against the chance movement of each
// piece. The notes found depend chaotically on the last bits of the analysis's sums, so a piece
// moves by chance; its chance movement is measured by five runs of the baseline build whose sums
// are perturbed by a relative 1e-6 (a build with MELO_PERTURB=ON, seeds 1 to 5).
//
// A piece's chance movement is the spread of its perturbed runs (max - min), or limits.spreadFloor
// when that is larger (five runs that agree exactly do not fail a piece on one note); the chance
// range of its figures is what its plain and perturbed runs gave. A change passes when (a) none of
// the three means (notes onset F, notes onset and offset F, score onset F) falls by more than
// limits.meanFall below the lowest mean of the baseline's runs, and (b) no piece moves, in any of
// the three, further than its chance movement beyond its chance range. Both are measured from the
// range, not from the plain run alone: the plain run is one draw of the chance as much as a
// perturbed one is, and an equally good arithmetic lands anywhere in the range. A piece that fails
// to run fails the guard.
//
// The baseline is a small text file in its folder (kGuardBaselineFile), a line per piece and run:
//   options [WORD...]                  the words every run of audio_to_score was given
//   PIECE plain ONSET ONOFF SCORE      the plain run
//   PIECE seedN ONSET ONOFF SCORE      the run perturbed with seed N
// with '#' starting a comment line. The reading, writing and judging here are pure functions; the
// runs are in guard_run.cpp.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "devset_run.h"

namespace melo_bench {

inline constexpr int kGuardMeasures = 3;
using GuardFigures = std::array<double, kGuardMeasures>;  // notes onset F, on+off F, score onset F

inline constexpr const char* kGuardBaselineFile = "guard_baseline.txt";
inline constexpr int kGuardPerturbedRuns = 5;

GuardFigures GuardFiguresOf(const DevPieceFigures& piece);

struct GuardBaselinePiece {
  std::string name;
  GuardFigures plain{};
  std::vector<GuardFigures> perturbed;  // in the order of their seeds
};

struct GuardBaseline {
  std::vector<std::string> toolOptions;
  std::vector<GuardBaselinePiece> pieces;
};

std::string GuardBaselineText(const GuardBaseline& baseline);
// False with *error set when a line does not read or a piece lacks its plain run or has fewer than
// two perturbed runs.
bool ParseGuardBaseline(const std::string& text, GuardBaseline* baseline, std::string* error);

struct GuardLimits {
  double meanFall = 0.003;
  double spreadFloor = 0.005;
};

struct GuardPieceVerdict {
  std::string name;
  bool ran = false;     // the run took it (not left out by the run's selection)
  bool failed = false;  // it took it but the piece did not go through the road
  GuardFigures base{};  // the plain run
  GuardFigures now{};
  GuardFigures low{}, high{};  // what passes: the chance range widened by the chance movement
  std::array<bool, kGuardMeasures> beyond{};
};

struct GuardVerdict {
  bool pass = false;
  int compared = 0;           // pieces in both the baseline and the run, measured
  GuardFigures baseMean{};    // the plain run's
  GuardFigures lowestMean{};  // the lowest of the baseline runs'
  GuardFigures nowMean{};
  std::array<bool, kGuardMeasures> meanFell{};
  std::vector<GuardPieceVerdict> pieces;  // the baseline's, in its order
  std::vector<std::string> failures;      // why it fails, a line each
};

// The run's pieces (`now`) against the baseline. A piece of the run missing from the baseline
// fails; a baseline piece the run left out is only listed.
GuardVerdict JudgeGuard(const GuardBaseline& baseline, const std::vector<DevPieceFigures>& now,
                        const GuardLimits& limits);
void PrintGuardVerdict(const GuardVerdict& verdict, const GuardLimits& limits);

// The two commands (guard_run.cpp): each runs the set as options say (RunDevSet) and returns the
// program's exit status. The baseline: a plain run and kGuardPerturbedRuns perturbed ones, written
// into folder; refused (status 1) when the programs beside the benchmark cannot be perturbed. The
// guard: one run of the baseline's pieces, as the environment leaves the programs; 0 PASS, 1 FAIL or
// no baseline.
int RunGuardBaseline(DevSetOptions options, const std::filesystem::path& folder);
int RunGuard(DevSetOptions options, const std::filesystem::path& folder);

}  // namespace melo_bench
