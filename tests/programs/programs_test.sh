#!/usr/bin/env bash
# The built programs run as a user runs them: programs_test.sh <bin folder> <source folder> <case>
# Each case runs one command in a fresh HOME (with the XDG folders inside it), from the source
# folder, and checks its exit status, its standard output and its standard error.
set -uo pipefail
bin=$1
source=$2
case=$3

source "$(dirname "$0")/fresh_home.sh" melo-programs
mkdir -p "$home/a folder.wav"
printf 'not audio\n' >"$home/notes.wav"
printf 'not audio\n' >"$home/notes.txt"
printf 'not a score\n' >"$home/notes.opt"
cd "$source" || exit 1

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# run <expected status> <command...>: runs it, keeping its output in $out and $err.
run() {
  local expected=$1
  shift
  out=$("$@" 2>"$home/stderr")
  status=$?
  err=$(cat "$home/stderr")
  echo "\$ $*  (status $status)"
  [ -n "$out" ] && echo "$out"
  [ -n "$err" ] && echo "$err" | sed 's/^/stderr: /'
  [ "$status" = "$expected" ] || fail "status $status, expected $expected"
}
expect_out() { [ "$out" = "$1" ] || fail "standard output is not: $1"; }
expect_out_has() { grep -qF -- "$1" <<<"$out" || fail "standard output lacks: $1"; }
expect_err_has() { grep -qF -- "$1" <<<"$err" || fail "standard error lacks: $1"; }
expect_err_empty() { [ -z "$err" ] || fail "standard error is not empty"; }

# pitches <file.xml>: the exported MusicXML's notes in order, "C4" for a note, "rest" for a rest.
pitches() { grep -oE '<step>[A-G]</step>|<octave>[0-9]</octave>|<rest/>' "$1" | sed -E 's/<[^>]*>//g; s/^$/rest/' | tr -d '\n'; }

# head_in_view <item> <dump>: the score view's point (x y, 100 %, not scrolled) on the head of
# chord item <item> as `dump score` lists it: a document unit is 4/3 of a view pixel, and the head
# sits at the end of the chord's box away from its stem.
head_in_view() {
  local line l t r b
  line=$(grep -m1 -E "^item $1 \[[0-9-]+,[0-9-]+ [0-9-]+,[0-9-]+\]: chord " <<<"$2") || return 1
  read -r l t r b <<<"$(sed -E 's/^item [0-9]+ \[([0-9-]+),([0-9-]+) ([0-9-]+),([0-9-]+)\].*/\1 \2 \3 \4/' <<<"$line")"
  if grep -q 'stem down' <<<"$line"; then echo "$(((l + r) * 2 / 3)) $(((t + 4) * 4 / 3))"; else echo "$(((l + r) * 2 / 3)) $(((b - 4) * 4 / 3))"; fi
}

# two_notes_midi <path>: a format 0 file of two quarter notes (C4, then E4) at 120 beats a minute.
two_notes_midi() {
  {
    printf 'MThd\0\0\0\6\0\0\0\1\0\140'             # format 0, one track, 96 ticks a quarter
    printf 'MTrk\0\0\0\33\0\377\121\3\7\241\40'         # 27 bytes; tempo 500000 us a quarter
    printf '\0\220\74\144\140\200\74\0\0\220\100\144\140\200\100\0' # C4, then E4
    printf '\0\377\57\0'
  } >"$1"
}

case $case in
  example)
    # The bundled example, as the README runs it; start-up makes the folders and crash marker.
    run 0 "$bin/melograver" --headless examples/little-tune.wav
    expect_out "examples/little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5
  track 1: 122.3 bpm, 4/4, 1 bar
  track 1: instrument Guitar, 4 of 4 notes
  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; walk: staff 1 1 bar 4 notes; 4 quarters"
    expect_err_empty
    [ -f "$XDG_DATA_HOME/Quillmere/Quillmere Shared/crash_check.log" ] || fail "no crash marker"
    [ -d "$XDG_DOCUMENTS_DIR/Melograver/RipLists" ] || fail "no documents folder tree"
    ;;
  help)
    for program in melograver veyra-zuriva; do
      run 0 "$bin/$program" --help
      expect_out_has "usage: $program [--help] [--version]"
      expect_err_empty
      run 0 "$bin/$program" --version
      [[ $out =~ ^$program\ [0-9]+\.[0-9]+ ]] || fail "no version line"
    done
    ;;
  unknown-option)
    for program in melograver veyra-zuriva; do
      run 2 "$bin/$program" --bogus
      expect_out ""
      expect_err_has "$program: unknown option '--bogus'"
      expect_err_has "usage: $program"
    done
    run 2 "$bin/veyra-zuriva" examples/little-tune.wav
    expect_err_has "takes no arguments"
    ;;
  missing-file)
    run 1 "$bin/melograver" --headless nothere.wav
    expect_out ""
    expect_err_has "Could not open the file $source/nothere.wav: No such file or directory (2)"
    expect_err_has "melograver: nothere.wav: not opened"
    # The files that open are still summed up.
    run 1 "$bin/melograver" --headless nothere.wav examples/little-tune.wav
    expect_out "examples/little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5
  track 1: 122.3 bpm, 4/4, 1 bar
  track 1: instrument Guitar, 4 of 4 notes
  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; walk: staff 1 1 bar 4 notes; 4 quarters"
    ;;
  directory)
    run 1 "$bin/melograver" --headless "$home/a folder.wav"
    expect_out ""
    expect_err_has "Could not open the file $home/a folder.wav: Is a directory (21)"
    ;;
  non-audio)
    run 1 "$bin/melograver" --headless "$home/notes.wav"
    expect_out ""
    expect_err_has "This wave file cannot be opened: its format is not supported."
    expect_err_has "melograver: $home/notes.wav: not opened"
    run 1 "$bin/melograver" --headless "$home/notes.txt"
    expect_err_has "not a type of file melograver opens"
    # A PCM wave whose header gives a sample rate of 0 (mono, 16 bits, four samples).
    printf 'RIFF\054\000\000\000WAVEfmt \020\000\000\000\001\000\001\000\000\000\000\000\000\000\000\000\002\000\020\000data\010\000\000\000\000\000\000\000\000\000\000\000' \
      >"$home/rate0.wav"
    run 1 "$bin/melograver" --headless "$home/rate0.wav"
    expect_out ""
    expect_err_has "This wave file cannot be opened: its format is not supported."
    ;;
  score)
    # A score file is summed up by staves, pages and bars, then walked staff by staff (bars and
    # notes per staff, length in quarters); a damaged one is named, status 1.
    run 0 "$bin/melograver" --headless examples/little-score.opt
    expect_out "examples/little-score.opt: score: 1 staff, 1 page, 4 bars, version 5; Oboe (Ob.): C major; walk: staff 1 4 bars 11 notes; 16 quarters; MIDI: 1 track, 11 notes; drawn: 1 page"
    expect_err_empty
    run 1 "$bin/melograver" --headless "$home/notes.opt" examples/little-score.opt
    expect_out "examples/little-score.opt: score: 1 staff, 1 page, 4 bars, version 5; Oboe (Ob.): C major; walk: staff 1 4 bars 11 notes; 16 quarters; MIDI: 1 track, 11 notes; drawn: 1 page"
    expect_err_has "This file is not a score that can be read, or it is damaged."
    expect_err_has "melograver: $home/notes.opt: not opened"
      ;;
  preview)
    # A project whose tracks hold notation: the score preview's pass chooses the stems and
    # estimates each track's key (the clarinet's is the song's moved by its transposition).
    run 0 "$bin/melograver" --headless examples/preview-song.qtl
    expect_out "examples/preview-song.qtl: 3 tracks, 0 frames (0.00 s at 44100 Hz), 53 notes: G4 A4 B4 C5 F#4 F#4 D5 E5 D5 C#5 B4 A#4 G4 ...
  track 1: 120.0 bpm, 4/4, 4 bars
  track 2: 120.0 bpm, 4/4, 4 bars
  track 3: 120.0 bpm, 4/4, 4 bars
  track 1 (Clarinet): key +2, stems 2 up, 12 down, 0 not chosen
  track 2 (Violin): key +0, stems 8 up, 8 down, 0 not chosen
  track 3 (Piano): key +0, stems 3 up, 33 down, 0 not chosen"
    expect_err_empty
    run 0 "$bin/preview_sheet" examples/preview-song.qtl "$home/rows.png"
    [ -s "$home/rows.png" ] || fail "no PNG written"
    ;;
  midi)
    # A format 0 file of two quarter notes at 120 beats a minute opens into one track of notes;
    # a .mid file that is text is refused with the import's message.
    two_notes_midi "$home/two notes.mid"
    printf 'not midi\n' >"$home/notes.mid"
    run 0 "$bin/melograver" --headless "$home/two notes.mid"
    expect_out "$home/two notes.mid: 1 track, 67072 frames (1.40 s at 48000 Hz), 2 notes: C4 E4
  track 1: 119.7 bpm, 4/4, 1 bar"
    expect_err_empty
    # The current track's time signature at quit is the next start's (here still 4/4, which the
    # example's transcription expects): the refused file's run comes before the waltz's.
    run 1 "$bin/melograver" --headless "$home/notes.mid" examples/little-tune.wav
    expect_out "examples/little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5
  track 1: 122.3 bpm, 4/4, 1 bar
  track 1: instrument Guitar, 4 of 4 notes
  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; walk: staff 1 1 bar 4 notes; 4 quarters"
    expect_err_has "This file is not a MIDI file."
    expect_err_has "melograver: $home/notes.mid: not opened"
    # Six quarter notes in 3/4 at 90 beats a minute: the rhythm transcription after the import
    # reports the track's tempo (bar lines fall on analysis frames), metre and bars.
    {
      printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\103'        # 96 ticks a quarter; 67 bytes
      printf '\0\377\121\3\12\54\53\0\377\130\4\3\2\30\10'    # tempo 666667 us; 3/4
      for key in 74 76 77 74 76 77; do printf "\\0\\220\\$key\\144\\140\\200\\$key\\0"; done
      printf '\0\377\57\0'
    } >"$home/waltz.mid"
    run 0 "$bin/melograver" --headless "$home/waltz.mid"
    expect_out_has "  track 1: 89.9 bpm, 3/4, "
    # The same bars of G4 and D5 (keys written in octal): in the score the stem of G4, below the
    # treble staff's middle line, points up and that of D5, above it, down. (The import once left
    # its bars marked as failed ones, no stem was chosen and every stem pointed up.)
    {
      printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\103'
      printf '\0\377\121\3\12\54\53\0\377\130\4\3\2\30\10'
      for key in 103 112 103 112 103 112; do printf "\\0\\220\\$key\\144\\140\\200\\$key\\0"; done
      printf '\0\377\57\0'
    } >"$home/stems.mid"
    run 0 "$bin/audio_to_score" "$home/stems.mid" --musicxml "$home/stems.xml"
    expect_out_has "6 notes: G4 D5 G4 D5 G4 D5"
    [ "$(grep -o '<stem>[a-z]*</stem>' "$home/stems.xml" | tr -d '\n')" = "$(printf '<stem>up</stem><stem>down</stem>%.0s' 1 2 3)" ] ||
      fail "the stems do not follow the notes' places on the staff"
    # The developer tool detects the rhythm again and prints the bars of the track.
    run 0 "$bin/rhythm_dump" "$home/waltz.mid"
    expect_out_has "track 1: 3/4, "
    expect_out_has "  bar 1 [0.000, "
    ;;
  progress)
    # On a terminal the headless program shows the analysis percentage of an audio open as one
    # line rewritten in place, ended before the summary; through a pipe (every other case) none.
    run 0 script -qec "'$bin/melograver' --headless examples/little-tune.wav" /dev/null
    [[ "$out" == $'\rlittle-tune.wav: transcribing'*$' 100%\r\nexamples/little-tune.wav: 1 track, '* ]] ||
      fail "no progress line ended before the summary"
    ;;
  tools)
    # The developer tools name what they cannot read and create none of the program's folders.
    run 1 "$bin/project_dump" nothere.qtl
    expect_err_has "Could not open the file $source/nothere.qtl: No such file or directory (2)"
    run 1 "$bin/project_dump" "$home/a folder.wav"
    expect_err_has "Is a directory (21)"
    run 1 "$bin/project_dump" "$home/notes.wav"
    expect_err_has "The project file could not be read"
    run 2 "$bin/project_dump"
    run 0 "$bin/frame_peaks" --help
    expect_out_has "usage: frame_peaks"
    run 1 "$bin/frame_peaks" nothere.wav
    expect_err_has "frame_peaks: cannot open nothere.wav: No such file or directory"
    run 0 "$bin/frame_peaks" examples/little-tune.wav --blocks 1
    expect_out_has "# examples/little-tune.wav: 44100 Hz"
    run 0 "$bin/score_to_midi" examples/little-score.opt "$home/little-score.mid"
    [ "$(head -c 4 "$home/little-score.mid")" = MThd ] || fail "score_to_midi wrote no MIDI file"
    run 1 "$bin/score_to_midi" "$home/notes.opt" "$home/notes.mid.out"
    expect_err_has "score_to_midi: cannot read"
    [ ! -e "$home/notes.mid.out" ] || fail "score_to_midi wrote a file for a bad score"
    run 2 "$bin/score_to_midi" examples/little-score.opt
    [ ! -e "$XDG_DATA_HOME" ] || fail "a tool created $XDG_DATA_HOME"
    [ ! -e "$XDG_DOCUMENTS_DIR" ] || fail "a tool created $XDG_DOCUMENTS_DIR"
    # The road from audio (it starts the program, folders and all) to a score: the score made from the tune, checked, and written out.
    run 0 "$bin/audio_to_score" examples/little-tune.wav --musicxml "$home/tune.xml" --opt "$home/tune.opt" \
      --midi "$home/tune.mid"
    expect_out_has "  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; "
    grep -qF "<score-partwise" "$home/tune.xml" || fail "no MusicXML score"
    run 0 "$bin/melograver" --headless "$home/tune.opt"
    expect_out_has "score: 1 staff, 1 page, 1 bar, version 5"
    [ -s "$home/tune.mid" ] || fail "no MIDI file"
    run 1 "$bin/audio_to_score" nothere.wav
    expect_err_has "audio_to_score: nothere.wav: "
    # The tools that open audio say why a file did not open in melograver's words: a missing
    # file, a folder, a text file named .wav and an empty file.
    : >"$home/empty.wav"
    for file in nothere.wav "$home/a folder.wav" "$home/notes.wav" "$home/empty.wav"; do
      run 1 "$bin/melograver" --headless "$file"
      reason=$(grep -v '^melograver: ' <<<"$err")
      [ -n "$reason" ] || fail "melograver gives no reason for $file"
      for tool in audio_to_score transcribe; do
        run 1 "$bin/$tool" "$file"
        while IFS= read -r line; do
          expect_err_has "$line"
        done <<<"$reason"
        expect_err_has "$tool: $file: not opened"
      done
    done
    run 0 "$bin/audio_to_score" --help
    expect_out_has "write the score's staves as the tracks of a Standard MIDI File"
    # The analysis takes only a preset a window user can choose in the rip options dialog: by its
    # row, or one or twelve notes.
    for refused in "--max-notes 4" "--max-notes 0" "--rip-option 6" "--rip-option x"; do
      run 2 "$bin/audio_to_score" examples/little-tune.wav $refused
      expect_err_has "audio_to_score: refused value '${refused#* }' for ${refused% *}"
    done
    # The metre is one the new-recording dialog offers, chosen before the audio is opened: the
    # tune's rhythm is then found in 3/4 (two bars), and 4/4 is the tune as it opens by itself.
    for refused in "--time 5/4" "--time 3/16" "--time 3" "--time x/4" "--time 3/4/4"; do
      run 2 "$bin/audio_to_score" examples/little-tune.wav $refused
      expect_err_has "audio_to_score: refused value '${refused#* }' for ${refused% *}"
    done
    run 0 "$bin/audio_to_score" examples/little-tune.wav --time 3/4
    expect_out_has "  track 1: "
    expect_out_has "bpm, 3/4, 2 bars"
    expect_err_empty
    run 0 "$bin/audio_to_score" examples/little-tune.wav --time 4/4
    expect_out_has "bpm, 4/4, 1 bar"
    expect_out_has "walk: staff 1 1 bar 4 notes; 4 quarters"
    # A metre chosen first leaves the analysis the preset asked for: a held C major triad (2 s of
    # sines) is its three notes with the default preset, as without a metre, and the one-note
    # preset finds the same notes with a metre as without one.
    /usr/bin/python3 -c '
import math, struct, sys, wave
out = wave.open(sys.argv[1], "wb")
out.setnchannels(1), out.setsampwidth(2), out.setframerate(44100)
ramp = lambda n: min(1.0, n / 441.0, (88200 - n) / 4410.0)
out.writeframes(b"".join(struct.pack("<h", int(6000 * ramp(n) * sum(
    math.sin(2 * math.pi * f * n / 44100) for f in (261.63, 329.63, 392.0)))) for n in range(88200)))
' "$home/triad.wav"
    run 0 "$bin/audio_to_score" "$home/triad.wav" --time 3/4
    expect_out_has "3 notes: G4 E4 C4"
    run 0 "$bin/audio_to_score" "$home/triad.wav" --rip-option 0
    single=$(grep -o '[0-9]* notes: .*' <<<"$out")
    run 0 "$bin/audio_to_score" "$home/triad.wav" --rip-option 0 --time 3/4
    expect_out_has "$single"
    run 2 "$bin/transcribe" examples/little-tune.wav --max-notes 2
    expect_err_has "transcribe: refused value '2' for --max-notes"
    # The tune is one note at a time: with one note looked for it is the same four notes.
    run 0 "$bin/transcribe" examples/little-tune.wav --max-notes 1
    [ "$(grep -c ',1$' <<<"$out")" = 4 ] || fail "transcribe --max-notes 1 did not find the tune's four notes"
    ;;
  script)
    # The scripted user, headless: a file opened in the main window, a scroll, a screenshot and
    # the quit, its question answered.
    printf 'open %s\nscroll page-right\nscreenshot %s\nanswer No\nquit\n' "$source/examples/little-tune.wav" \
      "$home/shot.png" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5"
    # The quit asks about the opened audio, which is not saved as a project; nothing else is said.
    [ "$err" = "Warning: The audio has changes that are not saved. Save them first?" ] ||
      fail "standard error is not only the quit's question"
    "$bin/png_check" "$home/shot.png" 800 478 5000 || fail "the screenshot is blank"
    # A question that the script leaves without an answer line ends the run there with status 1,
    # within seconds: no one is there to answer it.
    printf 'open %s\nquit\nscreenshot %s\n' "$source/examples/little-tune.wav" "$home/never.png" >"$home/unanswered"
    run 1 timeout 60 "$bin/melograver" --headless --script "$home/unanswered"
    expect_err_has "unanswered:2: a message box had no answer line: Warning: The audio has changes that are not saved. Save them first?"
    [ -e "$home/never.png" ] && fail "the script went on after the unanswered question"
    # The metre chosen before the audio is opened: a first track inserted into the empty song
    # asks for it in the new-recording dialog (3/4 at the dialog's tempo), then its instrument;
    # the open clears that song (its question answered No) and finds the tune's rhythm in 3/4.
    printf 'dialog metre=2 ok\ndialog ok\nmenu menuFileInsertNewTrack:\nanswer No\nopen %s\nanswer No\nquit\n' \
      "$source/examples/little-tune.wav" >"$home/metre"
    run 0 "$bin/melograver" --headless --script "$home/metre"
    expect_out_has "bpm, 3/4, 2 bars"
    printf 'scroll sideways\n' >"$home/bad-script"
    run 2 "$bin/melograver" --headless --script "$home/bad-script"
    expect_err_has "not an action: scroll sideways"
    run 2 "$bin/melograver" --headless --script
    expect_err_has "option '--script' needs SCRIPT"
    ;;
  record)
    # The bundled tune recorded in real time through the file input device (the microphone of a
    # machine without a sound card): no notes a second into the take, notes before it ends, the
    # level meter shown (a screenshot with the tune's bars), and once finished the notes of
    # opening the file: the same four pitches, each starting within one analysis frame (11.6 ms).
    printf 'open %s\ndump waveview\nanswer No\nquit\n' "$source/examples/little-tune.wav" >"$home/open-script"
    run 0 "$bin/melograver" --headless --script "$home/open-script"
    opened=$(grep '^note ' <<<"$out")
    printf '%s\n' "input $source/examples/little-tune.wav" 'menu menuFileRecordAudio:' 'wait 1000' 'dump waveview' \
      'wait 600' "screenshot meter $home/meter.png" 'wait 3900' 'dump waveview' 'menu menuFileRecordAudio:' \
      'wait 4000' 'dump waveview' 'answer No' 'quit' >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    counts=$(grep '^notes in view: ' <<<"$out" | sed 's/notes in view: //' | tr '\n' ' ')
    read -r early late final <<<"$counts"
    [ "${early:-x}" = 0 ] || fail "notes a second into the take: $early"
    [ "${late:-0}" -gt 0 ] 2>/dev/null || fail "no notes before the take ended: $counts"
    [ "${final:-0}" = 4 ] || fail "not four notes once finished: $counts"
    recorded=$(awk '/^notes in view: /{n++} n==3 && /^note /' <<<"$out")
    [ "$(awk '{print $5, $6}' <<<"$recorded")" = "$(awk '{print $5, $6}' <<<"$opened")" ] ||
      fail "the recorded pitches are not the opened ones"
    paste <(awk '{split($3, t, "-"); print t[1]}' <<<"$recorded") <(awk '{split($3, t, "-"); print t[1]}' <<<"$opened") |
      awk '{d = $1 - $2; if (d < 0) d = -d; if (d > 0.0117) bad = 1} END {exit bad}' ||
      fail "an onset moved by more than one analysis frame"
    expect_err_has "Warning: The audio has changes that are not saved. Save them first?"
    # The meter is one colour until a level is drawn on it.
    "$bin/png_check" "$home/meter.png" 400 256 0 || fail "the meter screenshot shows no level"
    ;;
  record-unplugged)
    # The input device disappears 1.2 s into the take: the take ends by itself, what was captured
    # is kept and analysed (the first notes, none after 1.2 s) and the user is told.
    printf '%s\n' "input $source/examples/little-tune.wav fail-after 1.2" 'menu menuFileRecordAudio:' 'wait 6500' \
      'dump waveview' 'answer No' 'quit' >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_has "The input device disappeared: the recording was stopped. What was recorded so far is kept."
    expect_out_has "note 0: 0.023-"
    expect_out_has "C4 (60)"
    awk '/^note /{split($3, t, "-"); if (t[1] > 1.2) bad = 1} END {exit bad}' <<<"$out" || fail "a note after the end"
    ;;
  record-fast)
    # The tune played as a microphone as fast as possible, and the program quit in the middle of
    # the take: the take holds the tune's two seconds and no more (no silence run on at the
    # processor's speed), an overrun of the capture is told at most once, and the quit stops the
    # take and its analysis and ends the program normally.
    printf '%s\n' "input $source/examples/little-tune.wav fast" 'menu menuFileRecordAudio:' 'wait 3000' \
      'dump waveview' 'answer No' 'quit' >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    length=$(grep '^status: ' <<<"$out" | tail -n 1 | awk -F' [|] ' '{print $3}')
    awk -v t="$length" 'BEGIN {split(t, p, ":"); s = p[1] * 60 + p[2]; exit !(s >= 1.9 && s <= 2.0)}' ||
      fail "the take's length is not the tune's two seconds: '$length'"
    [ "$(grep -c 'capture ring full' <<<"$err")" -le 1 ] || fail "an overrun told more than once"
    ;;
  record-full-disk)
    # The disk of the working files fills up in the middle of a take (a small tmpfs, filled from
    # outside once the take holds two notes): the take stops, keeps what was written and analyses it, and says why.
    # Mounting needs root: elsewhere the case is skipped.
    mkdir -p "$home/disk"
    if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=128m tmpfs "$home/disk" 2>/dev/null; then
      echo "skipped: no tmpfs can be mounted here"
      exit 77
    fi
    trap 'umount "$home/disk"; rm -rf "$home"' EXIT
    export XDG_DATA_HOME=$home/disk
    printf '%s\n' "input $source/examples/little-tune.wav" 'menu menuFileRecordAudio:' 'wait 7000' \
      'dump waveview' 'answer No' 'quit' >"$home/script"
    # The disk fills once the take holds the first two notes (1.2 s of the tune's 16-bit samples in
    # the working wave file), however long the program took to start.
    (
      for _ in $(seq 300); do
        [ -n "$(find "$home/disk" -type f -size +$((44100 * 2 * 12 / 10 / 1024))k 2>/dev/null)" ] && break
        sleep 0.1
      done
      dd if=/dev/zero of="$home/disk/filler" bs=1M count=200 2>/dev/null
      sleep 4
      rm -f "$home/disk/filler"
    ) &
    run 0 "$bin/melograver" --headless --script "$home/script"
    wait
    expect_err_has "The disk is nearly full: the recording was stopped. What was recorded so far is kept."
    expect_out_has "C4 (60)"
    expect_out_has "E4 (64)"
    ;;
  waveview)
    # The waveform window's state as the scripted user reads it: the time span shown, the zoom,
    # the current track and the tune's four notes, each at its time and pitch; at 200 % around
    # the window's middle the span is half as long and the zoom reads 200 %.
    printf 'open %s\ndump waveview\nmenu menuViewZoomTo200:\ndump waveview\nanswer No\nquit\n' \
      "$source/examples/little-tune.wav" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "track 1 of 1: "
    expect_out_has "notes in view: 4"
    expect_out_has "note 0: 0.023-0.476 s C4 (60) 261.6 Hz"
    expect_out_has "note 3: 1.521-1.962 s C5 (72) 523.3 Hz"
    grep -qE '^waveview: time 0\.000 to [0-9.]+ s, zoom 100 %, scale log, ' <<<"$out" || fail "no view at 100 %"
    grep -qE '^waveview: time [0-9.]+ to [0-9.]+ s, zoom 200 %, scale log, ' <<<"$out" || fail "no view at 200 %"
    # The span shown at 200 % is half of the one at 100 %.
    spans=$(sed -n 's/^waveview: time \([0-9.]*\) to \([0-9.]*\) s.*/\1 \2/p' <<<"$out")
    awk 'NR == 1 { full = $2 - $1 } NR == 2 { half = $2 - $1 } END { d = full / 2 - half; exit !(d < 0.02 && d > -0.02) }' \
      <<<"$spans" || fail "the zoomed span is not half as long: $spans"
    ;;
  pointer)
    # The pointer over the waveform window (`point`): over the tune's first note the status line
    # names the note with its span, name and frequency; over empty ground above it, the pointer's
    # time, note name and frequency.
    printf 'open %s\npoint waveview 454 320\ndump waveview\npoint waveview 454 200\ndump waveview\nanswer No\nquit\n' \
      "$source/examples/little-tune.wav" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "status: Note from | 0:00.02 | 0:00.48 | C4 | 261.6 Hz"
    grep -qE '^status: Pointer at \| 0:00\.[0-9][0-9] \|  \| [A-G]#?[0-9] \| [0-9.]+ Hz$' <<<"$out" || fail "no pointer status"
    ;;
  score-edits)
    # The score window's Edit and Notes menu commands on the score made from the tune (four
    # quarters C4 E4 G4 C5): all selected and cut leaves the bar's rest; Undo gives the notes back;
    # all selected, copied, deleted and undone again, then hidden and shown by two Toggle
    # Invisibility commands. Each state is exported as MusicXML and checked against the DTD.
    o=$home/out
    mkdir -p "$o"
    run 0 "$bin/audio_to_score" examples/little-tune.wav --opt "$home/tune.opt"
    cat >"$home/script" <<SCRIPT
open $home/tune.opt
menu selectAll:
menu cut:
panel $o/cut.xml
menu menuFileSaveAsXML:
menu menuEditUndo:
panel $o/undone.xml
menu menuFileSaveAsXML:
menu selectAll:
menu copy:
menu clear:
menu menuEditUndo:
menu selectAll:
menu menuNotesToggleInvisibility:
menu menuNotesToggleInvisibility:
panel $o/shown.xml
menu menuFileSaveAsXML:
answer No
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    [ "$(pitches "$o/cut.xml")" = rest ] || fail "the cut left notes: $(pitches "$o/cut.xml")"
    [ "$(pitches "$o/undone.xml")" = C4E4G4C5 ] || fail "the undone cut is not the tune: $(pitches "$o/undone.xml")"
    [ "$(pitches "$o/shown.xml")" = C4E4G4C5 ] || fail "hidden and shown again is not the tune: $(pitches "$o/shown.xml")"
    dtd=$source/../shared/musicxml-2.0/partwise.dtd
    if [ -f "$dtd" ]; then
      for file in cut undone shown; do
        xmllint --noout --nonet --dtdvalid "$dtd" "$o/$file.xml" || fail "$file.xml is not valid"
      done
    else
      echo "skipped the DTD check: $dtd not found"
    fi
    [ "$err" = "Warning: The score has changes that are not saved. Save them first?" ] ||
      fail "standard error is not only the quit's question: $err"
    ;;
  score-save)
    # A score opened by the scripted user is edited by the pointer and keys and saved: the first
    # note of bar 2 (B4) clicked and raised a step by Up, the first note of bar 3 (E5) clicked and
    # deleted (its bar ends with a rest), File > Save. Opened again, the score holds both edits.
    cp examples/little-score.opt "$home/edited.opt"
    printf 'open %s\ndump score\nquit\n' "$home/edited.opt" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    read -r x1 y1 <<<"$(head_in_view 10 "$out")"
    read -r x2 y2 <<<"$(head_in_view 15 "$out")"
    cat >"$home/script" <<SCRIPT
open $home/edited.opt
click score $x1 $y1
key Up
click score $x2 $y2
key Delete
menu menuFileSave:
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_empty
    printf 'open %s\npanel %s\nmenu menuFileSaveAsXML:\nquit\n' "$home/edited.opt" "$home/edited.xml" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "walk: staff 1 4 bars 10 notes"
    [ "$(pitches "$home/edited.xml")" = D5E5C5C5C5D5D5C5G4restC5 ] ||
      fail "the saved score does not hold the edits: $(pitches "$home/edited.xml")"
    ;;
  edits)
    # The Edit menu on the tune's notes: all four selected and deleted, the deletion undone; all
    # selected, cut, the cut undone; all copied and pasted at the selection's start (each note
    # doubled), the paste undone. Each dump shows the notes the edit left. Last, Notes > Copy
    # Notes to Track copies them into a new track.
    cat >"$home/script" <<SCRIPT
open $source/examples/little-tune.wav
menu selectAll:
menu clear:
dump waveview
menu menuEditUndo:
dump waveview
menu selectAll:
menu cut:
dump waveview
menu menuEditUndo:
menu selectAll:
menu copy:
menu paste:
dump waveview
menu menuEditUndo:
dump waveview
menu selectAll:
menu menuNotesCopyNotesToTrack:
dump main
answer No
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    [ "$(grep '^notes in view: ' <<<"$out" | tr '\n' ' ')" = \
      "notes in view: 0 notes in view: 4 notes in view: 0 notes in view: 8 notes in view: 4 " ] ||
      fail "the note counts after the edits: $(grep '^notes in view: ' <<<"$out" | tr '\n' ' ')"
    # The paste doubles every note at its own time; the undo leaves the tune as it was opened.
    [ "$(grep -c '^note [0-9]: 0.023-0.476 s C4 (60) 261.6 Hz$' <<<"$out")" = 4 ] ||
      fail "the pasted C4 is not beside the first"
    [ "$(grep -c '^note 7: 1.521-1.962 s C5 (72) 523.3 Hz$' <<<"$out")" = 1 ] || fail "no eighth note after the paste"
    [ "$(grep -A4 '^notes in view: 4$' <<<"$out" | tail -n 4)" = "note 0: 0.023-0.476 s C4 (60) 261.6 Hz
note 1: 0.511-0.975 s E4 (64) 329.6 Hz
note 2: 1.010-1.474 s G4 (67) 392.0 Hz
note 3: 1.521-1.962 s C5 (72) 523.3 Hz" ] || fail "the undone paste did not give the tune back"
    [ "$err" = "Warning: The audio has changes that are not saved. Save them first?" ] ||
      fail "standard error is not only the quit's question: $err"
    # Copying the notes to a track: none is marked, so a new one after the first takes them.
    expect_out_has "song: 2 tracks"
    expect_out_has "track 2: 4 notes: C4 at 2, E4 at 44, G4 at 87, C5 at 131"
    ;;
  tracks)
    # The tune ripped into a project of one capture track: Notes > Transcribe asks first (few
    # instruments were assigned by hand), then moves its notes, all recognised as one instrument,
    # into a new track of that instrument, and the emptied capture track stays after it. Track >
    # Insert New Track adds a track after the current one, filled with bars; undo takes it out.
    printf 'drop %s\nwait-rips\nquit\n' "$source/examples/little-tune.wav" >"$home/rip-script"
    run 0 "$bin/melograver" --headless --script "$home/rip-script"
    project=$XDG_DOCUMENTS_DIR/Melograver/Zuriva/little-tune.qtl
    [ -f "$project" ] || fail "no ripped project"
    printf 'open %s\nanswer Yes\nmenu menuNotesTranscribe:\ndump main\nmenu menuFileInsertNewTrack:\ndump main\nmenu menuEditUndo:\ndump main\nanswer No\nquit\n' \
      "$project" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    [ "$(grep '^song: ' <<<"$out" | tr '\n' ' ')" = "song: 2 tracks song: 3 tracks song: 2 tracks " ] ||
      fail "the track counts: $(grep '^song: ' <<<"$out" | tr '\n' ' ')"
    [ "$(grep -c '^track 1: 4 notes: C4 at 2, E4 at 44, G4 at 87, C5 at 131$' <<<"$out")" = 3 ] ||
      fail "the tune's notes are not in the first track"
    [ "$(grep -c '^track 2: 0 notes$' <<<"$out")" = 2 ] || fail "the capture track is not left empty"
    grep -qE '^track 2: 120 notes: B4 at 0, ' <<<"$out" || fail "the inserted track has no bars of notes"
    expect_out_has "track 3: 0 notes"
    [ "$err" = "Warning: Few notes have been given an instrument by hand. The separation works best after you have assigned instruments to a few notes of each instrument. Separate the instruments into tracks now?
Warning: The audio has changes that are not saved. Save them first?" ] || fail "standard error is not the two questions: $err"
    ;;
  create-menu)
    # The Create menu on the score window: with no caret every command builds its object and the
    # placing pointer shows, the score itself unchanged until the placing click; nothing is reported.
    {
      printf 'open %s\ndump score\n' "$source/examples/little-score.opt"
      printf 'menu %s\n' menuCreateBarlineDouble: menuCreateClef: menuCreateKeySigMaj3: menuCreateKeySigByNumber: \
        menuCreateTimeSig: menuCreateBarRestOne: menuCreateBarRestMultiple: menuCreateSymbol: menuCreateTuplet: \
        menuCreateLineCrescendo: menuCreateLineSlurAbove: menuCreateLineRepeatEnding: menuCreateTextLyrics: \
        menuCreateTextChordSymbol: menuCreateTextFingering: menuCreateChordDiagram: menuCreateRehearsalMark: \
        menuCreateTextTitle:
      printf 'dump score\ndump main\nquit\n'
    } >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_empty
    [ "$(grep '^placing: ' <<<"$out" | tr '\n' ' ')" = "placing: no placing: yes " ] ||
      fail "the placing pointer: $(grep '^placing: ' <<<"$out" | tr '\n' ' ')"
    expect_out_has "score: little-score, 1 staff, 1 page, 4 bars; walk: staff 1 4 bars 11 notes; 16 quarters"
    ;;
  score-pop-ups)
    # The score window's keys K and L pop up its key-signature and line menus at the pointer; the
    # item chosen builds its object, which waits for the placing click (the placing pointer shows).
    # A choice with no pop-up shown, or of an item the menu does not have, is refused.
    for pop in "k|3 sharps" "l|Crescendo"; do
      printf 'open %s\ndump score\nkey %s\nchoose %s\ndump score\nquit\n' \
        "$source/examples/little-score.opt" "${pop%%|*}" "${pop#*|}" >"$home/script"
      run 0 "$bin/melograver" --headless --script "$home/script"
      expect_err_empty
      [ "$(grep '^placing: ' <<<"$out" | tr '\n' ' ')" = "placing: no placing: yes " ] ||
        fail "the placing pointer after ${pop#*|}: $(grep '^placing: ' <<<"$out" | tr '\n' ' ')"
    done
    printf 'open %s\nchoose Crescendo\nkey l\nchoose 3 sharps\ndump score\nquit\n' "$source/examples/little-score.opt" \
      >"$home/script"
    run 1 "$bin/melograver" --headless --script "$home/script"
    expect_err_has "script:2: no pop-up menu is shown"
    expect_err_has "script:4: the pop-up menu has no enabled item 3 sharps"
    expect_out_has "placing: no"
    ;;
  menu)
    # The main menu, headless: every item listed by `dump main` in menu order with its state; a
    # chosen View item checked afterwards; items that are disabled or unknown refused.
    printf 'open %s\ndump main\nmenu menuViewBadTiming:\nmenu copy:\nmenu menuNoSuchItem:\ndump main\n' \
      "$source/examples/little-tune.wav" >"$home/menu-script"
    run 1 "$bin/melograver" --headless --script "$home/menu-script"
    [ "$(grep -c '^menu ' <<<"$out")" = 316 ] || fail "the two dumps do not list every menu item"
    menus=$(grep '^menu ' <<<"$out" | head -158)
    [ "$(head -1 <<<"$menus")" = "menu menuAppAbout: Melograver > About Melograver: enabled" ] ||
      fail "the menu does not start with the About item"
    # Help holds the guide that ships with the program alone; the scanned page has no window here.
    [ "$(tail -1 <<<"$menus")" = "menu menuHelpGlyphanoteHelp: Help > Melograver Help: enabled" ] ||
      fail "the menu does not end with the help item"
    expect_out_has "menu menuWindowScannedPage: Window > Scanned Page: disabled"
    # The tune shows in the waveform window: nothing selected to copy, one track to keep.
    expect_out_has "menu copy: Edit > Copy: disabled"
    expect_out_has "menu selectAll: Edit > Select All: enabled"
    expect_out_has "menu menuEditDeleteCurrentTrack: Edit > Delete Current Track: disabled"
    expect_out_has "menu menuFileCreateScore: File > Create Score: enabled"
    expect_out_has "menu menuFilePrint: File > Print…: disabled"
    expect_out_has "menu menuWindowWaveView: Window > Tracks: enabled, checked"
    expect_out_has "menu menuCreateKeySigMaj8: Create > Key Signature > Major > C major (no sharps or flats): enabled"
    [ "$(grep -c '^menu menuViewBadTiming: View > Bad Timing: enabled$' <<<"$out")" = 1 ] ||
      fail "Bad Timing was not unchecked before it was chosen"
    expect_out_has "menu menuViewBadTiming: View > Bad Timing: enabled, checked"
    expect_err_has "menu-script:4: the menu item is disabled: copy:"
    expect_err_has "menu-script:5: no such menu item: menuNoSuchItem:"
    ;;
  notes-menu)
    # Every command of the Notes menu on the tune's four notes, all selected: the volume commands
    # in turn (the last sets each note to 50 %, level 10361), the pitch commands, then the join
    # makes one note of the four and Strip Ends moves it to the start. The projects saved on the
    # way show the levels and the joined note.
    o=$home/out
    mkdir -p "$o"
    {
      printf 'open %s\nmenu selectAll:\n' "$source/examples/little-tune.wav"
      printf 'menu %s\n' menuNotesVolumeDouble: menuNotesVolumeHalve: menuNotesVolumeIncrease3dB: \
        menuNotesVolumeDecrease3dB: menuNotesVolumeSetTo25: menuNotesVolumeSetTo75: menuNotesVolumeSetTo100: \
        menuNotesVolumeSetTo50: menuNotesPitchQuantize: menuNotesPitchFlatten: menuNotesPitchSlideUp: \
        menuNotesPitchSlideDown: menuNotesPitchAddVibrato:
      printf 'panel %s\nmenu menuFileSaveAs:\n' "$o/volume"
      printf 'menu menuNotesJoinNotes:\nmenu menuEditStripEndsOfTrack:\ndump waveview\n'
      printf 'panel %s\nmenu menuFileSaveAs:\nquit\n' "$o/joined"
    } >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_empty
    expect_out_has "notes in view: 1"
    expect_out_has "note 0: 0.000-1.939 s"
    levels=$("$bin/project_dump" "$o/volume.qtl" | awk -F, 'NR > 1 { print $7 }' | sort -u)
    [ "$levels" = 10361 ] || fail "the notes are not at 50 %: $levels"
    [ "$("$bin/project_dump" "$o/joined.qtl" | tail -n +2 | cut -d, -f1-5)" = "0,0,0,0.0000,1.9389" ] ||
      fail "the joined note is not one note from 0 to 1.9389 s"
    ;;
  play)
    # The Play menu, headless (the null sound output: no device): play, pause, resume and stop a
    # track, play the score preview, then the score made from it. The first play says once that
    # there is no device; every play runs on without sound and nothing waits for a device.
    two_notes_midi "$home/two notes.mid"
    printf 'menu %s\n' menuPlayPlayTrack: menuPlayPlayTrack: menuPlayPlayTrack: menuPlayStop: \
      menuPlayPlayPause: menuPlayStop: menuFileCreateScore: menuPlayPlayPause: menuPlayStop: >"$home/play-script"
    run 0 timeout 60 "$bin/melograver" --headless --script "$home/play-script" "$home/two notes.mid"
    expect_out_has "$home/two notes.mid: 1 track, 67072 frames (1.40 s at 48000 Hz), 2 notes: C4 E4"
    [ "$(grep -c 'No sound output device could be opened. Playback goes on without sound.' <<<"$err")" = 1 ] ||
      fail "the missing device was not said once for the run"
    # The temporary MIDI file of playback is gone after the stops.
    [ -z "$(find "$home" -name 'Temp0001*')" ] || fail "Temp0001 is left behind"
    ;;
  context-menu)
    # A menu click in a window that is not shown is refused, an item the menu lacks is not chosen;
    # the script goes on after each and ends with status 1. A click without an item is not an action.
    printf 'open %s\ncontext score 10 20 Title\ncontext waveview 10 20 No Such Item\ndump main\nanswer No\nquit\n' \
      "$source/examples/little-tune.wav" >"$home/script"
    run 1 "$bin/melograver" --headless --script "$home/script"
    expect_err_has "$home/script:2: the score window is not shown"
    expect_err_has "$home/script:3: the context menu has no enabled item No Such Item"
    expect_out_has "window main: Melograver - little-tune.wav"
    printf 'context waveview 10\n' >"$home/bad-script"
    run 2 "$bin/melograver" --headless --script "$home/bad-script"
    expect_err_has "not an action: context waveview 10"
    ;;
  desktop-file)
    # The desktop file passes the chosen files to the program as its command line.
    desktop-file-validate resources/melograver.desktop || fail "the desktop file is not valid"
    grep -qxF 'Exec=melograver %F' resources/melograver.desktop || fail "the desktop file does not pass %F"
    ;;
  devices)
    # A start on a machine that lists fewer devices than the stored choices: the choices come
    # back clamped at quit, and working files left by an earlier run are gone after the start.
    mkdir -p "$XDG_CONFIG_HOME/melograver" "$XDG_DATA_HOME/Quillmere/Quillmere Shared"
    printf 'TL Recording Device.=3\nTL Use MIDI Recording Device.=True\n' \
      >>"$XDG_CONFIG_HOME/melograver/preferences.conf"
    left="$XDG_DATA_HOME/Quillmere/Quillmere Shared"
    printf 'left\n' >"$left/TL.wav"
    printf 'left\n' >"$left/0000.fw"
    run 0 "$bin/melograver" --headless
    expect_out "melograver: started and stopped"
    expect_err_empty
    for line in 'TL Recording Device.=0' 'TL Use MIDI Recording Device.=False' 'TL Application Active.=True'; do
      grep -qxF "$line" "$XDG_CONFIG_HOME/melograver/preferences.conf" || fail "settings lack: $line"
    done
    [ -e "$left/TL.wav" ] && fail "TL.wav was left"
    [ -e "$left/0000.fw" ] && fail "0000.fw was left"
    ;;
  quit)
    # Quitting with unsaved audio asks first: Cancel keeps the program running (the next action
    # still runs), No ends it there (the action after it never runs).
    printf 'open %s\nanswer Cancel\nquit\nscreenshot %s\nanswer No\nquit\nscreenshot %s\n' \
      "$source/examples/little-tune.wav" "$home/kept.png" "$home/never.png" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "little-tune.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5"
    expect_err_has "$home/script:3: the quit was cancelled"
    [ "$(grep -c 'The audio has changes that are not saved' <<<"$err")" = 2 ] || fail "not asked twice"
    [ "$(grep -c 'the quit was cancelled' <<<"$err")" = 1 ] || fail "the second quit did not end it"
    [ -s "$home/kept.png" ] || fail "the action after the cancelled quit did not run"
    [ -e "$home/never.png" ] && fail "the script went on after the quit"
    shared="$XDG_DATA_HOME/Quillmere/Quillmere Shared"
    [ -e "$shared/BackupScore.qtl" ] && fail "a project backup remains"
    [ -e "$shared/_BackupFile_" ] && fail "a score backup remains"
    ;;
  close)
    # File > Close of the waveform window asks about the unsaved audio: Cancel keeps the song and
    # the program; No empties the song and the program goes on (the actions after it run).
    printf '%s\n' "open $source/examples/little-tune.wav" 'answer Cancel' 'menu menuFileClose:' 'dump waveview' \
      'answer No' 'menu menuFileClose:' 'dump main' "screenshot $home/after.png" 'quit' >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    [ "$(grep -c 'The audio has changes that are not saved' <<<"$err")" = 2 ] || fail "not asked at each close"
    expect_out_has "notes in view: 4"
    expect_out_has "song: 0 tracks"
    [ -s "$home/after.png" ] || fail "the program did not go on after the close"
    ;;
  musicxml)
    # A score exported as MusicXML 2.0 by the developer tool; a target that cannot be written fails.
    run 0 "$bin/score_to_musicxml" examples/little-score.opt "$home/little.xml"
    expect_err_empty
    grep -qF '<score-partwise version="2.0">' "$home/little.xml" || fail "no MusicXML in little.xml"
    dtd=$source/../shared/musicxml-2.0/partwise.dtd
    if [ -f "$dtd" ]; then
      xmllint --noout --nonet --dtdvalid "$dtd" "$home/little.xml" || fail "little.xml is not valid"
    else
      echo "skipped the DTD check: $dtd not found"
    fi
    run 1 "$bin/score_to_musicxml" examples/little-score.opt "$home/no folder/little.xml"
    expect_err_has "score_to_musicxml: cannot write $home/no folder/little.xml"
    # The same score as NIFF: a big-endian RIFF form of type NIFF whose size is the file's.
    run 0 "$bin/score_to_niff" examples/little-score.opt "$home/little.nif"
    expect_err_empty
    [ "$(head -c 4 "$home/little.nif")" = RIFX ] || fail "little.nif is not a RIFX form"
    [ "$(dd if="$home/little.nif" bs=1 skip=8 count=4 2>/dev/null)" = NIFF ] || fail "little.nif is not NIFF"
    size=$(od -An -tu1 -j4 -N4 "$home/little.nif" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$((size + 8))" = "$(stat -c %s "$home/little.nif")" ] || fail "the form's size is not the file's"
    ;;
  score-pages)
    # A score's pages drawn by the developer tool into a PDF with the music font embedded, and as
    # PNG images; the road from audio draws its score's pages too.
    run 0 "$bin/score_to_pdf" examples/little-score.opt "$home/little.pdf" --png "$home/pages"
    expect_out_has "examples/little-score.opt: 1 pages drawn"
    head -c 5 "$home/little.pdf" | grep -qF '%PDF-' || fail "little.pdf is no PDF"
    grep -aqF "/FontFile" "$home/little.pdf" || fail "no font embedded in little.pdf"
    [ -s "$home/pages/page-001.png" ] || fail "no PNG of page 1"
    if command -v pdftoppm >/dev/null; then
      pdftoppm -r 20 -png "$home/little.pdf" "$home/read" || fail "pdftoppm cannot read little.pdf"
    fi
    run 1 "$bin/score_to_pdf" "$home/notes.opt" "$home/notes.pdf"
    expect_err_has "score_to_pdf: cannot read $home/notes.opt"
    run 1 "$bin/score_to_pdf" examples/little-score.opt "$home/no folder/little.pdf"
    expect_err_has "score_to_pdf: cannot write $home/no folder/little.pdf"
    run 0 "$bin/audio_to_score" examples/little-tune.wav --pdf "$home/tune.pdf"
    head -c 5 "$home/tune.pdf" | grep -qF '%PDF-' || fail "tune.pdf is no PDF"
    # A MIDI file's tracks make their score as the Create Score command does: the triplets and
    # the ties across bar lines come through to the MusicXML and the drawn page.
    python3 "$source/docs/compare/make_midi.py" "$home"
    run 0 "$bin/audio_to_score" "$home/triplets_ties.mid" --musicxml "$home/triplets.xml" --pdf "$home/triplets.pdf"
    [ "$(grep -c '<time-modification>' "$home/triplets.xml")" = 6 ] || fail "not two triplets of three"
    grep -q '<tie type="start"' "$home/triplets.xml" || fail "no tie across a bar line"
    head -c 5 "$home/triplets.pdf" | grep -qF '%PDF-' || fail "triplets.pdf is no PDF"
    ;;
  print)
    # The scripted user prints pages 1-2 of the bundled score (it has one page) to a PDF file:
    # the same notes, drawn nearly alike, as the developer tool's PDF of the score.
    cat >"$home/script" <<SCRIPT
open examples/little-score.opt
print $home/printed.pdf 1 2
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_empty
    head -c 5 "$home/printed.pdf" | grep -qF '%PDF-' || fail "printed.pdf is no PDF"
    [ ! -e "$home/printed.pdf.tmp" ] || fail "the print left its temporary file"
    # A link planted beside the target is never written through: the print replaces only its file.
    printf 'victim\n' >"$home/victim"
    ln -s "$home/victim" "$home/linked.pdf.tmp"
    printf 'open examples/little-score.opt\nprint %s\nquit\n' "$home/linked.pdf" >"$home/link-script"
    run 0 "$bin/melograver" --headless --script "$home/link-script"
    head -c 5 "$home/linked.pdf" | grep -qF '%PDF-' || fail "linked.pdf is no PDF"
    [ "$(cat "$home/victim")" = victim ] || fail "the print wrote through the link"
    [ -L "$home/linked.pdf.tmp" ] || fail "the link was replaced"
    run 0 "$bin/score_to_pdf" examples/little-score.opt "$home/tool.pdf"
    if command -v pdftoppm >/dev/null && command -v python3 >/dev/null; then
      pdfinfo "$home/printed.pdf" | grep -qE "^Pages: +1$" || fail "printed.pdf is not one page"
      # The same glyphs in the same order (pdftotext's line breaks follow the slightly other scale).
      [ "$(pdftotext "$home/printed.pdf" - | tr -d '[:space:]')" = "$(pdftotext "$home/tool.pdf" - | tr -d '[:space:]')" ] ||
        fail "the printed page shows other glyphs than the tool's"
      pdftoppm -r 150 -gray "$home/printed.pdf" "$home/printed"
      pdftoppm -r 150 -gray "$home/tool.pdf" "$home/tool"
      # The print fits the page into the paper's printable area, so that a page much wider than
      # tall (a created page ends a margin below its music) comes out a little smaller than the
      # tool draws it: the inked box of each page is mapped onto the other's (by at most 3 % of
      # scale), and pixels darker than mid-grey in one page with none within two pixels (at 150 dpi)
      # where the other page has them are at most 5 % of its ink.
      python3 - "$home/printed-1.pgm" "$home/tool-1.pgm" <<'PY' || fail "the printed page differs from the tool's"
import sys
def read(path):
    data = open(path, "rb").read().split(b"\n", 3)
    w, h = map(int, data[1].split())
    ink = {(i % w, i // w) for i, v in enumerate(data[3]) if v < 128}
    return (w, h), ink
def box(ink):
    xs, ys = [x for x, _ in ink], [y for _, y in ink]
    return min(xs), min(ys), max(xs), max(ys)
def missing(ink, onto, src, dst):
    sx = (dst[2] - dst[0]) / max(1, src[2] - src[0])
    sy = (dst[3] - dst[1]) / max(1, src[3] - src[1])
    n = 0
    for x, y in ink:
        u, v = round(dst[0] + (x - src[0]) * sx), round(dst[1] + (y - src[1]) * sy)
        if not any((u + i, v + j) in onto for i in range(-2, 3) for j in range(-2, 3)):
            n += 1
    return n
(size_a, a), (size_b, b) = read(sys.argv[1]), read(sys.argv[2])
if size_a != size_b or len(a) < 500 or len(b) < 500:
    print("sizes", size_a, size_b, "ink", len(a), len(b))
    sys.exit(1)
ba, bb = box(a), box(b)
scale = (ba[2] - ba[0]) / (bb[2] - bb[0])
miss_a, miss_b = missing(a, b, ba, bb), missing(b, a, bb, ba)
print("ink", len(a), len(b), "scale %.3f" % scale, "missing", miss_a, miss_b)
sys.exit(0 if 0.97 <= scale <= 1.0 and miss_a <= len(a) // 20 and miss_b <= len(b) // 20 else 1)
PY
    fi
    # A file that cannot be written is reported and the script fails; without a score there is
    # nothing to print.
    printf 'open examples/little-score.opt\nprint %s\nquit\n' "$home/no folder/p.pdf" >"$home/bad-script"
    run 1 "$bin/melograver" --headless --script "$home/bad-script"
    expect_err_has "no printer could be reached, or the file could not be written"
    expect_err_has "the print could not be written to $home/no folder/p.pdf"
    printf 'print %s\nquit\n' "$home/none.pdf" >"$home/empty-script"
    run 1 "$bin/melograver" --headless --script "$home/empty-script"
    expect_err_has "there is no score to print"
    [ ! -e "$home/none.pdf" ] || fail "a print without a score wrote a file"
    ;;
  sidebar)
    # The sidebar lists the rips: two dropped files queued, then both finished (the first to finish
    # opened by the rip poll: the workers rip them side by side, so either) and ordered by name;
    # the next run finds them in the rip list, and a click on the tone's row opens it, a click on
    # its project button opens its project as the song.
    sox -n -r 44100 -b 16 "$home/la.wav" synth 1.5 sine 440 vol 0.5 || fail "sox could not write a tone"
    printf 'drop %s\ndrop %s\ndump sidebar\nwait-rips\ndump sidebar\ndump main\nquit\n' \
      "$source/examples/little-tune.wav" "$home/la.wav" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    queued=$(sed -n '1,/^list Ripped/p' <<<"$out")
    grep -qxF "list Ripping: 2 rips" <<<"$queued" || fail "the dropped files are not listed as ripping"
    grep -qE '^  row 2: la: (queued|[0-9]+ % ripped), project$' <<<"$queued" || fail "no row for the tone"
    grep -qxF "list Ripped: 0 rips" <<<"$queued" || fail "a rip was finished at once"
    finished=$(sed -n '/^list Ripping: 0 rips$/,$p' <<<"$out")
    grep -qxF "list Ripped: 2 rips" <<<"$finished" || fail "the rips are not listed as finished"
    grep -qE '^  row 1: la: finished, project(, current)?$' <<<"$finished" || fail "no finished row for the tone"
    grep -qE '^  row 2: little-tune: finished, project(, current)?$' <<<"$finished" || fail "no finished row for the tune"
    # The current row is the opened song's: the tone's A4 or the tune's C4 first.
    case $(sed -n 's/^  row [0-9]*: \(.*\): finished, project, current$/\1/p' <<<"$finished") in
      la) first=A4 ;;
      little-tune) first=C4 ;;
      *) first=none ;;
    esac
    grep -qE "^track 1: [0-9]+ notes?: $first at " <<<"$finished" || fail "the opened rip is not current"
    # Row 1 of the lower list: its name line, then (the row opened under the pointer) its
    # project button below the name.
    lower=$(sed -n 's/^lower list: 0,\([0-9]*\) .*/\1/p' <<<"$out" | head -1)
    [ -n "$lower" ] || fail "no place of the lower list"
    row=$((lower + 20))
    printf 'click sidebar 60 %d\nclick sidebar 60 %d\ndump sidebar\ndump main\nquit\n' $((row + 8)) $((row + 28)) \
      >"$home/click-script"
    run 0 "$bin/melograver" --headless --script "$home/click-script"
    expect_err_empty
    expect_out_has "  row 1: la: finished, project, selected, current"
    expect_out_has "song: 1 track"
    grep -qE '^track 1: [0-9]+ notes?: A4 at ' <<<"$out" || fail "the tone's project was not opened"
    # A click outside the lists is refused.
    printf 'click sidebar 5000 5\nquit\n' >"$home/bad-click"
    run 1 "$bin/melograver" --headless --script "$home/bad-click"
    expect_err_has "no list of the sidebar at that point"
    ;;
  dialogs)
    # The new-recording dialog, the instrument chooser and the preferences window, each opened from
    # its menu item and answered by the script. A first track: the new-recording dialog refuses a
    # tempo of 29 and takes the next answer (cut time at 90); a second track beside an opened file:
    # the chooser names it; the preferences window applies its changes and writes the audio
    # engine's settings when it closes. The settings file holds the effects at quit.
    cat >"$home/script" <<SCRIPT
dialog tempo=Custom customTempoText=29 ok
dialog metre=6 tempo=Custom customTempoText=90 ok
menu menuFileInsertEmptyTrack:
dump waveview
dialog autoSavePeriod=12 dragPaper=0 close
menu menuAppPreferences:
answer No
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_err_has "Please choose a valid time signature and a tempo from 30 to 240 beats per minute."
    expect_out_has "track 1 of 1: Piano"
    prefs=$XDG_CONFIG_HOME/melograver/preferences.conf
    for line in 'TL Timesig Top.=2' 'TL Timesig Bottom.=2' 'TL Timesig Type.=1' 'TL Metronome tempo.=90' \
      'TL Metronome state.=2' 'Auto save period.=12' 'Output Drag Mode.=0'; do
      grep -qxF "$line" "$prefs" || fail "settings lack: $line"
    done
    cat >"$home/script" <<SCRIPT
open $source/examples/little-tune.wav
dialog sectionTableView=Brass instrumentTableView=Trumpet ok
menu menuFileInsertEmptyTrack:
dump waveview
dialog name=Oboe cancel
menu menuFileInsertEmptyTrack:
dump waveview
answer No
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "track 2 of 2: Trumpet"
    [ "$(grep -c '^track 2 of 2: Trumpet$' <<<"$out")" = 2 ] || fail "a cancelled chooser inserted a track"
    ;;
  rip)
    # Audio dropped on the main window goes to the ripping queue: a worker rips it into a project
    # in the rips folder, the rip poll opens it, and the project holds the tune's notes.
    printf 'drop %s\nwait-rips\nquit\n' "$source/examples/little-tune.wav" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out ""
    project=$XDG_DOCUMENTS_DIR/Melograver/Zuriva/little-tune.qtl
    [ -f "$project" ] || fail "no ripped project: $(ls -R "$XDG_DOCUMENTS_DIR" 2>&1)"
    [ -f "$XDG_DOCUMENTS_DIR/Melograver/RipLists/RipList.riplist" ] || fail "no rip list"
    run 0 "$bin/melograver" --headless "$project"
    expect_out_has "4 notes: C4 E4 G4 C5"
    expect_err_empty
    # A FLAC file opens from the command line; dropped on the window it is ripped as the WAV file
    # was, into a project of the same notes. A dropped file of a kind not opened is named.
    sox examples/little-tune.wav "$home/flac tune.flac" || fail "sox could not write a FLAC file"
    run 0 "$bin/melograver" --headless "$home/flac tune.flac"
    expect_out_has "4 notes: C4 E4 G4 C5"
    printf 'drop %s\ndrop %s\nwait-rips\nquit\n' "$home/flac tune.flac" "$home/notes.txt" >"$home/flac-script"
    run 0 "$bin/melograver" --headless --script "$home/flac-script"
    expect_out ""
    expect_err_has "'notes.txt' was not opened: Melograver opens WAV, AIFF, FLAC, Ogg and MP3 audio"
    run 0 "$bin/melograver" --headless "$XDG_DOCUMENTS_DIR/Melograver/Zuriva/flac tune.qtl"
    expect_out_has "4 notes: C4 E4 G4 C5"
    expect_err_empty
    # A script that waits for rips with nothing queued goes straight on.
    printf 'wait-rips 1000\nquit\n' >"$home/idle-script"
    run 0 "$bin/melograver" --headless --script "$home/idle-script"
    ;;
  rip-options)
    # The rip options are asked for each dropped batch: the scripted answer's preset (row 2, entry
    # 2: option bits 0x20), full speed (no 0x100) and range reach the first job in the ripping queue,
    # and the second batch's dialog opens on the same preset. A range shorter than a second is
    # refused with its message, and a batch whose dialog is then cancelled queues nothing.
    for name in a b c; do cp examples/little-tune.wav "$home/$name.wav"; done
    printf 'dialog preset=2 fullSpeed=on toS=1 ok\ndrop %s\ndrop %s\ndialog fromS=5 toS=5 ok\ndialog cancel\ndrop %s\nquit\n' \
      "$home/a.wav" "$home/b.wav" "$home/c.wav" >"$home/script"
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out ""
    expect_err_has "Melograver Error: Time range to rip must be at least 1 second."
    # Each job of the queue: its file, option word and range (seconds).
    jobs=$(python3 tests/programs/queue_jobs.py "$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat")
    echo "$jobs"
    [ "$jobs" = "$(printf 'a.wav 0x29 -1 1\nb.wav 0x29 -1 -1')" ] || fail "the jobs do not carry the options"
    # An answer that does not fit its dialog fails the action that showed it (the dialog is closed,
    # nothing is queued); an answer line without its button is not understood.
    printf 'dialog preset=9 ok\ndrop %s\nquit\n' "$home/c.wav" >"$home/bad-script"
    run 1 "$bin/melograver" --headless --script "$home/bad-script"
    expect_err_has "RipOptionsDialog: the list preset has no row 9"
    expect_err_has "bad-script:2: the dialog answer did not fit: the list preset has no row 9"
    ! python3 tests/programs/queue_jobs.py "$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat" |
      grep -q '^c.wav ' || fail "a batch whose dialog did not fit was queued"
    # `dump` shows the dialog as it ended: the preset chosen by its name, the range fields, the
    # estimate after the chosen preset's description.
    printf 'dialog preset=3 fromS=4 ok\ndrop %s\ndump RipOptionsDialog\nquit\n' "$home/c.wav" >"$home/dump-script"
    run 0 "$bin/melograver" --headless --script "$home/dump-script"
    expect_out_has "dialog RipOptionsDialog: Rip Options"
    expect_out_has "preset: Up to 2 notes below 550 Hz (a duet)"
    expect_out_has "fromS: 4"
    grep -qE '^description: Looks for up to 2 simultaneous notes.* Estimated ripping time: [0-9]+ secs$' <<<"$out" ||
      fail "the description does not end with the estimate"
    printf 'dialog preset=2\nquit\n' >"$home/bad-script"
    run 2 "$bin/melograver" --headless --script "$home/bad-script"
    expect_err_has "bad-script:1: not an action: dialog preset=2"
    ;;
  panels)
    # The scripted user opens documents through the open panel and saves and exports through the
    # save panel with its export options; every file written reopens through the open panel. The
    # score is made from the tracks by their export as a score file.
    mkdir -p "$home/out"
    o=$home/out
    ripped=$XDG_DOCUMENTS_DIR/Melograver/Zuriva/little-tune.qtl
    cat >"$home/script" <<SCRIPT
panel $source/examples/little-tune.wav
menu menuFileOpen:
wait-rips
panel $o/tune
menu menuFileSaveAs:
option selectedTimeOnly on
panel $o/tune-notes mid
menu menuFileSaveAs:
option ultraSound on
panel $o/tune-bends mid
menu menuFileSaveAs:
panel $source/examples/preview-song.qtl
menu menuFileOpen:
panel $o/parts.xml
menu menuFileSaveAsXML:
option currentTrack on
option performance on
panel $o/current mid
menu menuFileSaveAs:
option allTracks on
panel $o/all mid
menu menuFileSaveAs:
option score on
panel $o/bars mid
menu menuFileSaveAs:
panel $o/tracks opt
menu menuFileSaveAs:
panel $o/tracks.opt
menu menuFileOpen:
quit
SCRIPT
    run 0 "$bin/melograver" --headless --script "$home/script"
    expect_out_has "$source/examples/preview-song.qtl: 3 tracks"
    expect_out_has "$o/tracks.opt: score: 4 staves, 1 page, 4 bars"
    # Only the disabled option is refused: the ripped song has no selection.
    [ "$(grep -c 'the save panel' <<<"$err")" = 1 ] || fail "options were refused"
    expect_err_has "the save panel's option selectedTimeOnly is disabled"
    for file in tune.qtl tune-notes.mid tune-bends.mid parts.xml current.mid all.mid bars.mid tracks.opt; do
      [ -s "$o/$file" ] || fail "$file was not written"
    done
    ls "$o" | grep -q '\.tmp' && fail "a temporary file was left: $(ls "$o")"
    dtd=$source/../shared/musicxml-2.0/partwise.dtd
    if [ -f "$dtd" ]; then
      xmllint --noout --nonet --dtdvalid "$dtd" "$o/parts.xml" || fail "parts.xml is not valid"
    else
      echo "skipped the DTD check: $dtd not found"
    fi
    # Track chunks of each MIDI file, read from its header.
    tracks() { python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); print(int.from_bytes(d[10:12],"big") if d[:4]==b"MThd" else -1)' "$1"; }
    [ "$(tracks "$o/current.mid")" -lt "$(tracks "$o/all.mid")" ] || fail "the current track's file holds all tracks"
    # Every file reopens through the open panel with the summary of what was saved, each in a run
    # of its own (a MIDI file opened makes a song that is not saved).
    reopened=""
    for file in "$ripped" "$o/tune.qtl" "$o/tracks.opt" "$o/tune-notes.mid" "$o/tune-bends.mid" "$o/current.mid" \
                "$o/all.mid" "$o/bars.mid"; do
      printf 'panel %s\nmenu menuFileOpen:\nanswer No\nquit\n' "$file" >"$home/reopen"
      run 0 "$bin/melograver" --headless --script "$home/reopen"
      reopened+=$out$'\n'
    done
    out=$reopened
    summary() { grep -F "$1: " <<<"$out" | head -1 | sed "s|^$1: ||"; }
    [ -n "$(summary "$ripped")" ] && [ "$(summary "$ripped")" = "$(summary "$o/tune.qtl")" ] ||
      fail "the saved project does not reopen as the ripped one"
    summary "$o/tracks.opt" | grep -qF "score: 4 staves, 1 page, 4 bars" || fail "tracks.opt did not reopen"
    for file in tune-notes tune-bends; do
      summary "$o/$file.mid" | grep -qF "4 notes: C4 E4 G4 C5" || fail "$file.mid does not hold the tune"
    done
    for file in current all bars; do
      summary "$o/$file.mid" | grep -qE '^[0-9]+ tracks?, ' || fail "$file.mid did not reopen"
    done
    # The recent files survive the restart; one that is gone is left out at the next start.
    prefs=$XDG_CONFIG_HOME/melograver/preferences.conf
    grep -qF "Recent file 0.=$o/bars.mid" "$prefs" && fail "a MIDI file is a recent file"
    grep -qF "=$o/tracks.opt" "$prefs" || fail "the score read is not a recent file"
    grep -qF "=$o/tune.qtl" "$prefs" || fail "the saved project is not a recent file"
    rm "$o/tune.qtl"
    printf 'quit\n' >"$home/quit"
    run 0 "$bin/melograver" --headless --script "$home/quit"
    grep -qF "=$o/tune.qtl" "$prefs" && fail "a recent file that is gone was kept"
    grep -qF "=$o/tracks.opt" "$prefs" || fail "the recent files were not kept"
    ;;
  crash-recovery)
    # A run killed while it holds a song or a score leaves its backup behind; the next start asks
    # about it: Yes opens the same song or score, No deletes the backup. The project backup is the
    # one the forced autosave after a MIDI import writes, the score backup the one written when
    # the Create menu makes a score.
    shared="$XDG_DATA_HOME/Quillmere/Quillmere Shared"
    two_notes_midi "$home/two notes.mid"
    # crash <output file> <backup> <actions...>: runs the actions and `dump main`, and is killed
    # while it waits once the backup and the dump are there.
    crash() {
      local output=$1 backup=$2
      shift 2
      printf '%s\n' "$@" 'dump main' 'wait 10000' 'wait 10000' 'wait 10000' >"$home/crash-script"
      "$bin/melograver" --headless --script "$home/crash-script" >"$output" 2>/dev/null &
      local pid=$! tries=0
      until [ -f "$shared/$backup" ] && grep -q '^song:' "$output" || [ $tries -ge 150 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      kill -KILL $pid
      wait $pid 2>/dev/null
      [ -f "$shared/$backup" ] || fail "the killed run left no $backup"
    }
    # recover <answer>: starts again, answers the recovery question and dumps the main window.
    recover() {
      printf 'answer %s\ndump main\n' "$1" >"$home/recover-script"
      run 0 "$bin/melograver" --headless --script "$home/recover-script"
      expect_err_has "The program did not stop normally last time."
    }
    crash "$home/first" BackupScore.qtl "open $home/two notes.mid"
    grep -E '^(song|track) ' "$home/first" >"$home/first-song"
    grep -q '^track 1: 2 notes: C4 at ' "$home/first-song" || fail "the first run's song: $(cat "$home/first")"
    recover Yes
    [ "$(grep -E '^(song|track) ' <<<"$out")" = "$(cat "$home/first-song")" ] || fail "the recovered song differs"
    crash "$home/second" BackupScore.qtl "open $home/two notes.mid"
    recover No
    expect_out_has "song: 0 tracks"
    [ ! -e "$shared/BackupScore.qtl" ] || fail "No kept the project backup"

    # The score: its staves, pages, bars and walk come back under the name "Backup".
    crash "$home/third" _BackupFile_ "open $source/examples/little-tune.wav" "menu menuFileCreateScore:"
    # The score's line, not the frame's line of the score window ("score: X,Y WxH ...").
    scoreline() { grep -E '^score: .*, [0-9]+ (staff|staves), ' "$@"; }
    score=$(scoreline "$home/third" | sed 's/^score: [^,]*, //')
    [ -n "$score" ] || fail "the third run made no score: $(grep -v '^menu ' "$home/third")"
    recover Yes
    [ "$(scoreline <<<"$out")" = "score: Backup, $score" ] || fail "the recovered score differs"
    crash "$home/fourth" _BackupFile_ "open $source/examples/little-tune.wav" "menu menuFileCreateScore:"
    recover No
    scoreline -q <<<"$out" && fail "No opened the score backup"
    [ ! -e "$shared/_BackupFile_" ] || fail "No kept the score backup"
    ;;
  low-disk)
    # The data folder on a small file system: a start with less than 4 MiB free warns and goes
    # on; with less than 1 MiB it ends at once and saves nothing. Run in a mount namespace of its
    # own where one can be had.
    if [ "$(id -u)" = 0 ]; then namespace=(unshare -m); else namespace=(unshare -rm); fi
    if ! "${namespace[@]}" true 2>/dev/null; then
      echo "passed without checking: no mount namespace can be made here (${namespace[*]})"
    else
      "${namespace[@]}" bash "$0" "$bin" "$source" low-disk-inside || failed=1
    fi
    ;;
  low-disk-inside)
    mkdir -p "$XDG_DATA_HOME"
    if ! mount -t tmpfs -o size=3m melo-low-disk "$XDG_DATA_HOME" 2>"$home/mount-error"; then
      echo "passed without checking: a small file system cannot be mounted: $(cat "$home/mount-error")"
      exit 0
    fi
    run 0 "$bin/melograver" --headless
    expect_out "melograver: started and stopped"
    expect_err_has "The disk is almost full."
    prefs=$XDG_CONFIG_HOME/melograver/preferences.conf
    [ -f "$prefs" ] || fail "the warned run saved no settings"
    cp "$prefs" "$home/prefs-before"
    free_kib=$(df -k --output=avail "$XDG_DATA_HOME" | tail -1)
    dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=1k count=$((free_kib - 512)) 2>/dev/null
    run 1 "$bin/melograver" --headless examples/little-tune.wav
    expect_out ""
    expect_err_has "The disk is full: Melograver cannot run."
    cmp -s "$prefs" "$home/prefs-before" || fail "the run that could not start saved its settings"
    umount "$XDG_DATA_HOME"
    ;;
  file-size-limit)
    # Under a file-size limit (ulimit -f, in KiB) a write past it fails and is reported: no program
    # is ended by the signal, the older file stays and no temporary file is left beside it.
    limited() { bash -c 'ulimit -f 1 && exec "$@"' limited "$@"; }
    printf 'older\n' >"$home/little.xml"
    run 1 limited "$bin/score_to_musicxml" examples/little-score.opt "$home/little.xml"
    expect_err_has "score_to_musicxml: cannot write $home/little.xml"
    [ "$(cat "$home/little.xml")" = older ] || fail "little.xml was not kept"
    printf 'older\n' >"$home/tune.xml"
    run 1 limited "$bin/audio_to_score" examples/little-tune.wav --musicxml "$home/tune.xml"
    expect_err_has "audio_to_score: cannot write MusicXML $home/tune.xml"
    [ "$(cat "$home/tune.xml")" = older ] || fail "tune.xml was not kept"
    # A PDF that outgrows the limit is no PDF: the tool and the scripted print fail and say so.
    printf 'older\n' >"$home/tune.pdf"
    run 1 limited "$bin/audio_to_score" examples/little-tune.wav --pdf "$home/tune.pdf"
    expect_err_has "audio_to_score: cannot write PDF $home/tune.pdf"
    [ "$(cat "$home/tune.pdf")" = older ] || fail "tune.pdf was not kept"
    printf 'older\n' >"$home/printed.pdf"
    printf 'open examples/little-score.opt\nprint %s\nquit\n' "$home/printed.pdf" >"$home/print-script"
    run 1 limited "$bin/melograver" --headless --script "$home/print-script"
    expect_err_has "the print could not be written to $home/printed.pdf"
    [ "$(cat "$home/printed.pdf")" = older ] || fail "printed.pdf was not kept"
    # The application's settings outgrow the limit at the end: reported, and the run still ends well.
    run 0 limited "$bin/melograver" --headless examples/little-tune.wav
    expect_out_has "4 notes: C4 E4 G4 C5"
    expect_err_has "The settings could not be saved"
    left=$(find "$home" -name '.~melo-*')
    [ -z "$left" ] || fail "temporary files left: $left"
    ;;
  odd-paths)
    # A file whose name is not UTF-8 opens from the command line and is ripped from a drop, under
    # its own bytes.
    odd=$(printf '%s/tune-\xff\xfe.wav' "$home")
    cp examples/little-tune.wav "$odd"
    run 0 "$bin/melograver" --headless "$odd"
    expect_out_has "4 notes: C4 E4 G4 C5"
    printf 'drop %s\nwait-rips\nquit\n' "$odd" >"$home/odd-script"
    run 0 "$bin/melograver" --headless --script "$home/odd-script"
    project=$(printf '%s/Melograver/Zuriva/tune-\xff\xfe.qtl' "$XDG_DOCUMENTS_DIR")
    [ -f "$project" ] || fail "no ripped project: $(ls "$XDG_DOCUMENTS_DIR/Melograver/Zuriva" 2>&1)"
    # A path past the longest one opened is refused with the limit named, opened or dropped.
    deep=$home
    for part in 1 2 3 4 5; do deep=$deep/$(printf 'd%.0s' $(seq 1 220)); done
    mkdir -p "$deep"
    cp examples/little-tune.wav "$deep/tune.wav"
    run 1 "$bin/melograver" --headless "$deep/tune.wav"
    expect_err_has "'tune.wav' was not opened: its path is"
    expect_err_has "at most 1023 characters"
    printf 'drop %s\nwait-rips 1000\nquit\n' "$deep/tune.wav" >"$home/deep-script"
    run 0 "$bin/melograver" --headless --script "$home/deep-script"
    expect_err_has "at most 1023 characters"
    ;;
  rip-faults)
    # Three dropped files are ripped while the worker is killed mid-job twice and the queue is
    # damaged once: every file ends ripped or reported, no project is written over, and the exit
    # status says whether all were ripped.
    for name in one two three; do cp examples/little-tune.wav "$home/$name.wav"; done
    printf 'drop %s\ndrop %s\ndrop %s\nwait-rips 120000\nquit\n' "$home/one.wav" "$home/two.wav" \
      "$home/three.wav" >"$home/script"
    "$bin/melograver" --headless --script "$home/script" >"$home/out" 2>"$home/err" &
    app=$!
    queue="$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat"
    # The workers of this case: other cases may run the same program at the same time.
    workers() {
      for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/exe" 2>/dev/null)" = "$bin/veyra-zuriva" ] || continue
        tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "HOME=$home" && echo "${proc#/proc/}"
      done
    }
    kills=0
    for _ in $(seq 1 1200); do
      [ $kills -ge 2 ] && break
      kill -0 $app 2>/dev/null || break
      worker=$(workers | head -1)
      if [ -n "$worker" ]; then
        sleep 0.3
        kill -KILL "$worker" 2>/dev/null && kills=$((kills + 1))
      fi
      sleep 0.05
    done
    if kill -0 $app 2>/dev/null && [ -f "$queue" ]; then truncate -s $(($(stat -c %s "$queue") / 2)) "$queue"; fi
    wait $app
    status=$?
    err=$(cat "$home/err")
    echo "melograver ended with status $status after $kills kills"
    [ -n "$err" ] && echo "$err" | sed 's/^/stderr: /'
    ripped=0
    for name in one two three; do
      [ -f "$XDG_DOCUMENTS_DIR/Melograver/Zuriva/$name.qtl" ] && ripped=$((ripped + 1))
    done
    # A project written twice would have got a second, numbered name.
    echo "$ripped of 3 files ripped"
    extra=$(ls "$XDG_DOCUMENTS_DIR/Melograver/Zuriva" | grep -cvxE '(one|two|three)\.qtl')
    [ "$extra" = 0 ] || fail "projects beyond one a file: $(ls "$XDG_DOCUMENTS_DIR/Melograver/Zuriva")"
    if [ $ripped = 3 ]; then
      [ $status = 0 ] || fail "every file was ripped, but the status is $status"
    else
      [ $status = 1 ] || fail "$ripped of 3 files ripped, but the status is $status"
      grep -qF "ripping jobs were lost" <<<"$err" || fail "the lost rips were not reported"
    fi
    ;;
  tool-home)
    # A tool that runs the program's start-up leaves the user's home as it was: a queued rip there
    # is neither rewritten nor started, and no folder or crash marker is made.
    queue="$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat"
    mkdir -p "$(dirname "$queue")"
    {
      printf '\x67\x45\x23\x01\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00'
      printf '%s\r\n%s\r\n' "$source/examples/little-tune.wav" "$XDG_DOCUMENTS_DIR/tune.qtl" | iconv -t UTF-16LE
      printf '\xff\x08\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff'
    } >"$queue"
    cp "$queue" "$home/queue-before"
    run 0 "$bin/audio_to_score" examples/little-tune.wav
    expect_out_has "  score made: 1 staff"
    run 0 "$bin/transcribe" examples/little-tune.wav
    cmp -s "$queue" "$home/queue-before" || fail "a tool rewrote the ripping queue"
    [ "$(find "$home" -newer "$home/queue-before" ! -name stderr ! -path "$home")" = "" ] ||
      fail "a tool made files in the home: $(find "$home" -newer "$home/queue-before" ! -name stderr ! -path "$home")"
    [ ! -e "$XDG_DOCUMENTS_DIR" ] || fail "a tool created $XDG_DOCUMENTS_DIR"
    ;;
  worker)
    # The ripping worker with nothing queued: it makes the queue, finds no job and ends.
    run 0 "$bin/veyra-zuriva"
    expect_out ""
    expect_err_has "]: Exiting ..."
    [ -f "$XDG_DATA_HOME/Farrowdun/Farrowdun Shared/ZurivaFiles.dat" ] || fail "no ripping queue"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
exit $failed
