#!/usr/bin/env bash
# The speed of the whole road, from audio to a score, of two builds measured in one run: an older
# tree (default: the branch main) and the working tree. Each measurement is the transcription
# benchmark's speed mode (transcription_bench --speed: a stretch of each piece made by repeating
# it, max notes 12) in a child process of its own; the two builds take turns on every piece and
# section count, the build that goes first changing from round to round, so a change in the
# machine's load falls on both. Prints one markdown table: real-time factor with 1 section and
# with 8 sections, CPU seconds per second of audio, and peak memory (the largest of the rounds).
#
# Both builds use the working tree's benchmark driver (bench/transcription/*.cpp and *.h are
# copied into the older tree), which times each build's own `transcribe`, so only the engine and
# the compiler options differ.
#
# usage: bench/transcription/compare_speed.sh [--old REF] [--old-build DIR] [--new-build DIR]
#          [--plain] [--only NAMES | --all] [--seconds S] [--rounds N] [--jobs N]
#   --old: the git commit or branch of the older build (default main), exported with git archive
#   --old-build, --new-build: use these build folders (their bin/transcription_bench) as they are
#   --plain: build the working tree as the older tree is built (-O2), not the release build with
#            link-time and profile-guided optimisation (scripts/pgo_build.sh)
#   --only: the pieces, comma-separated (default "flute melody,piano two hands,melody with drums");
#           --all: every piece of the benchmark
#   --seconds: seconds of each piece (default 60); --rounds: turns of each build (default 1)
#   --jobs: compile jobs (default: the core count)
# The builds and exports are kept in ${COMPARE_WORK:-/tmp/melo-compare-speed}.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

old_ref=main
old_build=""
new_build=""
plain=0
only="flute melody,piano two hands,melody with drums"
seconds=60
rounds=1
jobs=$(nproc)
usage() {
  sed -n '/^# usage/,/^# The builds/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old_ref=$2; shift 2 ;;
    --old-build) old_build=$2; shift 2 ;;
    --new-build) new_build=$2; shift 2 ;;
    --plain) plain=1; shift ;;
    --only) only=$2; shift 2 ;;
    --all) only=""; shift ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) usage ;;
  esac
done
work=${COMPARE_WORK:-/tmp/melo-compare-speed}
mkdir -p "$work"

# The optimised build's options (scripts/test.sh), without the unit tests.
plain_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DMELO_UNIT_TESTS=OFF -DMELO_PCH=OFF)

if [ -z "$old_build" ]; then
  src="$work/old-src"
  echo "compare_speed: exporting $old_ref into $src" >&2
  rm -rf "$src"
  mkdir -p "$src"
  git archive "$old_ref" | tar -x -C "$src"
  rm -f "$src"/bench/transcription/road_child.*
  cp bench/transcription/*.cpp bench/transcription/*.h "$src/bench/transcription/"
  old_build="$work/old-build"
  cmake -S "$src" -B "$old_build" "${plain_options[@]}" >&2
  cmake --build "$old_build" -j "$jobs" --target transcription_bench transcribe >&2
fi
if [ -z "$new_build" ]; then
  if [ "$plain" = 1 ]; then
    new_build="$work/new-build"
    cmake -S "$root" -B "$new_build" "${plain_options[@]}" >&2
    cmake --build "$new_build" -j "$jobs" --target transcription_bench transcribe >&2
  else
    new_build="$work/new-release"
    bash scripts/pgo_build.sh --build "$new_build" --jobs "$jobs" >&2
  fi
fi
case "$old_build" in /*) ;; *) old_build="$root/$old_build" ;; esac
case "$new_build" in /*) ;; *) new_build="$root/$new_build" ;; esac
for b in "$old_build" "$new_build"; do
  if [ ! -x "$b/bin/transcription_bench" ]; then
    echo "compare_speed: no $b/bin/transcription_bench" >&2
    exit 1
  fi
done

pieces=()
if [ -n "$only" ]; then
  IFS=',' read -r -a pieces <<<"$only"
else
  pieces=("additive melody" "additive chords" "flute melody" "violin melody" "voice melody" "piano chords"
    "piano two hands" "melody with drums")
fi

# One measurement: prints "real-time-factor cpu-per-second peak-mb" or "failed".
measure() {
  local build=$1 piece=$2 sections=$3
  "$build/bin/transcription_bench" --speed --only "$piece" --sections "$sections" --seconds "$seconds" 2>/dev/null |
    awk -F'|' -v p="$piece" '{ gsub(/^ +| +$/, "", $2) } $2 == p && $5 !~ /failed/ { print $5, $6, $7; found = 1 }
      END { if (!found) print "failed" }'
}

results="$work/results.txt"
: >"$results"
for ((round = 0; round < rounds; ++round)); do
  for piece in "${pieces[@]}"; do
    for sections in 1 8; do
      if ((round % 2 == 0)); then order=(old new); else order=(new old); fi
      for which in "${order[@]}"; do
        if [ "$which" = old ]; then build=$old_build; else build=$new_build; fi
        echo "compare_speed: round $((round + 1)), $piece, $sections section(s), $which" >&2
        echo "$which|$piece|$sections|$(measure "$build" "$piece" "$sections")" >>"$results"
      done
    done
  done
done

# The table: per piece and section count the mean real-time factor and CPU per second of audio of
# the rounds, and the largest peak memory; then the whole set (audio over wall time).
awk -F'|' -v seconds="$seconds" '
  $4 == "failed" { failed[$1 "|" $2 "|" $3] = 1; next }
  {
    split($4, v, " ")
    key = $2 "|" $3
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    rtf[$1 "|" key] += v[1]; cpu[$1 "|" key] += v[2]; runs[$1 "|" key]++
    if (v[3] > peak[$1 "|" key]) peak[$1 "|" key] = v[3]
    wall[$1 "|" $3] += seconds / v[1]; audio[$1 "|" $3] += seconds
  }
  END {
    print "| piece | sections | old x real time | new x real time | speed-up | old CPU s per s | new CPU s per s | old peak MB | new peak MB |"
    print "|---|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= n; ++i) {
      k = order[i]; split(k, f, "|")
      o = "old|" k; w = "new|" k
      if (!runs[o] || !runs[w]) { printf "| %s | %s | failed | | | | | | |\n", f[1], f[2]; continue }
      ro = rtf[o] / runs[o]; rn = rtf[w] / runs[w]
      printf "| %s | %s | %.2f | %.2f | %.2f | %.3f | %.3f | %.0f | %.0f |\n", f[1], f[2], ro, rn, rn / ro,
        cpu[o] / runs[o], cpu[w] / runs[w], peak[o], peak[w]
    }
    for (s = 1; s <= 8; s += 7) {
      if (wall["old|" s] > 0 && wall["new|" s] > 0) {
        ro = audio["old|" s] / wall["old|" s]; rn = audio["new|" s] / wall["new|" s]
        printf "| all pieces | %d | %.2f | %.2f | %.2f | | | | |\n", s, ro, rn, rn / ro
      }
    }
  }' "$results"
echo "old: $old_build ($old_ref); new: $new_build" >&2
