// The guard's baseline file and its judgement (guard.h).
#include "guard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace melo_bench {

namespace {

// Indexed by the same m as a GuardFigures, so the order must match the one GuardFiguresOf fills in
// and the columns of the baseline file.
constexpr const char* kMeasureNames[kGuardMeasures] = {"notes onset F", "notes on+off F", "score onset F"};
// Figures are kept to six places: a comparison at a limit is not decided by the last bit.
constexpr double kSlack = 1e-9;

// Null when no piece has the name. The pointer goes into the vector itself, so a push_back to it
// may leave it dangling.
GuardBaselinePiece* Find(std::vector<GuardBaselinePiece>& pieces, const std::string& name) {
  for (GuardBaselinePiece& piece : pieces) {
    if (piece.name == name) return &piece;
  }
  return nullptr;
}

}  // namespace

// Both sides of a comparison pass through here: the baseline when it is recorded and the new run
// when it is judged. An onset F of 0.87654321 becomes 0.876543, the same value that "%.6f" writes
// and the parser reads back.
GuardFigures GuardFiguresOf(const DevPieceFigures& piece) {
  // To the six places the baseline keeps, so that a run of the baseline's own build moves by 0.
  const auto kept = [](double f) { return std::round(f * 1e6) / 1e6; };
  return {kept(piece.onsetF), kept(piece.offsetF), kept(piece.scoreOnsetF)};
}

// The inverse of ParseGuardBaseline: fields are separated by single spaces, since the parser
// splits each line at white space.
std::string GuardBaselineText(const GuardBaseline& baseline) {
  std::string text =
      "# The transcription benchmark's guard baseline: each piece's plain run and its runs with the\n"
      "# analysis's sums perturbed (MELO_PERTURB_SEED); notes onset F, notes on+off F, score onset F.\n"
      "options";
  for (const std::string& word : baseline.toolOptions) text += " " + word;
  text += "\n";
  char line[256];
  const auto add = [&](const std::string& name, const std::string& run, const GuardFigures& f) {
    std::snprintf(line, sizeof line, "%s %s %.6f %.6f %.6f\n", name.c_str(), run.c_str(), f[0], f[1], f[2]);
    text += line;
  };
  for (const GuardBaselinePiece& piece : baseline.pieces) {
    add(piece.name, "plain", piece.plain);
    // The seed number is the index plus one, so perturbed[0] is written as "seed1". The parser
    // doesn't read the number back but keeps the order of the lines, so they must be written in
    // seed order.
    for (size_t i = 0; i < piece.perturbed.size(); ++i)
      add(piece.name, "seed" + std::to_string(i + 1), piece.perturbed[i]);
  }
  return text;
}

// Starts from an empty baseline and fills it line by line; when it returns false, *baseline still
// holds whatever was read up to then. The checks at the end give JudgeGuard what it indexes
// without testing: at least one piece, a perturbed[0], and equally many perturbed runs for each
// piece.
bool ParseGuardBaseline(const std::string& text, GuardBaseline* baseline, std::string* error) {
  *baseline = {};
  // Runs parallel to baseline->pieces. A separate flag is needed because figures of 0 are a
  // possible result and can't mark a missing plain run.
  std::vector<bool> hasPlain;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank and comment lines count too, so the number in an error message is the line's place in
    // the file.
    ++number;
    std::istringstream words(line);
    std::string name, run;
    if (!(words >> name) || name[0] == '#') continue;
    if (name == "options") {
      for (std::string word; words >> word;) baseline->toolOptions.push_back(word);
      continue;
    }
    GuardFigures f{};
    std::string rest;
    // Exactly three figures must follow the run's name: a fourth word makes the line fail just as
    // a missing one does. The rfind at position 0 tests that the run begins with "seed".
    if (!(words >> run >> f[0] >> f[1] >> f[2]) || (words >> rest) ||
        (run != "plain" && run.rfind("seed", 0) != 0)) {
      *error = "line " + std::to_string(number) + " does not read: " + line;
      return false;
    }
    GuardBaselinePiece* piece = Find(baseline->pieces, name);
    if (piece == nullptr) {
      baseline->pieces.push_back({name, {}, {}});
      hasPlain.push_back(false);
      // Taken again after the push_back, which may have moved the pieces; the subtraction from
      // data() below needs a pointer into the current storage.
      piece = &baseline->pieces.back();
    }
    if (run == "plain") {
      piece->plain = f;
      hasPlain[static_cast<size_t>(piece - baseline->pieces.data())] = true;
    } else {
      piece->perturbed.push_back(f);
    }
  }
  for (size_t i = 0; i < baseline->pieces.size(); ++i) {
    // Equal counts matter because JudgeGuard adds up the n-th perturbed run over the pieces; a
    // piece without that run would make its sum, and so its mean, too low.
    if (!hasPlain[i] || baseline->pieces[i].perturbed.size() < 2 ||
        baseline->pieces[i].perturbed.size() != baseline->pieces[0].perturbed.size()) {
      *error = baseline->pieces[i].name +
               " needs a plain run and as many perturbed runs as the others, two or more";
      return false;
    }
  }
  if (baseline->pieces.empty()) {
    *error = "no pieces";
    return false;
  }
  return true;
}

// Judges each piece against its own range while adding up the sums, then judges the means from
// those sums. Each reason to fail goes into verdict.failures, and the verdict passes exactly when
// that list stays empty.
GuardVerdict JudgeGuard(const GuardBaseline& baseline, const std::vector<DevPieceFigures>& now,
                        const GuardLimits& limits) {
  GuardVerdict verdict;
  for (const DevPieceFigures& run : now) {
    const bool known = std::any_of(baseline.pieces.begin(), baseline.pieces.end(),
                                   [&](const GuardBaselinePiece& piece) { return piece.name == run.name; });
    if (!known) verdict.failures.push_back(run.name + ": not in the baseline");
  }
  // The sums of each baseline run over the pieces compared: the plain run first, then the perturbed.
  std::vector<GuardFigures> runSums;
  for (const GuardBaselinePiece& piece : baseline.pieces) {
    GuardPieceVerdict row;
    row.name = piece.name;
    row.base = piece.plain;
    const auto run = std::find_if(now.begin(), now.end(),
                                  [&](const DevPieceFigures& figures) { return figures.name == piece.name; });
    row.ran = run != now.end();
    row.failed = row.ran && !run->ok;
    if (row.failed) verdict.failures.push_back(piece.name + ": failed to run");
    if (row.ran && !row.failed) {
      row.now = GuardFiguresOf(*run);
      ++verdict.compared;
      // Index 0 holds the plain run and i + 1 the perturbed run i. Growing keeps the sums so far
      // and adds zeros, and summing just the compared pieces lets a partial run be judged against
      // baseline means over the same pieces.
      runSums.resize(std::max(runSums.size(), piece.perturbed.size() + 1), GuardFigures{});
      for (int m = 0; m < kGuardMeasures; ++m) {
        // Two ranges are kept: low to high includes the plain run, while the perturbed pair leaves
        // it out, as the spread is measured on the perturbed runs alone.
        double low = piece.plain[m], high = low, perturbedLow = piece.perturbed[0][m],
               perturbedHigh = perturbedLow;
        for (const GuardFigures& f : piece.perturbed) {
          low = std::min(low, f[m]), high = std::max(high, f[m]);
          perturbedLow = std::min(perturbedLow, f[m]), perturbedHigh = std::max(perturbedHigh, f[m]);
        }
        // With a plain run of 0.910 and perturbed runs from 0.896 to 0.904, the movement is 0.008
        // and the range 0.896 to 0.910, so 0.888 to 0.918 passes. If all runs give 0.900, the
        // floor of 0.005 applies and 0.895 to 0.905 passes.
        const double movement = std::max(perturbedHigh - perturbedLow, limits.spreadFloor);
        row.low[m] = low - movement;
        row.high[m] = high + movement;
        // Tested on both sides: a piece that rises above its range fails as well as one that falls
        // below it.
        row.beyond[m] = row.now[m] < row.low[m] - kSlack || row.now[m] > row.high[m] + kSlack;
        if (row.beyond[m]) {
          char why[200];
          std::snprintf(why, sizeof why, "%s: %s %.3f, outside %.3f to %.3f (the plain run %.3f)",
                        piece.name.c_str(), kMeasureNames[m], row.now[m], row.low[m], row.high[m],
                        row.base[m]);
          verdict.failures.push_back(why);
        }
        verdict.nowMean[m] += row.now[m];
        runSums[0][m] += piece.plain[m];
        for (size_t i = 0; i < piece.perturbed.size(); ++i) runSums[i + 1][m] += piece.perturbed[i][m];
      }
    }
    verdict.pieces.push_back(row);
  }
  // Without this a run that matched no piece would have no failures and pass. The loop below is
  // skipped in that case, as it would divide by zero and read an empty runSums.
  if (verdict.compared == 0) verdict.failures.push_back("no piece of the baseline was run");
  for (int m = 0; m < kGuardMeasures && verdict.compared > 0; ++m) {
    verdict.baseMean[m] = runSums[0][m] / verdict.compared;
    verdict.lowestMean[m] = verdict.baseMean[m];
    // Each baseline run is averaged by itself before the lowest is taken. If the plain run's mean
    // is 0.850 and the lowest perturbed one 0.848, a new mean passes down to 0.845.
    for (const GuardFigures& sums : runSums)
      verdict.lowestMean[m] = std::min(verdict.lowestMean[m], sums[m] / verdict.compared);
    verdict.nowMean[m] /= verdict.compared;
    // One-sided, unlike the test of the pieces: a mean that rises is no failure.
    verdict.meanFell[m] = verdict.lowestMean[m] - verdict.nowMean[m] > limits.meanFall + kSlack;
    if (verdict.meanFell[m]) {
      char why[200];
      std::snprintf(why, sizeof why, "mean %s %.4f, %.4f below the lowest baseline run's (at most %.3f)",
                    kMeasureNames[m], verdict.nowMean[m], verdict.lowestMean[m] - verdict.nowMean[m],
                    limits.meanFall);
      verdict.failures.push_back(why);
    }
  }
  verdict.pass = verdict.failures.empty();
  return verdict;
}

void PrintGuardVerdict(const GuardVerdict& verdict, const GuardLimits& limits) {
  std::printf("| piece |");
  for (const char* name : kMeasureNames) std::printf(" %s: plain run, now (passes from .. to) |", name);
  std::printf(" verdict |\n|---|---|---|---|---|\n");
  for (const GuardPieceVerdict& row : verdict.pieces) {
    // Such a row has no figures, so its three measure cells stay empty to keep the columns in
    // line.
    if (!row.ran || row.failed) {
      std::printf("| %s | | | | %s |\n", row.name.c_str(), row.failed ? "failed" : "not run");
      continue;
    }
    std::printf("| %s |", row.name.c_str());
    bool beyond = false;
    for (int m = 0; m < kGuardMeasures; ++m) {
      std::printf(" %.3f, %.3f (%.3f .. %.3f)%s |", row.base[m], row.now[m], row.low[m], row.high[m],
                  row.beyond[m] ? " outside" : "");
      beyond = beyond || row.beyond[m];
    }
    std::printf(" %s |\n", beyond ? "moved" : "ok");
  }
  std::printf("| mean of %d: plain run, now (passes from) |", verdict.compared);
  for (int m = 0; m < kGuardMeasures; ++m) {
    std::printf(" %.4f, %.4f (%.4f)%s |", verdict.baseMean[m], verdict.nowMean[m],
                verdict.lowestMean[m] - limits.meanFall, verdict.meanFell[m] ? " fell" : "");
  }
  std::printf(" |\n\n%s\n", verdict.pass ? "PASS" : "FAIL");
  for (const std::string& failure : verdict.failures) std::printf("  %s\n", failure.c_str());
}

}  // namespace melo_bench
