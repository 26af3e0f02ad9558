// The guard's two commands (guard.h): the runs of the set that write its baseline and that are
// judged against it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "guard.h"

namespace melo_bench {

namespace {

#if defined(MELO_PERTURB)
// One run of the set with the analysis perturbed by `seed` (0: not perturbed); its figures, or an
// empty list with a message when a piece fails.
std::vector<DevPieceFigures> RunOnce(DevSetOptions options, int seed) {
  // Set in this process's own environment, from which the programs started by RunDevSet inherit
  // it. For seed 0 it is removed, so that a value left in the user's shell can't perturb the plain
  // run.
  if (seed > 0) {
    setenv("MELO_PERTURB_SEED", std::to_string(seed).c_str(), 1);
  } else {
    unsetenv("MELO_PERTURB_SEED");
  }
  std::vector<DevPieceFigures> figures;
  options.tables = false;
  // Points at a local, which is valid as RunDevSet fills it before returning; options is a copy,
  // so the caller's settings stay as they were.
  options.figures = &figures;
  const int status = RunDevSet(options);
  unsetenv("MELO_PERTURB_SEED");
  // Looked at before the status, so that a failed piece is named. One failed piece discards the
  // whole run, since a baseline needs figures for each piece from each run.
  for (const DevPieceFigures& piece : figures) {
    if (!piece.ok) {
      std::fprintf(stderr, "transcription_bench: %s failed\n", piece.name.c_str());
      return {};
    }
  }
  if (status != 0) return {};
  return figures;
}
#endif

}  // namespace

int RunGuardBaseline(DevSetOptions options, const std::filesystem::path& folder) {
#if !defined(MELO_PERTURB)
  std::fprintf(stderr,
               "transcription_bench: --guard-baseline needs the perturbation build: configure a build "
               "folder with -DMELO_PERTURB=ON and run its transcription_bench (this build's programs "
               "cannot be perturbed)\n");
  (void)options;
  (void)folder;
  return 1;
#else
  GuardBaseline baseline;
  baseline.toolOptions = options.toolOptions;
  const auto start = std::chrono::steady_clock::now();
  // Seed 0 must come first: the plain run creates the pieces to which the later seeds add their
  // figures.
  for (int seed = 0; seed <= kGuardPerturbedRuns; ++seed) {
    const std::vector<DevPieceFigures> run = RunOnce(options, seed);
    // An empty list means a failed run or a set without pieces. Stopping here leaves an existing
    // baseline file untouched, as nothing is written until all the runs are done.
    if (run.empty()) {
      std::fprintf(stderr, "transcription_bench: no baseline written\n");
      return 1;
    }
    for (size_t i = 0; i < run.size(); ++i) {
      if (seed == 0) {
        baseline.pieces.push_back({run[i].name, GuardFiguresOf(run[i]), {}});
      } else {
        // Matched by position, not by name, so this relies on RunDevSet giving the pieces in the
        // same order each time.
        baseline.pieces[i].perturbed.push_back(GuardFiguresOf(run[i]));
      }
    }
    std::fprintf(stderr, "transcription_bench: baseline run %d of %d done\n", seed + 1,
                 kGuardPerturbedRuns + 1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / kGuardBaselineFile;
  // Written beside the final file and then renamed over it, so an interrupted or failed write
  // doesn't leave a half-written baseline under the real name.
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary);
    out << GuardBaselineText(baseline);
    // Closed before the test, because buffered text may reach the disk only now and an error in
    // that shows in the stream's state after close.
    out.close();
    if (!out) {
      std::fprintf(stderr, "transcription_bench: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  std::filesystem::rename(temporary, path, ignored);
  // Holds the result of the rename, which clears it on success. An error from create_directories
  // isn't tested by itself; a folder that can't be made shows when the temporary file fails to
  // open.
  if (ignored) {
    std::fprintf(stderr, "transcription_bench: cannot write %s\n", path.c_str());
    return 1;
  }
  // What the guard will allow each piece: its spread over the perturbed runs.
  std::printf(
      "| piece | plain: onset F, on+off F, score onset F | spread over %d perturbed runs |\n|---|---|---|\n",
      kGuardPerturbedRuns);
  // The same spread JudgeGuard works out, without the plain run, but shown before
  // limits.spreadFloor is applied: a piece listed with 0.000 is still allowed 0.005 by default.
  for (const GuardBaselinePiece& piece : baseline.pieces) {
    GuardFigures low = piece.perturbed[0], high = low;
    for (const GuardFigures& f : piece.perturbed) {
      for (int m = 0; m < kGuardMeasures; ++m)
        low[m] = std::min(low[m], f[m]), high[m] = std::max(high[m], f[m]);
    }
    std::printf("| %s | %.3f, %.3f, %.3f | %.3f, %.3f, %.3f |\n", piece.name.c_str(), piece.plain[0],
                piece.plain[1], piece.plain[2], high[0] - low[0], high[1] - low[1], high[2] - low[2]);
  }
  // The time per piece covers all its runs together: 600 s for 20 pieces prints as 30 s a piece.
  std::printf("\nbaseline of %zu pieces written to %s: %d runs in %.0f s (%.0f s a piece)\n",
              baseline.pieces.size(), path.c_str(), kGuardPerturbedRuns + 1, seconds,
              seconds / static_cast<double>(baseline.pieces.size()));
  return 0;
#endif
}

int RunGuard(DevSetOptions options, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kGuardBaselineFile;
  std::ifstream in(path);
  std::stringstream text;
  if (in.is_open()) text << in.rdbuf();
  GuardBaseline baseline;
  std::string error;
  // When the file doesn't open, the parser isn't called and error stays empty, so the message
  // gives just the path; otherwise the parser's reason follows it.
  if (!in.is_open() || !ParseGuardBaseline(text.str(), &baseline, &error)) {
    std::fprintf(stderr, "transcription_bench: no guard baseline in %s%s%s\n", path.c_str(),
                 error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  // Other options could change the figures by themselves, and the verdict would then no longer be
  // about the arithmetic. The words must agree in order too.
  if (baseline.toolOptions != options.toolOptions) {
    std::fprintf(stderr,
                 "transcription_bench: the baseline's runs were given other --tool-option words than "
                 "this run\n");
    return 1;
  }
  // Restricts the run to the baseline's pieces, since JudgeGuard fails a piece it doesn't know.
  // The parser has ensured at least one name, and an empty list would mean no restriction.
  for (const GuardBaselinePiece& piece : baseline.pieces) options.names.push_back(piece.name);
  std::vector<DevPieceFigures> figures;
  options.tables = false;
  options.figures = &figures;
  // Ends without a verdict when the set itself can't be run. With status 0, a piece that failed
  // still reaches JudgeGuard with ok false and fails the guard there.
  if (RunDevSet(options) != 0) return 1;
  const GuardLimits limits;
  const GuardVerdict verdict = JudgeGuard(baseline, figures, limits);
  PrintGuardVerdict(verdict, limits);
  return verdict.pass ? 0 : 1;
}

}  // namespace melo_bench
