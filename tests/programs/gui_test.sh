#!/usr/bin/env bash
# The programs' windows on a virtual X display: gui_test.sh <bin folder> <source folder> <case>
#   main-window: melograver starts with its window, a WAV file is opened in it, the view is
#     scrolled and a screenshot is written; the screenshot must have the window's size and show
#     the wave; the waveform window is laid out beside the sidebar with its three scrollers and
#     the main and waveform toolbars.
#   score-window: a score file opened shows the score window in the same place with its two
#     scrollers and its toolbar, the waveform window hidden.
#   menus: the menus driven through the toolkit: a Window menu item chosen, a click and a context
#     menu in the waveform window, full screen and Ctrl+Q (Quit) as key presses.
#   waveview: the bundled tune and a FluidSynth render of a two-hand piano piece opened in turn;
#     the performance view and the score preview painted by the engine, zoomed to 200 %; `dump
#     waveview` lists the notes in view; screenshots of both (OUT_DIR, when given as a fourth
#     argument, keeps them).
#   waveview-window: a FluidSynth render of a two-hand piano piece in the waveform window: the
#     performance view on the frequency scale and on the staff, a zoom with Ctrl and the wheel,
#     a page scroll bringing later notes into view, and play and stop clicked on the performance
#     pane's strip; `dump waveview` after each step checks the time span, zoom, scale, pitches in
#     view and the strip's play image; screenshots of the frequency and staff views and of the
#     score preview while playing (OUT_DIR keeps them).
#   waveview-edits: the bundled tune edited by hand in the waveform window: a note clicked (the
#     status line names it), dragged up a semitone, its end dragged, two notes taken in a rubber
#     band and deleted, then two undos; `dump waveview` after each step checks the notes;
#     screenshots before and after (OUT_DIR keeps them); then the note dragged by a real pointer
#     (xdotool) a semitone up and later, and Ctrl+Z pressed, with a screenshot after the drag.
#   waveview-band: a rubber band dragged by a real pointer (xdotool) over the bundled tune selects
#     the notes inside it and no other; held below the performance pane, the frequency axis scrolls
#     with the pointer and the band grows; `dump waveview` at each step; screenshots during the
#     drag (the band drawn) and after (OUT_DIR keeps them).
#   waveview-track-drag: the bundled three-track project in the waveform window, its first track's
#     row dragged by a real pointer (xdotool) in the score preview's track-selector column past the
#     pane's bottom (the preview scrolls) and dropped after the last row, then dragged back above
#     the pane's top to the first place; `dump main` after each drop lists the tracks in their
#     new order, and a screenshot after the first drop (OUT_DIR keeps it).
#   sidebar: two files dropped are listed in the sidebar as ripping, then as ripped; a second run
#     opens the tone's row under the pointer (a screenshot of the sidebar, kept in OUT_DIR) and its
#     project button opens the project; a real click (xdotool) on the row's delete area asks
#     whether to remove it: Escape keeps the row and the project, Return removes the row and
#     closes the project.
#   sidebar-scrollers: four tones ripped, then the sidebar worked by a real pointer (xdotool): the
#     divider dragged down leaves the lower list 60 pixels high, shorter than its rows; a click with
#     Shift in its scroller's slot pages it down by the view's height less 25, a click at the slot's end
#     brings the knob there, the knob dragged to the top scrolls back; `dump sidebar` after each
#     step shows the list's offset and its scroller's knob. The sidebar's edge dragged 100 pixels
#     right widens it (`dump main`). A screenshot of the sidebar paged down (OUT_DIR keeps it).
#   score-view: the bundled score in the score window at 100 %, scrolled a window height down and
#     back, zoomed to 200 % and out again; `dump score` shows the page and the zoom at each step;
#     screenshots of the score window at 100 % and 200 % (OUT_DIR keeps them).
#   created-score: the bundled tune opened and its score made by the File menu's Create Score:
#     the score window shows the new score in place of the tracks (a screenshot; OUT_DIR keeps it);
#     the Window menu switches to the tracks and back to the score.
#   dialogs: the about box and the rip options dialog opened, answered through their widgets and
#     pictured; the rip options reach the job of the file dropped next.
#   recording-dialogs: the new-recording dialog, the preferences window and the instrument chooser
#     opened from their menu items, answered by the script in the real widgets and pictured
#     (OUT_DIR, when given as a fourth argument, keeps the pictures).
#   score-dialogs: the score's sheets (reverb, tuplet, bar rest, key and time signature, clef,
#     symbol, transpose, find and replace, instrument set-up) opened from their menu items on the bundled score, and
#     the tracks' sheets (time signature, key signature, transpose, add bars) on the bundled tune,
#     each answered through its widgets and pictured (OUT_DIR keeps the pictures); the tune's
#     tracks take the metre and the transposition.
#   keypad: the score made from the bundled tune (four quarters C4 E4 G4 C5) with the keypad
#     palette beside it: a click on the first notehead lights the crotchet; the quaver clicked on
#     the palette makes it an eighth, lit in its place, and the exported MusicXML starts with an
#     eighth C; the layout toggle switches to the numeric keypad's pages, where the keypad's keys
#     press the cells in their place (the computer's keypad / the staccato and its 8 the sharp,
#     which the exported note then has); View > Keypad hides the palette and shows it again; screenshots of the score
#     window with the crotchet lit and of both layouts (OUT_DIR keeps them).
#   score-pointer: the score made from the bundled tune (C4 E4 G4 C5) edited by hand: its first
#     notehead clicked, dragged up a third, a crescendo created on it and its end dragged longer;
#     performance mode entered, paged and left by a click, entered again and left by Escape; `dump score` after each step, and the
#     exported MusicXML holds E4 E4 G4 C5 and the longer crescendo; screenshots of the edited
#     score and of performance mode (OUT_DIR keeps them).
#   terminate: SIGTERM (the desktop's log-out) ends a windowed run as Quit does when nothing is
#     unsaved, so the next start asks nothing; a score named by a relative path opens.
#   unanswered: a scripted run with windows whose quit question has no answer line ends at once
#     with status 1 instead of waiting on a modal box; so does one whose about box has no dialog
#     line.
#   hand-score: the score made from the bundled tune worked by a real pointer and keyboard (X
#     input sent by xdotool while the script waits): the first notehead clicked (the Edit menu's
#     items enabled), Up and Ctrl+Z, the head dragged up a third and Ctrl+Z, a right-click opening
#     the context menu and Escape closing it, the keypad palette closed by its close box;
#     screenshots after the click and the drag (OUT_DIR keeps them).
#   hand-example: the bundled score opens laid out and editable, and a real click on a notehead
#     selects its note.
#   hand-stepper: the bar rest sheet's stepper clicked twice by a real pointer on a caret note of
#     the bundled score: the number follows, and OK makes a bar rest of the stepped count.
#   hand-placed-text: an expression placed on a caret note of the bundled score goes in through
#     its text sheet: the sheet closed by its close box places nothing; OK by Return places it.
#   hand-dialogs: the preferences window opened by Ctrl+, and closed by Escape, its Close button
#     and its close box; the about box and the new-recording dialog closed by Escape and the close
#     box.
#   rip: a WAV file dropped on melograver's window is queued for ripping; the worker it starts
#     shows its status window "Veyra Zuriva" while it rips, and saves the rip in the rips folder.
set -uo pipefail
bin=$1
source=$2
case=$3

home=$(mktemp -d "${TMPDIR:-/tmp}/melo-gui-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_DOCUMENTS_DIR=$home/Documents
# The first start's warning about a machine of fewer than 4 cores (the processors this run may use)
# is taken as shown, so that what the cases compare does not depend on the machine.
mkdir -p "$XDG_CONFIG_HOME/melograver"
printf '[Preferences]\nShow TLLowCoresWarning dialog.=False\n' >"$XDG_CONFIG_HOME/melograver/preferences.conf"
export XDG_RUNTIME_DIR=$home/runtime NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
mkdir -m 700 "$home/runtime"
# The toolkit keeps caches for the life of the process; leaks are not this test's question.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for tool in xvfb-run xwininfo xdotool; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Runs melograver on $home/script within the seconds given: its output in $out (shown without
# the menu lines) and its standard error shown; a status other than 0 fails.
run_script() {
  out=$(timeout "$1" "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
  local status=$?
  grep -v '^menu ' <<<"$out"
  sed 's/^/stderr: /' "$home/stderr"
  [ "$status" = 0 ] || fail "status $status"
}

# Runs melograver on $home/script inside the display while a hand works its windows with real X
# input (xdotool): $home/hand, a bash script run there beside the program with the helpers below,
# waits for each `wait-file` of the script, acts, and creates the file to let the script go on.
# The program's output in $out (shown without the menu lines), the hand's in $home/hand.log.
run_with_hand() {
  cat >"$home/inner" <<'INNER'
home=$1
bin=$2
"$bin/melograver" --script "$home/script" >"$home/stdout" 2>"$home/stderr" &
app=$!
# Waits (at most 60 s) until the script waits for the step's file; false when the program ended.
await() {
  local i
  for i in $(seq 1200); do
    grep -qxF "waiting: $home/$1" "$home/stdout" && return 0
    kill -0 $app 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
# The step is done: its events reach the program before the script goes on.
step_done() {
  sleep 0.3
  touch "$home/$1"
}
# The visible window of the program whose name matches, waited for (at most 10 s).
window_named() {
  local i id
  for i in $(seq 200); do
    id=$(xdotool search --all --onlyvisible --pid $app --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
# Waits (at most 10 s) until the window (its id) is no longer shown; the next dialog of the
# script may show another of the same name at once.
gone() {
  local i
  for i in $(seq 200); do
    xdotool search --onlyvisible --pid $app 2>/dev/null | grep -qxF "$1" || return 0
    sleep 0.05
  done
  return 1
}
# The window named, shown and given the keyboard's focus as a desktop gives a new window.
focused() {
  local id
  id=$(window_named "$1") || return 1
  xdotool windowfocus "$id"
  sleep 0.2
  echo "$id"
}
# The number of windows on the screen (pop-up menus too).
windows_shown() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done | wc -l
}
# The screen position of the main window's content (the engine's window), the largest of the
# program's windows: its left and top.
content_origin() {
  local id best=0 size=0 height
  for id in $(xdotool search --onlyvisible --pid $app 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ $((WIDTH * HEIGHT)) -gt "$size" ] && { size=$((WIDTH * HEIGHT)); best=$id; }
  done
  [ "$best" != 0 ] || return 1
  xdotool windowfocus "$best"  # the keyboard's focus, as a first click gives it under a desktop
  eval "$(xdotool getwindowgeometry --shell "$best")"
  height=$(sed -n 's/^content: [0-9]*x\([0-9]*\)$/\1/p' "$home/stdout" | head -1)
  echo "$X $((Y + HEIGHT - height))"
}
# The screen position of the head of chord item $1 of the score view, read from the first
# `dump score` that lists it: a document unit of the item boxes is 4/3 of a view pixel at 100 %, and
# the head sits at the end of the chord's box away from its stem.
head_on_screen() {
  local line l t r b cx cy sx sy sh vh y
  line=$(grep -m1 -E "^item $1 \[[0-9-]+,[0-9-]+ [0-9-]+,[0-9-]+\]: chord " "$home/stdout") || return 1
  read -r l t r b <<<"$(sed -E 's/^item [0-9]+ \[([0-9-]+),([0-9-]+) ([0-9-]+),([0-9-]+)\].*/\1 \2 \3 \4/' <<<"$line")"
  if grep -q 'stem down' <<<"$line"; then y=$((t + 4)); else y=$((b - 4)); fi
  read -r cx cy <<<"$(content_origin)"
  read -r sx sy sh <<<"$(sed -n 's/^score: \([0-9]*\),\([0-9]*\) [0-9]*x\([0-9]*\) shown$/\1 \2 \3/p' "$home/stdout" | head -1)"
  # The view fills the score window below its toolbar.
  vh=$(sed -n 's/^view: [0-9]*x\([0-9]*\),.*/\1/p' "$home/stdout" | head -1)
  echo "$((cx + sx + (l + r) * 2 / 3)) $((cy + sy + sh - vh + y * 4 / 3))"
}
# A click on the head of chord item $1 (head_on_screen); its place stays in hx and hy.
click_head() {
  read -r hx hy <<<"$(head_on_screen "$1")"
  echo "head at $hx,$hy"
  xdotool mousemove $hx $hy
  sleep 0.2
  xdotool click 1
}
# The pointer moved from where it is to each point of the screen in turn (x1 y1 x2 y2 ...), in
# eight steps each, as a hand moves it.
glide() {
  local x y i X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  x=$X
  y=$Y
  while [ $# -ge 2 ]; do
    for i in 1 2 3 4 5 6 7 8; do
      xdotool mousemove $((x + ($1 - x) * i / 8)) $((y + ($2 - y) * i / 8))
      sleep 0.03
    done
    x=$1
    y=$2
    shift 2
  done
}
# The left button pressed at a point of the screen and held there through the points after it
# (glide); drag_screen releases it after a moment's stillness at the end, as a hand does.
press_and_glide() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  shift 2
  glide "$@"
}
drag_screen() {
  press_and_glide "$@"
  sleep 0.6
  xdotool mouseup 1
}
if ! source "$home/hand" >"$home/hand.log" 2>&1; then
  echo "the hand failed" >>"$home/hand.log"
  kill $app
fi
wait $app
INNER
  timeout "$1" "${display[@]}" bash "$home/inner" "$home" "$bin"
  local status=$?
  out=$(cat "$home/stdout")
  grep -v '^menu ' <<<"$out"
  sed 's/^/stderr: /' "$home/stderr"
  sed 's/^/hand: /' "$home/hand.log"
  [ "$status" = 0 ] || fail "status $status"
  grep -qxF "the hand failed" "$home/hand.log" && fail "the hand could not work the windows"
}

# Where the bundled tune lies in the waveform window: the performance pane (px py pw ph), the time
# origin, x_at (the pane x of a time) and the rows of C4, G4 and C5 on the frequency axis (c4, g4,
# c5, a semitone's pixels).
tune_axis() {
  # Where the panes lie and where the tune's first and last notes lie on the frequency axis: a
  # first run points down the pane over each of them (times 0.25 s and 1.75 s) and reads the
  # status line.
  printf 'dialog ok\nopen %s\nmode notes\ndump waveview\nanswer No\nquit\n' \
    "$source/examples/little-tune.wav" >"$home/script"
  run_script 60 >/dev/null
  pane=$(sed -n 's/^pane performance: \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\) .*/\1 \2 \3 \4/p' <<<"$out")
  read -r px py pw ph <<<"$pane"
  [ -n "${ph:-}" ] || fail "no performance pane in the dump"
  # Time t lies at px + origin - 1 + 128 t (the dump's time origin, 128 pixels a second).
  origin=$(sed -n 's/^time origin: \([0-9]*\) px$/\1/p' <<<"$out" | tail -1)
  [ -n "$origin" ] || fail "no time origin in the dump"
  x_at() { awk -v px="$px" -v o="$origin" -v t="$1" 'BEGIN { printf "%d", px + o - 1 + 128 * t }'; }
  {
    printf 'dialog ok\nopen %s\nmode notes\n' "$source/examples/little-tune.wav"
    for t in 0.25 1.75; do
      for y in $(seq $((py + 2)) $((py + ph - 2))); do printf 'point waveview %s %s\ndump waveview\n' "$(x_at $t)" "$y"; done
    done
    printf 'answer No\nquit\n'
  } >"$home/script"
  run_script 120 >/dev/null
  # The middle of the rows whose status line names the note.
  rows() { grep -E '^status: ' <<<"$out" | awk -v py="$py" -v ph="$ph" -v half="$1" -v name="$2" '
    { n = NR - 1; if ((n < ph - 3) != (half == 1)) next; y = py + 2 + (half == 1 ? n : n - (ph - 3)) }
    index($0, "Note from") && index($0, "| " name " |") { sum += y; count++ }
    END { if (count) printf "%d", sum / count }'; }
  c4=$(rows 1 C4)
  c5=$(rows 2 C5)
  [ -n "$c4" ] && [ -n "$c5" ] || fail "the notes were not found on the axis"
  semitone=$(( (c4 - c5) / 12 ))
  g4=$((c4 - 7 * (c4 - c5) / 12))
  echo "pane $px,$py ${pw}x$ph; C4 at y $c4, C5 at y $c5"
}

case $case in
  main-window)
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
scroll page-right
scroll right
dump main
screenshot $home/main-window.png
answer No
quit
SCRIPT
    run_script 60
    echo "$out"
    grep -qF "little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5" <<<"$out" ||
      fail "the file was not opened"
    # The window is at least 960 by 663 (its content; the menu bar and toolbar included).
    "$bin/png_check" "$home/main-window.png" 960 663 5000 || fail "the screenshot does not show the window"
    frame_has() { grep -qxF "$1" <<<"$out" || fail "the frame lacks: $1"; }
    frame_has "sidebar: 0,0 320x$(sed -n 's/^content: 960x//p' <<<"$out")"
    grep -qE '^waveview: 320,0 625x[0-9]+ shown$' <<<"$out" || fail "the waveform window is not shown"
    grep -qE '^score: 320,0 625x[0-9]+ hidden$' <<<"$out" || fail "the score window is shown"
    [ "$(grep -c '^scroller ' <<<"$out")" = 3 ] || fail "not the waveform window's three scrollers"
    frame_has "toolbar main: open vl1 recordTrack createTrack space preferences help"
    grep -qF "toolbar waveview: setTimeSig transcribeAndEdit(off) createScore vl1" <<<"$out" ||
      fail "no waveform toolbar"
    ;;
  score-window)
    printf 'open %s\ndump main\nscreenshot %s\nquit\n' "$source/examples/little-score.opt" \
      "$home/score-window.png" >"$home/script"
    run_script 60
    echo "$out"
    grep -qE '^score: 320,0 625x[0-9]+ shown$' <<<"$out" || fail "the score window is not shown"
    grep -qE '^waveview: 320,0 625x[0-9]+ hidden$' <<<"$out" || fail "the waveform window is shown"
    [ "$(grep -c '^scroller output' <<<"$out")" = 2 ] || fail "not the score window's two scrollers"
    [ "$(grep -c '^scroller ' <<<"$out")" = 2 ] || fail "other scrollers shown"
    grep -qF "toolbar score: pagePicker(off) vl1 zoomToFit zoomTo100 zoomTo200" <<<"$out" || fail "no score toolbar"
    "$bin/png_check" "$home/score-window.png" 960 663 0 || fail "the screenshot does not show the window"
    ;;
  menus)
    # Every step goes through the toolkit: the Window menu's item is activated as a click on it,
    # Ctrl+Q is a key press that the menu's accelerator turns into Quit, whose question is
    # answered No (discard); the dump after it must not run.
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
menu menuWindowWaveView:
click waveview 200 100
context waveview 200 100 Copy
key F11
dump main
answer No
key ctrl+q
dump main
SCRIPT
    run_script 60
    echo "$out" | grep -v '^menu '
    grep -qE '^waveview: 320,0 625x[0-9]+ shown$' <<<"$out" || fail "the waveform window is not shown"
    grep -qF 'menu menuWindowWaveView: Window > Tracks: enabled, checked' <<<"$out" ||
      fail "the Window menu does not check the waveform window"
    [ "$(grep -c '^window main:' <<<"$out")" = 1 ] || fail "Ctrl+Q did not quit"
    ;;
  recording-dialogs)
    # The new-recording dialog, the preferences window and the instrument chooser, each opened from
    # its menu item, filled by the script's answer in the real widgets, pictured and confirmed: a
    # first track of an empty song, then (in a second run) a track beside the opened tune.
    cat >"$home/script" <<SCRIPT
screenshot TLNewSongDialog $home/dialog_new_recording.png
dialog metre=6 tempo=Custom customTempoText=90 ok
menu menuFileInsertEmptyTrack:
dump waveview
screenshot TLPreferencesDialog $home/dialog_preferences.png
dialog autoSavePeriod=12 dragPaper=0 close
menu menuAppPreferences:
answer No
quit
SCRIPT
    out=$(timeout 60 "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
    status=$?
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
screenshot InstDialog $home/dialog_instrument.png
dialog sectionTableView=Brass instrumentTableView=Trumpet ok
menu menuFileInsertEmptyTrack:
dump waveview
answer No
quit
SCRIPT
    out+=$'\n'$(timeout 60 "${display[@]}" "$bin/melograver" --script "$home/script" 2>>"$home/stderr")
    status=$((status + $?))
    echo "$out"
    sed 's/^/stderr: /' "$home/stderr"
    [ "$status" = 0 ] || fail "status $status"
    grep -qxF "track 1 of 1: Piano" <<<"$out" || fail "the first track was not made"
    grep -qxF "track 2 of 2: Trumpet" <<<"$out" || fail "the chooser did not name the new track"
    grep -qxF "Auto save period.=12" "$XDG_CONFIG_HOME/melograver/preferences.conf" ||
      fail "the autosave period was not written"
    # Each picture has the dialog's size and its text (many shades of the antialiased letters).
    for shot in dialog_new_recording dialog_preferences dialog_instrument; do
      check=$("$bin/png_check" "$home/$shot.png" 400 150 0) || fail "the screenshot $shot is too small"
      echo "$shot: $check"
      [ "$(sed -n 's/.*, \([0-9]*\) colours$/\1/p' <<<"$check")" -ge 200 ] 2>/dev/null ||
        fail "the screenshot $shot shows no text"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  waveview)
    "$bin/interop_pieces" /usr/share/sounds/sf2/TimGM6mb.sf2 "$home" >/dev/null || fail "no piano render"
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
dump waveview
screenshot $home/waveview-tune.png
answer No
dialog ok
open $home/piano-two-hands.wav
dump waveview
screenshot $home/waveview-piano.png
menu menuViewZoomTo200:
dump waveview
screenshot $home/waveview-piano-200.png
answer No
quit
SCRIPT
    run_script 120
    echo "$out"
    # The tune's four notes are in view at 100 %, each with its name and number.
    for note in "C4 (60)" "E4 (64)" "G4 (67)" "C5 (72)"; do
      grep -qF " s $note " <<<"$out" || fail "the tune's $note is not in view"
    done
    grep -qE '^waveview: time 0.000 to [0-9.]+ s, zoom 100 %, scale log, ' <<<"$out" || fail "no 100 % view"
    grep -qE '^waveview: time [0-9.]+ to [0-9.]+ s, zoom 200 %, scale log, ' <<<"$out" || fail "no 200 % view"
    grep -qE '^track 1 of 1: ' <<<"$out" || fail "no current track"
    for shot in waveview-tune waveview-piano waveview-piano-200; do
      "$bin/png_check" "$home/$shot.png" 960 663 1000 || fail "the screenshot $shot does not show the window"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  waveview-edits)
    tune_axis
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
mode notes
screenshot $home/waveview_edits_before.png
click waveview $(x_at 0.25) $c4 shift
dump waveview
drag waveview $(x_at 0.25) $c4 $(x_at 0.25) $((c4 - 24)) $(x_at 0.25) $((c4 - semitone)) shift
dump waveview
drag waveview $(x_at 0.45) $((c4 - semitone)) $(x_at 0.325) $((c4 - semitone)) shift
dump waveview
drag waveview $(x_at 1.0) $((c5 - 15)) $(x_at 2.0) $((g4 + 10))
dump waveview
key waveview Delete
dump waveview
key ctrl+z
dump waveview
key ctrl+z
dump waveview
screenshot $home/waveview_edits_after.png
answer No
quit
SCRIPT
    run_script 120
    # The notes after each step, one line each: the click, the drags, the band, the delete and the
    # two undos. The presses on the note hold Shift, which leaves the note selected alone and keeps
    # its release from playing it (without a sound device each play would ask for an answer).
    steps=$(awk '/^notes in view:/ { if (line) print line; line = ""; next }
                 /^note [0-9]+:/ { line = line $3 " " $5 "; " }
                 /^selected notes:/ { line = line "selected" substr($0, 16) }
                 END { print line }' <<<"$out")
    echo "$steps"
    expected="0.023-0.476 C4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 0
0.023-0.476 C#4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 0
0.023-0.351 C#4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 0
0.023-0.351 C#4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 2 3
0.023-0.351 C#4; 0.511-0.975 E4; selected none
0.023-0.351 C#4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 2 3
0.023-0.476 C#4; 0.511-0.975 E4; 1.010-1.474 G4; 1.521-1.962 C5; selected 0"
    [ "$steps" = "$expected" ] || fail "the notes after the steps are not the expected ones"
    grep -qE '^status: Note from \| 0:00\.02 \| 0:00\.48 \| C4 \| 261\.6 Hz$' <<<"$out" ||
      fail "the status line does not name the clicked note"
    # The first note dragged by a real pointer with Shift held: up 24 pixels and back to a semitone
    # above (the move locks to pitch), then 26 pixels (0.2 s) to the right (it locks to time);
    # Ctrl+Z (the Undo item's key) twice takes both back.
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
mode notes
dump main
wait-file $home/pitch
dump waveview
wait-file $home/time
dump waveview
screenshot $home/waveview_hand_drag.png
wait-file $home/undo
dump waveview
answer No
quit
SCRIPT
    printf 'nx=%s\nny=%s\nsemitone=%s\n' "$(x_at 0.25)" "$c4" "$semitone" >"$home/hand"
    cat >>"$home/hand" <<'HAND'
await pitch || return 1
read -r cx cy <<<"$(content_origin)"
xdotool keydown shift
drag_screen $((cx + nx)) $((cy + ny)) $((cx + nx)) $((cy + ny - 24)) $((cx + nx)) $((cy + ny - semitone))
xdotool keyup shift
step_done pitch
await time || return 1
xdotool keydown shift
drag_screen $((cx + nx)) $((cy + ny - semitone)) $((cx + nx + 26)) $((cy + ny - semitone))
xdotool keyup shift
step_done time
await undo || return 1
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+z
step_done undo
HAND
    run_with_hand 120
    firsts=$(sed -nE 's/^note 0: ([0-9.]+)-([0-9.]+) s ([A-G]#?[0-9]) .*/\1 \2 \3/p' <<<"$out")
    echo "the first note after each real step:" $firsts
    read -r p0 p1 pn t0 t1 tn u0 u1 un <<<"$(tr '\n' ' ' <<<"$firsts")"
    [ "$p0-$p1 $pn" = "0.023-0.476 C#4" ] || fail "the real drag up did not raise the note a semitone"
    [ "$tn" = "C#4" ] && awk -v t="$t0" -v p="$p0" 'BEGIN { exit !(t - p > 0.15 && t - p < 0.25) }' ||
      fail "the real drag to the right did not move the note about 0.2 s later"
    [ "$u0-$u1 $un" = "0.023-0.476 C4" ] || fail "Ctrl+Z twice did not restore the note"
    for shot in waveview_edits_before waveview_edits_after waveview_hand_drag; do
      "$bin/png_check" "$home/$shot.png" 960 663 1000 || fail "the screenshot $shot does not show the window"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  waveview-band)
    # A rubber band dragged by a real pointer (xdotool) over the bundled tune (C4 E4 G4 C5, half a
    # second each): from above G4's row at 0.3 s to between C4's and E4's rows at 1.3 s it takes E4
    # and G4 alone (C4 lies below the band, C5 after it). Still held, the pointer goes below the
    # performance pane: the frequency axis scrolls down with it, the band reaching over C4 too.
    # The selection stays after the release.
    tune_axis
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
mode notes
dump main
dump waveview
wait-file $home/band
dump waveview
screenshot $home/waveview_band.png
wait-file $home/below
dump waveview
wait-file $home/release
dump waveview
screenshot $home/waveview_band_after.png
answer No
quit
SCRIPT
    printf 'x1=%s\nx2=%s\ny1=%s\ny2=%s\nbelow=%s\n' "$(x_at 0.3)" "$(x_at 1.3)" \
      $((c4 - 19 * (c4 - c5) / 24)) $((c4 - (c4 - c5) / 6)) $((py + ph + 40)) >"$home/hand"
    cat >>"$home/hand" <<'HAND'
# The band follows the pointer at most once a tick of the centisecond clock: a motion handled in
# the tick of the one before it is not followed. A pixel to the right and back, a moment apart,
# brings the band to where the pointer came to rest.
nudge() {
  sleep 0.1
  xdotool mousemove_relative 1 0
  sleep 0.1
  xdotool mousemove_relative -- -1 0
}
await band || return 1
read -r cx cy <<<"$(content_origin)"
press_and_glide $((cx + x1)) $((cy + y1)) $((cx + x2)) $((cy + y2))
nudge
step_done band
await below || return 1
glide $((cx + x2)) $((cy + below))
nudge
step_done below
await release || return 1
xdotool mouseup 1
step_done release
HAND
    run_with_hand 120
    # Each dump's selection and pitches in view: before the press, with the band over E4 and G4,
    # with the pointer below the pane, after the release.
    selections=$(sed -n 's/^selected notes: //p' <<<"$out" | tr '\n' '|')
    echo "the selection at each dump: $selections"
    [ "$selections" = "none|1 2|0 1 2|0 1 2|" ] || fail "the band did not select the notes inside it: $selections"
    pitches=$(sed -n 's/^pitches in view: \([0-9]*\) to \([0-9]*\)$/\1 \2/p' <<<"$out")
    echo "the pitches in view at each dump:" $pitches
    read -r low2 high2 <<<"$(sed -n 2p <<<"$pitches")"
    read -r low3 high3 <<<"$(sed -n 3p <<<"$pitches")"
    [ -n "${low3:-}" ] && [ "$low3" -lt "$low2" ] && [ "$high3" -lt "$high2" ] ||
      fail "the frequency axis did not scroll down with the pointer below the pane"
    for shot in waveview_band waveview_band_after; do
      "$bin/png_check" "$home/$shot.png" 960 663 1000 || fail "the screenshot $shot does not show the window"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  waveview-track-drag)
    # Where the score preview and its rows lie, from a first run.
    printf 'dialog ok\nopen %s\ndump waveview\nanswer No\nquit\n' "$source/examples/preview-song.qtl" >"$home/script"
    run_script 60 >/dev/null
    read -r qx qy qw qh <<<"$(sed -n 's/^pane preview: \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\) .*/\1 \2 \3 \4/p' <<<"$out")"
    rows=$(sed -n 's/^preview rows: \(.*\) scroll [0-9]*$/\1/p' <<<"$out")
    [ -n "${qh:-}" ] && [ -n "$rows" ] || fail "no score preview or rows in the dump"
    echo "preview pane $qx,$qy ${qw}x$qh; rows (top+height) $rows"
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/preview-song.qtl
dump main
wait-file $home/down
dump main
dump waveview
screenshot $home/waveview_track_drag.png
wait-file $home/up
dump main
wait-file $home/unmark
dump main
wait-file $home/mark
dump main
answer No
quit
SCRIPT
    # The selector column is the pane's first 48 pixels; the play strip covers its top 24.
    printf 'sx=%s\ntop=%s\nbottom=%s\n' $((qx + 24)) $((qy + 40)) $((qy + qh)) >"$home/hand"
    cat >>"$home/hand" <<'HAND'
await down || return 1
read -r cx cy <<<"$(content_origin)"
# The first row taken far below the pane: the preview scrolls to its end and the row goes last.
drag_screen $((cx + sx)) $((cy + top)) $((cx + sx)) $((cy + bottom + 200))
step_done down
await up || return 1
# The last row, now at the scrolled pane's bottom, taken above the pane: back to the first place.
drag_screen $((cx + sx)) $((cy + bottom - 40)) $((cx + sx)) $((cy + top - 300))
step_done up
# The drags left the first row marked; a plain click in its selector column, with no other row
# marked, takes its mark away, and a second click (after the double-click time) gives it back.
for step in unmark mark; do
  await $step || return 1
  xdotool mousemove $((cx + sx)) $((cy + top))
  sleep 0.6
  xdotool click 1
  step_done $step
done
HAND
    run_with_hand 120
    # The tracks in order at each `dump main`, one line each, a track by its first two notes.
    orders=$(grep -E '^track [0-9]+: ' <<<"$out" | sed -E 's/^track ([0-9]+): [0-9]+ notes?: ([^,]*, [^,]*),.*/\1 \2/' |
      awk '$1 == 1 && line != "" { print line; line = "" } { sub(/^[0-9]+ /, ""); line = line (line == "" ? "" : "|") $0 }
           END { print line }')
    echo "the tracks' order before and after each drop:"
    echo "$orders"
    [ "$(awk -F'|' 'NF == 3' <<<"$orders" | wc -l)" = 5 ] || fail "the dumps do not list three tracks each time"
    before=$(sed -n 1p <<<"$orders")
    IFS='|' read -r t1 t2 t3 <<<"$before"
    [ "$(sed -n 2p <<<"$orders")" = "$t2|$t3|$t1" ] || fail "the first row dropped after the last did not go last"
    [ "$(sed -n 3p <<<"$orders")" = "$before" ] || fail "the row dragged above the pane did not go back to the first place"
    grep -qE '^preview rows: .* scroll [1-9][0-9]*$' <<<"$out" || fail "the preview did not scroll with the drag"
    # Each dump's Set Instrument item: on while a row is marked (after the drags and the second
    # click), off before and after the first click took the mark away.
    instrument=$(grep -F 'menu menuProjectSetInstrumentForCurrentTrack:' <<<"$out" | sed 's/.*: //' | xargs)
    echo "Set Instrument at each dump: $instrument"
    [ "$instrument" = "disabled enabled enabled disabled enabled" ] ||
      fail "Set Instrument does not follow the marked rows"
    "$bin/png_check" "$home/waveview_track_drag.png" 960 663 1000 || fail "the screenshot does not show the window"
    [ -z "${4:-}" ] || cp "$home/waveview_track_drag.png" "$4/"
    ;;
  waveview-window)
    "$bin/interop_pieces" /usr/share/sounds/sf2/TimGM6mb.sf2 "$home" >/dev/null || fail "no piano render"
    # Where the panes lie in the window, from a first run.
    printf 'dialog ok\nopen %s\ndump waveview\nanswer No\nquit\n' "$home/piano-two-hands.wav" >"$home/script"
    run_script 120
    pane=$(sed -n 's/^pane performance: \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\) .*/\1 \2 \3 \4/p' <<<"$out")
    read -r px py pw ph <<<"$pane"
    [ -n "${ph:-}" ] || fail "no performance pane in the dump"
    middle_x=$((px + pw / 2))
    middle_y=$((py + ph / 2))
    # Without a sound device the first play says so once; the run answers it.
    cat >"$home/script" <<SCRIPT
dialog ok
open $home/piano-two-hands.wav
dump waveview
screenshot $home/waveview_frequency.png
scale staff
dump waveview
screenshot $home/waveview_staff.png
scale log
wheel waveview $middle_x $middle_y 1 ctrl
dump waveview
scroll page-right
dump waveview
answer OK
click waveview $((px + 12)) $((py + 12))
dump waveview
screenshot $home/waveview_preview.png
click waveview $((px + 36)) $((py + 12))
dump waveview
answer No
quit
SCRIPT
    run_script 120
    echo "$out"
    dumps=$(grep -c '^waveview: time ' <<<"$out")
    [ "$dumps" = 6 ] || fail "$dumps dumps instead of 6"
    # Frequency, staff, frequency again; 100 % until the Ctrl+wheel step zooms in by half.
    modes=$(sed -n 's/^waveview: time [0-9.]* to [0-9.]* s, \(zoom [0-9]* %, scale [a-z]*\),.*/\1/p' <<<"$out" | tr '\n' ';')
    [ "$modes" = "zoom 100 %, scale log;zoom 100 %, scale staff;zoom 150 %, scale log;zoom 150 %, scale log;zoom 150 %, scale log;zoom 150 %, scale log;" ] ||
      fail "the zoom and scale steps: $modes"
    spans=$(sed -n 's/^waveview: time \([0-9.]*\) to \([0-9.]*\) s.*/\1 \2/p' <<<"$out")
    read -r s0 e0 <<<"$(sed -n 1p <<<"$spans")"
    read -r s2 e2 <<<"$(sed -n 3p <<<"$spans")"
    read -r s3 e3 <<<"$(sed -n 4p <<<"$spans")"
    # The zoom narrows the span to two thirds; the page scroll moves it on by about its width.
    awk -v a="$s0" -v b="$e0" -v c="$s2" -v d="$e2" 'BEGIN { r = (d - c) / (b - a); exit !(r > 0.6 && r < 0.72) }' ||
      fail "the zoom did not narrow the time span to two thirds ($s0-$e0 then $s2-$e2)"
    # Anchored at the pointer: from a view starting at 0 the time t under it keeps its place, so
    # the view starts at t/3 and t lies as far across both spans.
    awk -v b="$e0" -v c="$s2" -v d="$e2" 'BEGIN { t = 3 * c; f0 = t / b; f2 = (t - c) / (d - c);
      exit !(c > 0 && f0 - f2 < 0.02 && f2 - f0 < 0.02) }' || fail "the zoom lost its anchor ($s0-$e0 then $s2-$e2)"
    awk -v c="$s2" -v d="$e2" -v e="$s3" 'BEGIN { exit !(e > c + (d - c) * 0.5) }' ||
      fail "the page scroll did not move the span on ($s2-$e2 then from $s3)"
    # After the scroll a note that lay beyond the zoomed view is in view.
    awk -v end="$e2" '/^waveview: time /{ dump++ } dump == 4 && /^note [0-9]+: / { split($3, t, "-"); if (t[1] + 0 > end + 0) found = 1 }
      END { exit !found }' <<<"$out" || fail "no note beyond the zoomed view came into view"
    # The frequency scale shows the piece's pitches: each note of the first view lies in its range.
    read -r low high <<<"$(sed -n 's/^pitches in view: \([0-9]*\) to \([0-9]*\)$/\1 \2/p' <<<"$out" | head -1)"
    awk -v low="${low:-999}" -v high="${high:-0}" '/^waveview: time /{ dump++ } dump == 1 && /^note [0-9]+: / {
        n = $0; sub(/.*\(/, "", n); sub(/\).*/, "", n); if (n + 0 < low || n + 0 > high) bad = 1; seen = 1 }
      END { exit bad || !seen }' <<<"$out" || fail "the notes do not lie in the pitches in view ($low to $high)"
    # Play shows the pause image on the performance strip; stop brings the play image back.
    strips=$(sed -n 's/^pane performance: .* play \([a-z_]*\) stop .*/\1/p' <<<"$out" | tr '\n' ' ')
    [ "$strips" = "tb_play tb_play tb_play tb_play tb_pause tb_play " ] || fail "the strip showed: $strips"
    [ "$(grep -c '^pane preview: ' <<<"$out")" = 6 ] || fail "the score preview pane is not shown"
    for shot in waveview_frequency waveview_staff waveview_preview; do
      "$bin/png_check" "$home/$shot.png" 960 663 1000 || fail "the screenshot $shot does not show the window"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  sidebar)
    # The sidebar lists two dropped files while they are ripped and once they are finished; in a
    # second run the pointer opens the tone's row and its project button opens its project, and
    # the row is removed by a real hand.
    sox -n -r 44100 -b 16 "$home/la.wav" synth 1.5 sine 440 vol 0.5 || fail "sox could not write a tone"
    printf 'dialog ok\ndrop %s\ndialog ok\ndrop %s\ndump sidebar\nwait-rips\ndump sidebar\nquit\n' \
      "$source/examples/little-tune.wav" "$home/la.wav" >"$home/script"
    out=$(timeout 240 "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
    [ "$?" = 0 ] || fail "the ripping run failed: $(cat "$home/stderr")"
    echo "$out"
    grep -qxF "list Ripping: 2 rips" <<<"$out" || fail "the dropped files were not listed as ripping"
    # Finished rips are listed by name: the tone first (current when it finished first and the rip
    # poll opened it).
    grep -qE '^  row 1: la: finished, project(, current)?$' <<<"$out" || fail "the tone was not listed as finished"
    lower=$(sed -n 's/^lower list: 0,\([0-9]*\) .*/\1/p' <<<"$out" | head -1)
    row=$((lower + 20))
    # The window is shown and laid out before the pointer comes to it. Then a real click on the
    # delete area at the right end of the opened tone's row asks whether to remove it: Escape keeps
    # it, the project open; a second click and Return remove it and close its project.
    cat >"$home/script" <<SCRIPT
wait 500
click sidebar 60 $((row + 8))
screenshot sidebar $home/sidebar.png
click sidebar 60 $((row + 28))
dump sidebar
dump main
wait-file $home/keep
dump sidebar
dump main
wait-file $home/remove
dump sidebar
dump main
quit
SCRIPT
    printf 'row=%s\n' "$row" >"$home/hand"
    cat >>"$home/hand" <<'HAND'
# A real click on the delete area of the tone's row (the span from its hint to the row's right
# end), then the question that it shows answered by the key given.
answer_delete() {
  local before id i
  read -r cx cy <<<"$(content_origin)"
  width=$(sed -n 's/^lower list: 0,[0-9]* \([0-9]*\)x.*/\1/p' "$home/stdout" | tail -1)
  before=$(xdotool search --onlyvisible --pid $app 2>/dev/null | sort)
  xdotool mousemove $((cx + width - 12)) $((cy + row + 8))
  sleep 0.3
  xdotool click 1
  # The question: a window of the program that was not shown before the click.
  for i in $(seq 200); do
    id=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid $app 2>/dev/null | sort) | head -1)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "no question was asked"; return 1; }
  echo "question asked"
  xdotool windowfocus "$id"
  sleep 0.2
  xdotool key "$1"
  gone "$id" || { echo "the question stayed"; return 1; }
}
await keep || return 1
answer_delete Escape || return 1
step_done keep
await remove || return 1
answer_delete Return || return 1
step_done remove
HAND
    run_with_hand 120
    [ "$(grep -c '^question asked$' "$home/hand.log")" = 2 ] || fail "the clicks on the delete area asked nothing"
    # The dumps after the project was opened, after Escape and after Return, one part each.
    part() { awk -v n="$1" '/^list Ripping: /{ part++ } part == n' <<<"$out"; }
    for n in 1 2; do
      grep -qxF "  row 1: la: finished, project, selected, current" <<<"$(part $n)" ||
        fail "the tone's rip is not current (dump $n)"
      grep -qE '^track 1: [0-9]+ notes?: A4 at ' <<<"$(part $n)" || fail "the tone's project is not open (dump $n)"
    done
    removed=$(part 3)
    grep -qxF "list Ripped: 1 rip" <<<"$removed" && ! grep -qF ": la: " <<<"$removed" ||
      fail "Return did not remove the tone's row"
    grep -qxF "song: 0 tracks" <<<"$removed" || fail "the removed rip's project was not closed"
    grep -qE '^waveview: .* hidden$' <<<"$removed" || fail "the waveform window was not closed"
    "$bin/png_check" "$home/sidebar.png" 300 400 100 || fail "the screenshot does not show the sidebar"
    [ -z "${4:-}" ] || cp "$home/sidebar.png" "$4/"
    ;;
  sidebar-scrollers)
    script=""
    for hz in 220 330 440 550; do
      sox -n -r 44100 -b 16 "$home/tone$hz.wav" synth 0.5 sine $hz vol 0.5 || fail "sox could not write a tone"
      script+="dialog ok"$'\n'"drop $home/tone$hz.wav"$'\n'
    done
    printf '%swait-rips\ndump sidebar\nquit\n' "$script" >"$home/script"
    out=$(timeout 240 "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
    [ "$?" = 0 ] || fail "the ripping run failed: $(cat "$home/stderr")"
    echo "$out"
    grep -qxF "list Ripped: 4 rips" <<<"$out" || fail "the tones were not ripped"
    cat >"$home/script" <<SCRIPT
wait 500
dump main
dump sidebar
wait-file $home/divider
dump sidebar
wait-file $home/page
dump sidebar
screenshot sidebar $home/sidebar_scrolled.png
wait-file $home/slot
dump sidebar
wait-file $home/knob
dump sidebar
wait-file $home/edge
dump main
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
# The place of the lower list, or of its scroller, from the last `dump sidebar` so far.
lower() { sed -n "s/^lower $1: \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\).*/\1 \2 \3 \4/p" "$home/stdout" | tail -1; }
# A click of the left button at a point of the screen, with the keys named after it held.
click_at() {
  local x=$1 y=$2 key
  shift 2
  xdotool mousemove "$x" "$y"
  sleep 0.2
  for key in "$@"; do xdotool keydown "$key"; done
  xdotool click 1
  for key in "$@"; do xdotool keyup "$key"; done
}
await divider || return 1
read -r cx cy <<<"$(content_origin)"
read -r lx ly lw lh <<<"$(lower list)"
# The divider lies just above the lower list: down until the list is 60 high.
drag_screen $((cx + 100)) $((cy + ly - 2)) $((cx + 100)) $((cy + ly - 2 + lh - 60))
step_done divider
await page || return 1
read -r sx sy sw sh <<<"$(lower scroller)"
# Shift and a click in the slot below the knob: a page down (a plain click brings the knob there).
click_at $((cx + sx + sw / 2)) $((cy + sy + sh - 4)) shift
step_done page
await slot || return 1
click_at $((cx + sx + sw / 2)) $((cy + sy + sh - 3))
step_done slot
await knob || return 1
drag_screen $((cx + sx + sw / 2)) $((cy + sy + sh - 8)) $((cx + sx + sw / 2)) $((cy + sy - 40))
step_done knob
await edge || return 1
# The edge: the strip between the split view and the document window.
drag_screen $((cx + 318)) $((cy + 300)) $((cx + 418)) $((cy + 300))
step_done edge
HAND
    run_with_hand 120
    offsets=$(sed -n 's/^lower scroller: .*, offset \([0-9]* of [0-9]*\), value [0-9.]*, knob \([0-9.]*\)$/\1 knob \2/p' <<<"$out" | tr '\n' '|')
    echo "the lower list at each dump: $offsets"
    grep -qE '^lower list: 0,[0-9]+ 302x60$' <<<"$out" || fail "the divider did not leave the lower list 60 high"
    [ "$(cut -d'|' -f2- <<<"$offsets")" = "0 of 64 knob 0.385|35 of 64 knob 0.385|64 of 64 knob 0.385|0 of 64 knob 0.385|" ] ||
      fail "the scroller did not page, jump and go back: $offsets"
    grep -qE '^sidebar: 0,0 420x[0-9]+$' <<<"$out" || fail "the edge did not widen the sidebar to 420"
    "$bin/png_check" "$home/sidebar_scrolled.png" 300 400 0 || fail "the screenshot does not show the sidebar"
    [ -z "${4:-}" ] || cp "$home/sidebar_scrolled.png" "$4/"
    ;;
  score-view)
    cat >"$home/script" <<SCRIPT
open $source/examples/little-score.opt
menu menuViewZoomTo100:
dump score
screenshot score $home/score_window_zoom100.png
scroll score page-down
dump score
scroll score page-up
menu menuViewZoomTo200:
dump score
screenshot score $home/score_window_zoom200.png
menu menuViewZoomOut:
dump score
quit
SCRIPT
    run_script 60
    [ "$(grep -c '^window score: Score - little-score - at 100%$' <<<"$out")" = 2 ] || fail "no 100 % title"
    grep -qxF 'window score: Score - little-score - at 200%' <<<"$out" || fail "no 200 % title"
    grep -qxF 'window score: Score - little-score - at 150%' <<<"$out" || fail "zoom out did not give 150 %"
    [ "$(grep -c '^page: 1 of 1$' <<<"$out")" = 4 ] || fail "the page picker does not show page 1 of 1"
    # Scrolled down by one window height (the view's height less one), from the top.
    grep -qE '^view: [0-9]+x[0-9]+, scroll 0,0 of [0-9]+,[0-9]+$' <<<"$out" || fail "not at the top"
    grep -qE '^view: [0-9]+x([0-9]+), scroll 0,[1-9][0-9]+ of ' <<<"$out" || fail "page down did not scroll"
    for shot in score_window_zoom100 score_window_zoom200; do
      "$bin/png_check" "$home/$shot.png" 600 400 0 || fail "the screenshot $shot does not show the score"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    cmp -s "$home/score_window_zoom100.png" "$home/score_window_zoom200.png" && fail "the zooms look the same"
    ;;
  created-score)
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
answer No
menu menuFileCreateScore:
dump main
dump score
screenshot main $home/score_window_created.png
menu menuWindowWaveView:
dump main
menu menuWindowOutput:
dump main
answer No
quit
SCRIPT
    run_script 120
    # Shown after the score is made, then the Window menu goes to the tracks and back to the score.
    [ "$(grep -cE '^score: 320,0 625x[0-9]+ shown$' <<<"$out")" = 2 ] || fail "the score window is not shown twice"
    [ "$(grep -cE '^waveview: 320,0 625x[0-9]+ shown$' <<<"$out")" = 1 ] ||
      fail "the Window menu did not show the waveform window"
    grep -qE '^waveview: 320,0 625x[0-9]+ hidden$' <<<"$out" || fail "the waveform window is shown"
    grep -qxF 'page: 1 of 1' <<<"$out" || fail "the page picker does not show the new page"
    grep -qE '^window score: Score - .* - at 100% \*$' <<<"$out" || fail "the new score is not marked unsaved"
    "$bin/png_check" "$home/score_window_created.png" 960 663 0 || fail "the screenshot does not show the window"
    [ -z "${4:-}" ] || cp "$home/score_window_created.png" "$4/"
    ;;
  score-pointer)
    "$bin/audio_to_score" "$source/examples/little-tune.wav" --opt "$home/tune.opt" >/dev/null ||
      fail "no score made from the tune"
    cat >"$home/script" <<SCRIPT
open $home/tune.opt
click score 203 184
dump score
drag score 203 184 203 176
dump score
menu menuCreateLineCrescendo:
dump score
drag score 270 200 330 200
dump score
screenshot main $home/score_pointer_edits.png
menu menuViewPerformanceMode:
wait 1000
dump score
screenshot main $home/performance_mode.png
key Right
dump score
click score 300 300
dump score
menu menuViewPerformanceMode:
wait
key Escape
dump score
panel $home/edited.xml
menu menuFileSaveAsXML:
answer No
quit
SCRIPT
    run_script 90
    # The steps' dumps, in order: the caret on the first note with its head selected; the head a
    # third higher; the crescendo attached as the caret; its end dragged longer; performance mode
    # on; still on after a page key (the page has one screen, the score one page); off after a
    # click; entered again and left by Escape.
    steps=$(grep -E '^caret item|^performance:' <<<"$out")
    echo "$steps"
    grep -qE '^caret item 4 .*: chord quarter .* heads \[17/0\]; selected heads 0$' <<<"$steps" ||
      fail "the click did not make the first note the caret with its head"
    grep -qE '^caret item 4 .*: chord quarter .* heads \[19/0\]; selected heads 0$' <<<"$steps" ||
      fail "the drag did not move the head up a third"
    grep -qE '^caret item 4 .*: crescendo start 0,5 length 30 end 5' <<<"$steps" ||
      fail "no crescendo on the note"
    length=$(sed -nE 's/^caret item 4 .*: crescendo start 0,5 length ([0-9]+) end 5.*/\1/p' <<<"$steps" | tail -1)
    [ "${length:-0}" -gt 30 ] || fail "the crescendo's end was not dragged longer: ${length:-none}"
    modes=$(sed -nE 's/^performance: (on|off).*/\1/p' <<<"$steps" | tr '\n' ' ')
    [ "$modes" = "off off off off on on off off " ] ||
      fail "performance mode was not on, on after a page key, off after a click and off after Escape: $modes"
    grep -qF 'performance: on, screen 1 of 1 (staves 1-1)' <<<"$steps" || fail "not the page's one screen"
    pitches=$(grep -oE '<step>[A-G]</step>|<octave>[0-9]</octave>' "$home/edited.xml" | sed -E 's/<[^>]*>//g' | tr -d '\n')
    [ "$pitches" = E4E4G4C5 ] || fail "the exported notes are not E4 E4 G4 C5: $pitches"
    grep -q '<wedge type="crescendo"' "$home/edited.xml" || fail "the exported score has no crescendo"
    for shot in score_pointer_edits performance_mode; do
      "$bin/png_check" "$home/$shot.png" 300 300 0 || fail "the screenshot $shot is too small"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  hand-score)
    # The score made from the bundled tune (C4 E4 G4 C5) worked by a real pointer and keyboard: the
    # first notehead clicked (the caret, the Edit menu's items enabled), Up, Ctrl+Z (the Undo
    # item's key), a drag of the head up a third (the page stays where it is), Ctrl+Z, and a
    # right-click that opens the context menu, closed by Escape. `dump score` after each step;
    # screenshots after the click and the drag (OUT_DIR keeps them).
    "$bin/audio_to_score" "$source/examples/little-tune.wav" --opt "$home/tune.opt" >/dev/null ||
      fail "no score made from the tune"
    cat >"$home/script" <<SCRIPT
open $home/tune.opt
dump main
dump score
wait-file $home/click
dump score
dump main
screenshot main $home/score_hand_click.png
wait-file $home/up
dump score
wait-file $home/undo
dump score
wait-file $home/drag
dump score
screenshot main $home/score_hand_drag.png
wait-file $home/undo-drag
dump score
wait-file $home/context
dump keypad
wait-file $home/keypad
dump keypad
answer No
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
await click || return 1
# The first notehead, item 4.
click_head 4
step_done click
await up || return 1
xdotool key Up
step_done up
await undo || return 1
xdotool key ctrl+z
step_done undo
await drag || return 1
# Up a step, held there while the drag's ticks write the head (the first write lays the page out
# again on its margins), then up another step: the head goes on from where the page put it.
xdotool mousemove $hx $hy
sleep 0.2
xdotool mousedown 1
sleep 0.1
for i in 1 2 3 4; do xdotool mousemove $hx $((hy - i)); sleep 0.03; done
sleep 0.6
for i in 5 6 7 8; do xdotool mousemove $hx $((hy - i)); sleep 0.03; done
sleep 0.6
xdotool mouseup 1
step_done drag
await undo-drag || return 1
xdotool key ctrl+z
step_done undo-drag
await context || return 1
before=$(windows_shown)
xdotool mousemove $hx $hy
sleep 0.2
xdotool click 3
for i in $(seq 40); do [ "$(windows_shown)" -gt "$before" ] && break; sleep 0.05; done
echo "windows shown: $before, with the context menu $(windows_shown)"
xdotool key Escape
for i in $(seq 40); do [ "$(windows_shown)" -le "$before" ] && break; sleep 0.05; done
echo "windows shown after Escape: $(windows_shown)"
step_done context
# The keypad palette, a utility window (the smallest of the program's windows on the screen),
# closed by its close box.
await keypad || return 1
palette=0
size=0
for id in $(xdotool search --onlyvisible --pid $app 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$size" = 0 ] || [ $((WIDTH * HEIGHT)) -lt "$size" ]; then
    size=$((WIDTH * HEIGHT))
    palette=$id
  fi
done
echo "the palette: window $palette"
"$bin/x_close" "$palette"
step_done keypad
HAND
    run_with_hand 120
    # The first note's head before the hand and after each step (the undo may leave the note without
    # the caret).
    heads=$(sed -nE 's/^(caret |selected )?item 4 \[[^]]*\]: chord quarter .* heads \[([0-9]+)\/0\].*/\2/p' <<<"$out" | tr '\n' ' ')
    echo "heads after each step: $heads"
    # Before, the click, Up, undo, the drag up a third, undo.
    [ "$heads" = "17 17 18 17 19 17 " ] || fail "the head was not clicked, raised, restored, dragged and restored: $heads"
    # The dragged note stays in its place after the time signature (a write of the caret's old box
    # after the page moved put it on the clef).
    dragged=$(sed -n "\|^waiting: $home/drag\$|,\|^waiting: $home/undo-drag\$|p" <<<"$out")
    time_right=$(sed -nE 's/^item 3 \[[0-9-]+,[0-9-]+ ([0-9-]+),[0-9-]+\]: time 4\/4$/\1/p' <<<"$dragged")
    note_left=$(sed -nE 's/^caret item 4 \[([0-9-]+),.*: chord quarter .* heads \[19\/0\].*/\1/p' <<<"$dragged")
    [ -n "$time_right" ] && [ -n "$note_left" ] && [ "$note_left" -ge "$time_right" ] ||
      fail "the dragged note is not after the time signature: note at ${note_left:-?}, time signature ends at ${time_right:-?}"
    scrolls=$(sed -nE 's/^view: [0-9]+x[0-9]+, scroll ([0-9]+,[0-9]+) of .*/\1/p' <<<"$out" | sort -u)
    [ "$scrolls" = "0,0" ] || fail "the page scrolled: $scrolls"
    clicked=$(sed -n "\|^waiting: $home/click\$|,\|^waiting: $home/up\$|p" <<<"$out")
    grep -qE '^caret item 4 .*: chord quarter .* heads \[17/0\]; selected heads 0$' <<<"$clicked" ||
      fail "the click did not make the first note the caret with its head selected"
    for item in cut copy clear; do
      grep -qE "^menu $item: Edit > [^:]*: enabled" <<<"$clicked" || fail "the Edit menu's $item is not enabled"
    done
    read -r before menu <<<"$(sed -nE 's/^windows shown: ([0-9]+), with the context menu ([0-9]+)$/\1 \2/p' "$home/hand.log")"
    [ "${menu:-0}" -gt "${before:-0}" ] || fail "the right-click opened no context menu"
    grep -qxF "windows shown after Escape: $before" "$home/hand.log" || fail "Escape did not close the context menu"
    keypads=$(grep -A1 '^window keypad:' <<<"$out" | grep -E '^shown: |: not open$' | sed 's/.*: //' | tr '\n' ' ')
    [ "$keypads" = "yes no " ] || [ "$keypads" = "yes not open " ] ||
      fail "the keypad palette's close box did not close it: $keypads"
    for shot in score_hand_click score_hand_drag; do
      "$bin/png_check" "$home/$shot.png" 600 400 0 || fail "the screenshot $shot does not show the score"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  hand-example)
    # The bundled score opens laid out and editable (no locked page) and a real click on a notehead
    # of its second bar makes that note the caret with its head selected.
    cat >"$home/script" <<SCRIPT
open $source/examples/little-score.opt
dump main
dump score
wait-file $home/click
dump score
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
await click || return 1
# Item 10: the first note of bar 2 (after the clef, key, time, three notes, the tempo, a bar line
# and its time mark).
click_head 10
step_done click
HAND
    run_with_hand 120
    grep -qF "editing is locked" "$home/stderr" && fail "the example opened with its editing locked"
    grep -qE '^item 10 \[[^]]*\]: chord quarter dots 0 voice 0 stem down heads \[16/0\]$' <<<"$out" ||
      fail "item 10 of the example is not the B4 that opens bar 2"
    clicked=$(sed -n "\|^waiting: $home/click\$|,\$p" <<<"$out")
    grep -qE '^caret item 10 .*: chord quarter .* heads \[16/0\]; selected heads 0$' <<<"$clicked" ||
      fail "the click did not make the note the caret with its head selected"
    ;;
  hand-stepper)
    # The bar rest sheet worked by a real pointer: a notehead of the bundled score clicked (the
    # caret), the sheet opened from its menu item, its stepper's up arrow clicked twice (2 to 4, the
    # number field following) and OK pressed by Return: the sheet ends with 4 in the field and the
    # stepper, and a bar rest of 4 bars stands in the score.
    cat >"$home/script" <<SCRIPT
open $source/examples/little-score.opt
dump main
dump score
wait-file $home/caret
menu menuCreateBarRestMultiple:
dump BarRestDialog
dump score
answer No
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
await caret || return 1
click_head 10
step_done caret
id=$(focused '^Multiple Bar Rest$') || return 1
sleep 0.1
# The up arrow: the last control of the number's row, at the right inside the 16-pixel border.
eval "$(xdotool getwindowgeometry --shell "$id")"
echo "sheet at $X,$Y ${WIDTH}x$HEIGHT"
for i in 1 2; do
  xdotool mousemove $((X + WIDTH - 30)) $((Y + 33)) click 1
  sleep 0.3
done
xdotool key Return
HAND
    run_with_hand 120
    grep -qxF "number: 4" <<<"$out" || fail "the stepper did not set the number to 4"
    grep -qxF "stepper: 4" <<<"$out" || fail "the stepper does not show 4"
    grep -qE '^(caret |selected )?item [0-9]+ \[[^]]*\]: bar rest 4 bars voice 0' <<<"$out" ||
      fail "OK made no bar rest of 4 bars"
    ;;
  hand-placed-text)
    # The text sheet of a new expression worked by a real keyboard and pointer: a notehead of the
    # bundled score clicked (the caret), Create > Text > Expression twice: the first sheet closed
    # by its close box (the score as before), the second accepted by Return (one expression).
    cat >"$home/script" <<SCRIPT
open $source/examples/little-score.opt
dump main
dump score
wait-file $home/caret
menu menuCreateTextExpression:
dump score
menu menuCreateTextExpression:
dump score
answer No
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
await caret || return 1
click_head 10
step_done caret
for how in box Return; do
  id=$(focused '^Text$') || { echo "Text: not shown"; return 1; }
  sleep 0.1
  if [ $how = box ]; then "$bin/x_close" "$id"; else xdotool key Return; fi
  sleep 0.5
done
HAND
    run_with_hand 120
    counts=$(awk '/^window score: / { n++ } /: expression / { c[n]++ } END { for (i = 1; i <= n; i++) printf "%d ", c[i] }' <<<"$out")
    [ "$counts" = "0 0 1 " ] || fail "expressions after placing, closing, accepting: $counts (want 0 0 1)"
    ;;
  hand-dialogs)
    # The dialogs closed by a real keyboard and pointer: the preferences window opened by its key
    # (Ctrl+,) and closed by Escape, by its Close button and by its close box (the message a window
    # manager's close button sends); the about box and the new-recording dialog, modal, each closed
    # by Escape and by its close box. The hand logs each window's coming and going.
    cat >"$home/script" <<SCRIPT
dump main
wait-file $home/preferences
menu menuAppAbout:
menu menuAppAbout:
menu menuFileInsertEmptyTrack:
menu menuFileInsertEmptyTrack:
dump waveview
answer No
quit
SCRIPT
    cat >"$home/hand" <<'HAND'
await preferences || return 1
content_origin >/dev/null
for how in Escape button box; do
  xdotool key ctrl+comma
  id=$(focused '^Preferences$') || { echo "Preferences: not opened by its key"; continue; }
  case $how in
    Escape) xdotool key Escape ;;
    button)
      # The Close button: the last of the row at the bottom right, inside the 16-pixel border.
      eval "$(xdotool getwindowgeometry --shell "$id")"
      xdotool mousemove $((X + WIDTH - 36)) $((Y + HEIGHT - 28)) click 1
      ;;
    box) "$bin/x_close" "$id" ;;
  esac
  gone "$id" && echo "Preferences: closed by $how" || echo "Preferences: still shown after $how"
  content_origin >/dev/null
done
step_done preferences
for title in 'About Melograver' 'New Recording'; do
  for how in Escape box; do
    id=$(focused "^$title\$") || { echo "$title: not shown"; continue; }
    if [ $how = Escape ]; then xdotool key Escape; else "$bin/x_close" "$id"; fi
    gone "$id" && echo "$title: closed by $how" || echo "$title: still shown after $how"
  done
done
HAND
    run_with_hand 120
    for closed in "Preferences: closed by Escape" "Preferences: closed by button" "Preferences: closed by box" \
      "About Melograver: closed by Escape" "About Melograver: closed by box" \
      "New Recording: closed by Escape" "New Recording: closed by box"; do
      grep -qxF "$closed" "$home/hand.log" || fail "not so: $closed"
    done
    grep -qxF "track: none" <<<"$out" || fail "a closed new-recording dialog made a track"
    ;;
  hand-sheets)
    # The score's sheets closed by a real keyboard and pointer: with the caret on a notehead of the
    # bundled score (a real click), each sheet opened from its menu twice, closed by Escape and then
    # by its close box; the score stays as it was.
    sheets=("menuPlayReverb:|Reverb" "menuCreateTuplet:|Tuplet" "menuCreateBarRestMultiple:|Multiple Bar Rest"
      "menuCreateKeySigByNumber:|Key Signature" "menuCreateTimeSig:|Time Signature" "menuCreateClef:|Clef"
      "menuCreateSymbol:|Symbol" "menuNotesTranspose:|Transpose" "menuNotesInsertBarOther:|Insert Bars")
    {
      printf 'open %s\ndump main\ndump score\nwait-file %s/caret\n' "$source/examples/little-score.opt" "$home"
      for sheet in "${sheets[@]}"; do printf 'menu %s\nmenu %s\n' "${sheet%%|*}" "${sheet%%|*}"; done
      printf 'dump score\nanswer No\nquit\n'
    } >"$home/script"
    {
      echo 'await caret || return 1'
      echo 'click_head 10'
      echo 'step_done caret'
      for sheet in "${sheets[@]}"; do printf '%s\n' "title='${sheet#*|}'"
        cat <<'HAND'
for how in Escape box; do
  id=$(focused "^$title\$") || { echo "$title: not shown"; continue; }
  if [ $how = Escape ]; then xdotool key Escape; else "$bin/x_close" "$id"; fi
  gone "$id" && echo "$title: closed by $how" || echo "$title: still shown after $how"
done
HAND
      done
    } >"$home/hand"
    run_with_hand 180
    for sheet in "${sheets[@]}"; do
      for how in Escape box; do
        grep -qxF "${sheet#*|}: closed by $how" "$home/hand.log" || fail "not so: ${sheet#*|} closed by $how"
      done
    done
    # Nothing was placed: the score's items after the sheets are those before them.
    items() { sed -E 's/^(caret |selected )+//; s/; selected heads.*//' | grep -E '^item ' | sort; }
    [ "$(sed -n '/^waiting: /q;p' <<<"$out" | items)" = "$(sed -n '/^waiting: /,$p' <<<"$out" | items)" ] ||
      fail "a closed sheet changed the score"
    ;;
  rip)
    printf 'dialog ok\ndrop %s\nwait-rips\nquit\n' "$source/examples/little-tune.wav" >"$home/script"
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
  dialogs)
    # The about box and the rip options dialog as real windows: each opened as the user opens it,
    # answered through its widgets, pictured while it is up (OUT_DIR, when given as a fourth
    # argument, keeps the pictures), and the rip options' effect found in the ripping queue.
    cp "$source/examples/little-tune.wav" "$home/tune.wav"
    cat >"$home/script" <<SCRIPT
dialog close
screenshot AboutDialog $home/dialog_about.png
menu menuAppAbout:
dialog aboutImage=click ok
menu menuAppAbout:
dump AboutDialog
dialog preset=4 fullSpeed=on fromS=2 toS=30 ok
screenshot RipOptionsDialog $home/dialog_rip_options.png
drop $home/tune.wav
quit
SCRIPT
    run_script 60
    echo "$out"
    # The second about box was closed by a click on its picture (it has no OK button: an answer
    # that reached its button would have failed the script).
    grep -qF "versionLabel: Version " <<<"$out" || fail "the about box shows no version"
    # Row 4 is the fifth entry (option bits 0x50); full speed leaves bit 0x100 clear.
    jobs=$(python3 "$source/tests/programs/queue_jobs.py" "$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat")
    echo "$jobs"
    [ "$jobs" = "tune.wav 0x59 2 30" ] || fail "the job does not carry the dialog's options"
    # Each picture has the dialog's size and the many shades of its anti-aliased text.
    for shot in dialog_about dialog_rip_options; do
      check=$("$bin/png_check" "$home/$shot.png" 400 280 0) || fail "the screenshot $shot does not show the dialog"
      echo "$shot: $check"
      [ "$(sed -n 's/.* \([0-9]*\) colours$/\1/p' <<<"$check")" -ge 200 ] || fail "the screenshot $shot shows no text"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  score-dialogs)
    cat >"$home/script" <<SCRIPT
open $source/examples/little-score.opt
screenshot ReverbDialog $home/dialog_reverb.png
dialog level="Concert Hall" ok
menu menuPlayReverb:
screenshot TupletDialog $home/dialog_tuplet.png
dialog tuplet=3:2 ok
menu menuCreateTuplet:
screenshot BarRestDialog $home/dialog_bar_rest.png
dialog number=4 ok
menu menuCreateBarRestMultiple:
screenshot KeySigDialog $home/dialog_key_signature.png
dialog type=Sharps number=2 ok
menu menuCreateKeySigByNumber:
screenshot TimeSigDialog $home/dialog_time_signature.png
dialog timeSig=6/8 ok
menu menuCreateTimeSig:
screenshot ClefDialog $home/dialog_clef.png
dialog tableView=Bass ok
menu menuCreateClef:
screenshot SymbolDialog $home/dialog_symbol.png
dialog tableView=Turn ok
menu menuCreateSymbol:
screenshot TransposeDialog $home/dialog_transpose.png
dialog instrument=0 diatonic=Second ok
menu menuNotesTranspose:
screenshot FindReplaceDialog $home/dialog_find_replace.png
dialog findText=rit. findStyle=Tempo replaceText="a tempo" cancel
menu menuEditFindAndReplace:
screenshot InstSetupDialog $home/dialog_instrument_setup.png
dialog tableView=0 close
context staff-names 10 100 Instruments...
answer No
quit
SCRIPT
    run_script 90
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
dump waveview
dialog timeSig=6/8 ok
menu menuCreateTimeSig:
dialog type=Flats number=1 ok
menu menuCreateKeySigByNumber:
screenshot TransposeDialog $home/dialog_transpose_tracks.png
dialog diatonic=Second chromatic=1 direction=Up ok
menu menuNotesTranspose:
dump waveview
answer No
quit
SCRIPT
    tracks=$(timeout 90 "${display[@]}" "$bin/melograver" --script "$home/script" 2>"$home/stderr")
    status=$?
    echo "$tracks"
    sed 's/^/stderr: /' "$home/stderr"
    [ "$status" = 0 ] || fail "status $status"
    # The dialogs' results in the MusicXML of a score: the tune's tracks get 6/8 from the time
    # signature sheet, the score made from them has its staff renamed through the set-up sheet and
    # the instrument chooser, and is transposed up a major second (C E G C to D F# A D, C major
    # to D major); then Tab steps to the first note, and a chord symbol placed on it gets D minor
    # seventh and a diagram from the chord sheet: base fret 3, the lowest string muted by a click
    # above the nut, the next held in the first fret space (the 3rd fret), the others open.
    cat >"$home/script" <<SCRIPT
dialog ok
open $source/examples/little-tune.wav
dialog timeSig=6/8 ok
menu menuCreateTimeSig:
menu menuFileCreateScore:
dialog tableView=0 rename=click close
dialog name=Lead ok
context staff-names 10 100 Instruments...
dialog instrument=0 direction=Up diatonic=Second chromatic=1 ok
menu menuNotesTranspose:
click score 400 400
key Tab
key Tab
key Tab
key Tab
screenshot ChordDiagramDialog $home/dialog_chord.png
dialog key=D type=m7 showChordDiagram=on fretScroll=3 diagram=20,25 diagram=40,44 ok
menu menuCreateTextChordSymbol:
panel $home/dialogs.xml
menu menuFileSaveAsXML:
answer No
answer No
quit
SCRIPT
    run_script 90
    xml=$(tr -d ' \r\n' <"$home/dialogs.xml" 2>/dev/null)
    has_xml() { grep -qF "$1" <<<"$xml" || fail "the MusicXML lacks $2: $1"; }
    has_xml "<part-name>Lead</part-name>" "the renamed staff"
    has_xml "<time><beats>6</beats><beat-type>8</beat-type></time>" "the 6/8 time signature"
    has_xml "<key><fifths>2</fifths>" "the key of D major"
    notes=$(grep -oE '<step>[A-G]</step>|<alter>-?[0-9]</alter>|<octave>[0-9]</octave>' "$home/dialogs.xml" |
      sed -E 's/<alter>1<\/alter>/#/; s/<[^>]*>//g' | tr -d '\n')
    [ "$notes" = "D4F#4A4D5" ] || fail "the transposed melody is $notes, not D4 F#4 A4 D5"
    has_xml "<harmony><root><root-step>D</root-step></root><kind>minor-seventh</kind><frame>" "the chord"
    has_xml "<frame-frets>5</frame-frets><first-fret>3</first-fret>" "the diagram's base fret"
    has_xml "<frame-note><string>5</string><fret>3</fret></frame-note></frame></harmony>" "the held string"
    [ "$(grep -c '<frame-note>' "$home/dialogs.xml")" = 5 ] || fail "the diagram does not mute one string"
    dtd=$source/../shared/musicxml-2.0/partwise.dtd
    if [ -f "$dtd" ]; then
      xmllint --noout --nonet --dtdvalid "$dtd" "$home/dialogs.xml" || fail "dialogs.xml is not valid"
    else
      echo "skipped the DTD check: $dtd not found"
    fi
    for shot in dialog_reverb dialog_tuplet dialog_bar_rest dialog_key_signature dialog_time_signature \
      dialog_clef dialog_symbol dialog_transpose dialog_find_replace dialog_instrument_setup \
      dialog_transpose_tracks dialog_chord; do
      check=$("$bin/png_check" "$home/$shot.png" 200 100 0) || fail "the screenshot $shot is too small"
      echo "$shot: $check"
      [ "$(sed -n 's/.*, \([0-9]*\) colours$/\1/p' <<<"$check")" -ge 100 ] 2>/dev/null ||
        fail "the screenshot $shot shows no text"
      [ -z "${4:-}" ] || cp "$home/$shot.png" "$4/"
    done
    ;;
  keypad)
    "$bin/audio_to_score" "$source/examples/little-tune.wav" --opt "$home/tune.opt" >/dev/null ||
      fail "the tune's score was not made"
    # A click on the first notehead makes it the caret.
    cat >"$home/script" <<SCRIPT
open $home/tune.opt
dump keypad
click score 203 184
dump keypad
screenshot score $home/keypad_score.png
screenshot keypad $home/keypad_crotchet.png
keypad press quaver
dump keypad
screenshot keypad $home/keypad_wide.png
dump score
panel $home/eighth.xml
menu menuFileSaveAsXML:
keypad press layout
key KP_Divide
key KP_8
dump keypad
screenshot keypad $home/keypad_numeric.png
panel $home/staccato.xml
menu menuFileSaveAsXML:
keypad hide
keypad show
dump keypad
answer No
quit
SCRIPT
    run_script 60
    dumps=$(sed -n '/^window keypad:/,/^on:/p' <<<"$out" | grep -v '^window keypad:' | tr '\n' ';')
    expected="shown: yes;size: 336x112;layout: wide;page: 6;voice: 1;lit:;on: voice1;"
    expected+="shown: yes;size: 336x112;layout: wide;page: 6;voice: 1;lit: 0(crotchet);on: voice1 crotchet;"
    expected+="shown: yes;size: 336x112;layout: wide;page: 6;voice: 1;lit: 1(quaver) 63(nobeam);"
    expected+="on: voice1 quaver nobeam;"
    # The numeric layout's first page has no beam cell: the no-beam code is lit without a cell on.
    for shown in 1 2; do
      expected+="shown: yes;size: 112x189;layout: numeric;page: 1;voice: 1;"
      expected+="lit: 1(quaver) 8(staccato) 13(sharp) 63(nobeam);on: tab1 voice1 staccato sharp quaver;"
    done
    [ "$dumps" = "$expected" ] || fail "the keypad showed: $dumps"
    grep -qE '^caret item 4 .*: chord eighth .* heads \[17/0\]' <<<"$out" || fail "the caret note is not an eighth"
    notes() { grep -oE '<step>[A-G]</step>|<alter>-?[0-9]</alter>|<type>[a-z0-9]+</type>' "$1" | sed -E 's/<[^>]*>//g' | tr '\n' ' '; }
    [ "$(notes "$home/eighth.xml")" = "C eighth E quarter G quarter C quarter eighth " ] ||
      fail "not an eighth C first: $(notes "$home/eighth.xml")"
    [ "$(notes "$home/staccato.xml")" = "C 1 eighth E quarter G quarter C quarter eighth " ] ||
      fail "not an eighth C# first: $(notes "$home/staccato.xml")"
    [ "$(grep -c '<staccato/>' "$home/staccato.xml")" = 1 ] || fail "not one staccato note"
    "$bin/png_check" "$home/keypad_wide.png" 336 112 0 || fail "the wide keypad is not pictured"
    "$bin/png_check" "$home/keypad_numeric.png" 112 189 0 || fail "the numeric keypad is not pictured"
    "$bin/png_check" "$home/keypad_score.png" 600 400 0 || fail "the score window is not pictured"
    cmp -s "$home/keypad_wide.png" "$home/keypad_numeric.png" && fail "the two layouts look the same"
    cmp -s "$home/keypad_wide.png" "$home/keypad_crotchet.png" && fail "the quaver clicked is not shown"
    [ -z "${4:-}" ] || cp "$home"/keypad_*.png "$4/"
    ;;
  unanswered)
    # A question in a scripted run with windows that no answer line meets: no modal box waits for
    # a person; the run ends at once with status 1 and the question on standard error. The same
    # for a modal dialog that no dialog line answers (the about box): no hand works the windows.
    # ends_unanswered TEXT WHAT: $home/script ends so, naming the question by TEXT on stderr.
    ends_unanswered() {
      local started=$SECONDS status
      timeout 60 "${display[@]}" "$bin/melograver" --script "$home/script" >/dev/null 2>"$home/stderr"
      status=$?
      sed 's/^/stderr: /' "$home/stderr"
      [ "$status" = 1 ] || fail "status $status after the unanswered $2, expected 1"
      [ $((SECONDS - started)) -lt 50 ] || fail "the run waited for the unanswered $2"
      grep -qF "$1" "$home/stderr" || fail "the $2 is not named"
      [ -e "$home/never.png" ] && fail "the script went on after the unanswered $2"
    }
    # (The rip options dialog that opening audio shows is answered first.)
    printf 'dialog ok\nopen %s\nquit\nscreenshot %s\n' "$source/examples/little-tune.wav" "$home/never.png" \
      >"$home/script"
    ends_unanswered "script:3: a message box had no answer line: " question
    printf 'menu menuAppAbout:\nscreenshot main %s\nquit\n' "$home/never.png" >"$home/script"
    ends_unanswered "melograver: $home/script:1: a dialog had no dialog line: AboutDialog" dialog
    ;;
  terminate)
    # The desktop ends the program with SIGTERM (log-out). A score named by a path relative to the
    # current folder opens in the window; SIGTERM then ends the program as Quit does (status 0, the
    # score's backup deleted) and the next start asks nothing. A run ended so while it holds a song
    # that was never saved (a MIDI import) keeps its backup for the next start to offer.
    cd "$source" || exit 1
    shared="$XDG_DATA_HOME/Quillmere/Quillmere Shared"
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\33\0\377\121\3\7\241\40\0\220\74\144\140\200\74\0\0\220\100\144\140\200\100\0\0\377\57\0' \
      >"$home/two notes.mid"
    # end_by_sigterm <backup> <file>: melograver opens the file in its window and is sent SIGTERM
    # once the backup is written; its exit status in $status.
    end_by_sigterm() {
      timeout -s KILL 60 "${display[@]}" "$bin/melograver" "$2" >/dev/null 2>"$home/stderr" &
      local runner=$! tries=0 program=""
      until [ -f "$shared/$1" ] || [ $tries -ge 450 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      [ -f "$shared/$1" ] || fail "$2 was not opened (no $1)"
      until [ -n "$program" ] || [ $tries -ge 500 ]; do
        program=$(pgrep -x melograver -P "$(pgrep -P $runner | tr '\n' ',' | sed 's/,$//')" | head -1)
        tries=$((tries + 1))
      done
      kill -TERM "$program"
      wait $runner
      status=$?
      sed 's/^/stderr: /' "$home/stderr"
    }
    end_by_sigterm _BackupFile_ examples/little-score.opt
    [ "$status" = 0 ] || fail "SIGTERM with a saved score: status $status, expected 0"
    [ -e "$shared/_BackupFile_" ] && fail "the score backup remains"
    printf 'dump main\n' >"$home/script"
    run_script 60
    grep -qF "did not stop normally" "$home/stderr" && fail "the next start asked to recover"
    end_by_sigterm BackupScore.qtl "$home/two notes.mid"
    [ "$status" = 143 ] || fail "SIGTERM with an unsaved song: status $status, expected 143"
    [ -e "$shared/BackupScore.qtl" ] || fail "the unsaved song's backup was not kept"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
exit $failed
