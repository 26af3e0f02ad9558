#!/usr/bin/env bash
# The programs' windows on a virtual X display: gui_test.sh <bin folder> <source folder> <case>
#   main-window: melograver starts with its window, a WAV file is opened in it, the view is
#     scrolled and a screenshot is written; the screenshot must have the window's size and show
#     the wave.
#   rip: a WAV file dropped on melograver's window is queued for ripping; the worker it starts
#     shows its status window "Veyra Zuriva" while it rips, and saves the rip in the rips folder.
set -uo pipefail
bin=$1
source=$2
case=$3

home=$(mktemp -d "${TMPDIR:-/tmp}/melo-gui-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_DOCUMENTS_DIR=$home/Documents
export XDG_RUNTIME_DIR=$home/runtime NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
mkdir -m 700 "$home/runtime"
# The toolkit keeps caches for the life of the process; leaks are not this test's question.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for tool in xvfb-run xwininfo; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

case $case in
  main-window)
    cat >"$home/script" <<SCRIPT
open $source/examples/little-tune.wav
scroll page-right
scroll right
screenshot $home/main-window.png
answer No
quit
SCRIPT
    out=$(timeout 60 "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
    status=$?
    echo "$out"
    sed 's/^/stderr: /' "$home/stderr"
    [ "$status" = 0 ] || fail "status $status"
    grep -qF "little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5" <<<"$out" ||
      fail "the file was not opened"
    # The window is 800 by 478 (its content; the menu bar and scrollbars included).
    "$bin/png_check" "$home/main-window.png" 800 478 5000 || fail "the screenshot does not show the window"
    ;;
  rip)
    printf 'drop %s\nwait-rips\nquit\n' "$source/examples/little-tune.wav" >"$home/script"
    # Inside the display: the program runs the script while the windows on the display are
    # listed until the worker's window has been seen.
    cat >"$home/run" <<'RUN'
"$1/melograver" --script "$2/script" >"$2/stdout" 2>"$2/stderr" &
app=$!
while kill -0 $app 2>/dev/null; do
  if xwininfo -root -tree 2>/dev/null | grep -qF '"Veyra Zuriva"'; then
    touch "$2/seen"
    break
  fi
  sleep 0.1
done
wait $app
RUN
    timeout 240 "${display[@]}" bash "$home/run" "$bin" "$home"
    status=$?
    cat "$home/stdout"
    sed 's/^/stderr: /' "$home/stderr"
    [ "$status" = 0 ] || fail "status $status"
    [ -f "$home/seen" ] || fail "the worker's window was not seen"
    grep -qF "]: Ripping 'little-tune' - " "$home/stderr" || fail "the worker did not rip the tune"
    [ -f "$home/Documents/Melograver/Zuriva/little-tune.qtl" ] || fail "no ripped project"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
exit $failed
