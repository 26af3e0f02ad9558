#!/usr/bin/env bash
# The release build of the shipped programs with link-time and profile-guided optimisation (GCC):
#   1. configures the "release" preset (CMakePresets.json: -O2, link-time optimisation, no unit
#      tests) with MELO_PGO=generate and builds instrumented melograver, transcription_bench and
#      the transcribe and audio_to_score programs it runs;
#   2. trains them: the benchmark pieces through the whole road (transcription_bench --speed,
#      a short stretch of each piece with 8 sections) and the bundled example through melograver;
#   3. configures again with MELO_PGO=use and builds melograver, veyra-zuriva and
#      transcription_bench from the profiles, then checks the bundled tune's four notes.
# The test builds (scripts/test.sh, .ci/run) use none of this.
#
# usage: scripts/pgo_build.sh [--build DIR] [--jobs N] [--train-seconds S] [--train-only NAMES]
#                             [-- EXTRA CMAKE ARGUMENTS]
#   --build: the build folder (default build-release); the profiles go to DIR/pgo-profile
#   --jobs: compile jobs, and link-time optimisation jobs per link (default: the core count)
#   --train-seconds: seconds of each piece in the training (default 20)
#   --train-only: train on the pieces whose names hold one of NAMES (comma-separated)
# The programs are in DIR/bin; the progress and the training's table go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
jobs=$(nproc)
seconds=20
only=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --train-seconds) seconds=$2; shift 2 ;;
    --train-only) only=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: scripts/pgo_build.sh [--build DIR] [--jobs N] [--train-seconds S] [--train-only NAMES] [-- CMAKE ARGS]" >&2
       exit 2 ;;
  esac
done
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
profiles="$build/pgo-profile"

# The instrumented build links without link-time optimisation (quicker; the counters are placed
# before it would run).
configure() {
  cmake --preset release -B "$build" -DMELO_PGO="$1" -DMELO_LTO="$2" -DMELO_PGO_DIR="$profiles" \
    -DMELO_LTO_JOBS="$jobs" ${extra[@]+"${extra[@]}"}
}

echo "pgo_build: instrumented build in $build" >&2
configure generate OFF
cmake --build "$build" -j "$jobs" --target melograver transcription_bench transcribe audio_to_score

echo "pgo_build: training" >&2
rm -rf "$profiles"
train_args=(--speed --sections 8 --seconds "$seconds")
if [ -n "$only" ]; then train_args+=(--only "$only"); fi
"$build/bin/transcription_bench" "${train_args[@]}" >&2
"$build/bin/melograver" --headless examples/little-tune.wav examples/little-score.opt examples/preview-song.qtl \
  >/dev/null
if [ -z "$(find "$profiles" -name '*.gcda' -print -quit 2>/dev/null)" ]; then
  echo "pgo_build: the training wrote no profiles into $profiles" >&2
  exit 1
fi

echo "pgo_build: optimised build from the profiles" >&2
configure use ON
cmake --build "$build" -j "$jobs" --target melograver veyra-zuriva transcription_bench transcribe audio_to_score

line=$("$build/bin/melograver" --headless examples/little-tune.wav | head -1)
echo "$line" >&2
case "$line" in
  *"4 notes: C4 E4 G4 C5"*) ;;
  *) echo "pgo_build: the bundled tune did not give its four notes" >&2; exit 1 ;;
esac
echo "pgo_build: the programs are in $build/bin" >&2
