#!/usr/bin/env bash
# Hand-made wave files of three 8-bit channels, some with headers that contradict themselves, taken
# through every road a user has into the analysis: the tools, the command line, the script's open,
# a drop ripped by the worker and a recording that plays the file as the microphone. Each road ends
# within seconds with the file opened (two frames, no notes) or clearly refused; none may hang or
# crash.   odd_waves.sh <bin folder> <source folder>
set -uo pipefail
bin=$1
source=$2

source "$(dirname "$0")/fresh_home.sh" melo-odd-waves
cd "$source" || exit 1

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# run <expected status> <command...>: runs it for at most $limit seconds (60 unless a road's many
# rips need more), keeping its output in $out and $err.
limit=60
run() {
  local expected=$1
  shift
  out=$(timeout $limit "$@" 2>"$home/stderr")
  status=$?
  err=$(cat "$home/stderr")
  echo "\$ $*  (status $status)"
  [ -n "$out" ] && echo "$out" | grep -vE '^(note|item|menu) '
  [ -n "$err" ] && echo "$err" | sed 's/^/stderr: /'
  if [ "$status" = 124 ]; then
    fail "no end within $limit s"
  elif [ "$status" -ge 128 ]; then
    fail "ended by signal $((status - 128))"
  elif [ "$status" != "$expected" ]; then
    fail "status $status, expected $expected"
  fi
}
expect_out_has() { grep -qF -- "$1" <<<"$out" || fail "standard output lacks: $1"; }
expect_err_has() { grep -qF -- "$1" <<<"$err" || fail "standard error lacks: $1"; }

# wave <file> <channels> <block align> <bits> <data size> [chunk...]: a PCM wave at 44100 Hz with
# the given "fmt " fields (octal, one byte each), the chunks given, and a "data" chunk claiming
# <data size> bytes (4 octal escapes) that holds six.
wave() {
  local file=$1 channels=$2 align=$3 bits=$4 size=$5
  shift 5
  {
    printf 'fmt \020\0\0\0\1\0\'"$channels"'\0\104\254\0\0\314\4\2\0\'"$align"'\0\'"$bits"'\0'
    for chunk in "$@"; do printf '%b' "$chunk"; done
    printf 'data%b\200\214\170\202\156\226' "$size"
  } >"$home/body"
  local length
  length=$(($(stat -c %s "$home/body") + 4))
  {
    printf 'RIFF'
    printf "\\$(printf %03o $((length & 255)))\\$(printf %03o $((length >> 8)))\\0\\0WAVE"
    cat "$home/body"
  } >"$home/$file"
}
wave three.wav 3 3 10 '\06\0\0\0'                      # 3 channels of 8 bits, 2 frames: 50 bytes
wave wide.wav 3 3 20 '\06\0\0\0'                       # 16-bit samples in a block of 3 bytes
wave fact.wav 3 3 10 '\06\0\0\0' 'fact\04\0\0\0\02\0\0\0' # a "fact" chunk of 2 frames before the data
wave narrow.wav 3 1 10 '\06\0\0\0'                     # a block of 1 byte for 3 channels
wave past-end.wav 3 3 10 '\0350\03\0\0'                # data claimed 1000 bytes long, 6 there
[ "$(stat -c %s "$home/three.wav")" = 50 ] || fail "three.wav is not 50 bytes"
opened=(three wide fact)
refused=(narrow past-end)
unsupported="This wave file cannot be opened: its format is not supported."

for name in "${opened[@]}"; do
  run 0 "$bin/transcribe" "$home/$name.wav"
  [ "$out" = "onset_s,offset_s,frequency_hz,midi,cents,level_db,track,shown" ] || fail "notes from $name.wav"
  run 1 "$bin/audio_to_score" "$home/$name.wav" --pdf "$home/$name.pdf"
  expect_out_has "$home/$name.wav: 1 track, 2 frames (0.00 s at 44100 Hz), 0 notes"
  expect_err_has "There are no notes to make a score from."
  [ ! -e "$home/$name.pdf" ] || fail "a PDF of no notes"
done
for name in "${refused[@]}"; do
  run 1 "$bin/transcribe" "$home/$name.wav"
  expect_err_has "$unsupported"
  expect_err_has "transcribe: $home/$name.wav: not opened"
  run 1 "$bin/audio_to_score" "$home/$name.wav" --pdf "$home/$name.pdf"
  expect_err_has "$unsupported"
  [ ! -e "$home/$name.pdf" ] || fail "a PDF of a refused file"
done

# All five on the command line, then opened by the script's user one after another.
files=()
for name in "${opened[@]}" "${refused[@]}"; do files+=("$home/$name.wav"); done
run 1 "$bin/melograver" --headless "${files[@]}"
for name in "${opened[@]}"; do expect_out_has "$home/$name.wav: 1 track, 2 frames (0.00 s at 44100 Hz), 0 notes"; done
for name in "${refused[@]}"; do expect_err_has "melograver: $home/$name.wav: not opened"; done
for file in "${files[@]}"; do printf 'open %s\nanswer No\n' "$file"; done >"$home/open-script"
printf 'quit\n' >>"$home/open-script"
run 1 "$bin/melograver" --headless --script "$home/open-script"
for name in "${opened[@]}"; do expect_out_has "$home/$name.wav: 1 track, 2 frames (0.00 s at 44100 Hz), 0 notes"; done
expect_err_has "$unsupported"

# Dropped on the window: the worker rips the three it can read into projects and takes the block
# of 1 byte off the queue; the data that is not there is refused before it is queued.
for file in "${files[@]}"; do printf 'drop %s\n' "$file"; done >"$home/drop-script"
printf 'wait-rips 170000\nquit\n' >>"$home/drop-script"
limit=180
run 1 "$bin/melograver" --headless --script "$home/drop-script"
limit=60
for name in "${opened[@]}"; do
  [ -f "$XDG_DOCUMENTS_DIR/Melograver/Zuriva/$name.qtl" ] || fail "$name.wav was not ripped"
done
expect_err_has "veyra-zuriva: 'narrow' cannot be ripped and was taken off the ripping queue."
expect_err_has "Melograver: $unsupported"
expect_err_has "ripping jobs were lost"
[ ! -e "$XDG_DOCUMENTS_DIR/Melograver/Zuriva/past-end.qtl" ] || fail "a project of a refused file"

# Played as the microphone, in real time and as fast as possible: each take ends when Record is
# pressed again, and the program quits.
printf '%s\n' "input $home/three.wav" 'menu menuFileRecordAudio:' 'wait 1500' 'menu menuFileRecordAudio:' \
  'wait 3000' "input $home/wide.wav fast" 'menu menuFileRecordAudio:' 'wait 1500' 'menu menuFileRecordAudio:' \
  'wait 3000' 'dump waveview' 'answer No' 'quit' >"$home/record-script"
run 0 "$bin/melograver" --headless --script "$home/record-script"
expect_out_has "status: Recorded | "
# A second of a buzz on three channels, its take stopped and the program quit while the rest of
# it is still analysed: the quit waits for the analysis (on a loaded machine longer than a few
# seconds) instead of ending under its running workers.
{
  printf 'RIFF\360\4\2\0WAVEfmt \020\0\0\0\1\0\3\0\104\254\0\0\314\4\2\0\3\0\10\0data\314\4\2\0'
  perl -e 'print map { chr(($_ * 37) % 256) } 0 .. 132299'
} >"$home/buzz.wav"
printf '%s\n' "input $home/buzz.wav" 'menu menuFileRecordAudio:' 'wait 1500' 'menu menuFileRecordAudio:' 'quit' \
  >"$home/quit-script"
run 0 "$bin/melograver" --headless --script "$home/quit-script"
exit $failed
