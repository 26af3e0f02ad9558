#!/usr/bin/env bash
# Compiles with clang, warnings as errors, the C++ sources that differ from the main line (and the
# sources beside a changed header), so that a warning only clang reports stops the test run rather
# than the fuzz build (scripts/fuzz.sh) later. Syntax and semantic checks only: a few seconds a
# file, where building every fuzz target with clang would take most of the CI's time.
#   scripts/clang_check.sh [BASE]   BASE: the commit to compare with (default: the merge base
#                                   with origin/main, else main; none found: nothing is checked)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "clang_check.sh: clang++ is not installed; nothing is checked" >&2
  exit 0
fi
base=${1:-}
if [ -z "$base" ]; then
  base=$(git merge-base HEAD origin/main 2>/dev/null || git merge-base HEAD main 2>/dev/null || true)
fi
if [ -z "$base" ]; then
  echo "clang_check.sh: no main line to compare with; nothing is checked" >&2
  exit 0
fi

mapfile -t changed < <(git diff --name-only --diff-filter=AMR "$base" -- \
  'src/*.cpp' 'src/*.h' 'apps/*.cpp' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'tools/*.cpp' 'bench/*.cpp')
sources=()
for file in "${changed[@]}"; do
  case $file in
    *.cpp) sources+=("$file") ;;
    *.h) [ -f "${file%.h}.cpp" ] && sources+=("${file%.h}.cpp") ;;
  esac
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "clang_check.sh: no C++ source differs from $base"
  exit 0
fi

# The fuzz build's configuration (fuzz harnesses as libFuzzer programs), without precompiled
# headers: each file is checked on its own.
CC=clang CXX=clang++ cmake -S . -B build-clang-check -G Ninja -DMELO_WERROR=ON -DMELO_PCH=OFF \
  -DMELO_FUZZ=ON -DMELO_UNIT_TESTS=ON -DMELO_BENCH=ON >/dev/null
PY=python3
[ -x /usr/bin/python3 ] && PY=/usr/bin/python3
"$PY" - build-clang-check/compile_commands.json "${sources[@]}" <<'PYTHON'
import json, os, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

database = json.load(open(sys.argv[1]))
wanted = {os.path.abspath(path) for path in sys.argv[2:]}
commands = {}
for entry in database:
    # One configuration of each file is enough (flavoured files are compiled twice).
    if entry["file"] in wanted and entry["file"] not in commands:
        commands[entry["file"]] = entry

def check(entry):
    words = shlex.split(entry["command"])
    if os.path.basename(words[0]) == "ccache":
        words = words[1:]
    out, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c":
            out.append(word)
    result = subprocess.run(out + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr

failed = 0
with ThreadPoolExecutor(max_workers=int(os.environ.get("MELO_JOBS") or os.cpu_count() or 2)) as pool:
    for path, status, errors in pool.map(check, commands.values()):
        print(("ok    " if status == 0 else "FAIL  ") + os.path.relpath(path))
        if status != 0:
            failed += 1
            sys.stdout.write(errors)
missing = sorted(wanted - set(commands))
for path in missing:
    print("not built by any target: " + os.path.relpath(path))
sys.exit(1 if failed else 0)
PYTHON
