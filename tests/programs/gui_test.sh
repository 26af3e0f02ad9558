#!/usr/bin/env bash
# The main window on a virtual X display: gui_test.sh <bin folder> <source folder>
# melograver starts with its window, a WAV file is dropped on it through the drag's path, the
# view is scrolled and a screenshot is written; the screenshot must have the window's size and
# show the wave.
set -uo pipefail
bin=$1
source=$2

home=$(mktemp -d "${TMPDIR:-/tmp}/melo-gui-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_DOCUMENTS_DIR=$home/Documents
export XDG_RUNTIME_DIR=$home/runtime NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
mkdir -m 700 "$home/runtime"
# The toolkit keeps caches for the life of the process; leaks are not this test's question.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
command -v xvfb-run >/dev/null || { echo "FAILED: xvfb-run is not installed (scripts/setup.sh)"; exit 1; }

cat >"$home/script" <<SCRIPT
drop $source/examples/little-tune.wav
scroll page-right
scroll right
screenshot $home/main-window.png
quit
SCRIPT

out=$(timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$bin/melograver" --script "$home/script" \
  2>"$home/stderr")
status=$?
echo "$out"
sed 's/^/stderr: /' "$home/stderr"
failed=0
[ "$status" = 0 ] || { echo "FAILED: status $status"; failed=1; }
grep -qF "little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5" <<<"$out" ||
  { echo "FAILED: the dropped file was not opened"; failed=1; }
# The window is 800 by 478 (its content; the menu bar and scrollbars included).
"$bin/png_check" "$home/main-window.png" 800 478 5000 ||
  { echo "FAILED: the screenshot does not show the window"; failed=1; }
exit $failed
