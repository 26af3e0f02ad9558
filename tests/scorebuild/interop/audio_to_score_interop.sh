#!/usr/bin/env bash
# The whole road from audio to a score, checked against MuseScore 3:
#   audio_to_score_interop.sh <bin folder> <interop_pieces> <source folder>
# FluidSynth renders of three melodies and a two-hand piano piece go through
# `audio_to_score --musicxml`; each MusicXML file must validate against the MusicXML 2.0 DTD,
# hold one part (the piano's on a braced grand staff, each melody's on one staff) with at least
# half of the notes played, import into MuseScore without error, and MuseScore's
# own MusicXML export of it must hold the same notes.
# Exits 77 (skipped) when mscore3 or the SoundFont is not installed.
set -uo pipefail
bin=$1
pieces=$2
source=$3
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
dtd=$source/../shared/musicxml-2.0/partwise.dtd
notes_py=$source/tests/export/interop/musicxml_notes.py
source "$source/tests/export/interop/mscore_roundtrip.sh"
if ! command -v mscore3 >/dev/null 2>&1; then
  echo "skipped: mscore3 (Debian package musescore3) is not installed"
  exit 77
fi
if [ ! -f "$soundfont" ]; then
  echo "skipped: no SoundFont at $soundfont"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/melo-audio-interop-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$work/audio" "$work/mscore" "$work/run"
chmod 700 "$work/run"
"$pieces" "$soundfont" "$work/audio" >"$work/pieces.log" 2>&1 || { cat "$work/pieces.log"; exit 1; }
# The notes played in each piece (the renderer's lists).
declare -A played=([flute-scale]=15 [violin-waltz]=11 [clarinet-eighths]=13 [piano-two-hands]=20)
failed=0
for wav in "$work"/audio/*.wav; do
  name=$(basename "$wav" .wav)
  xml=$work/$name.xml
  if ! timeout 600 "$bin/audio_to_score" "$wav" --musicxml "$xml" >"$work/$name.log" 2>&1 || [ ! -s "$xml" ]; then
    echo "FAILED: $name: no MusicXML from audio_to_score"; cat "$work/$name.log"; failed=1; continue
  fi
  if ! xmllint --noout --nonet --dtdvalid "$dtd" "$xml" >>"$work/$name.log" 2>&1; then
    echo "FAILED: $name: not valid MusicXML 2.0"; cat "$work/$name.log"; failed=1; continue
  fi
  # The piano is one part on a braced grand staff; each melody one part on one staff.
  parts=$(grep -c '<part id=' "$xml")
  staves=$(grep -c '<staves>2</staves>' "$xml")
  braces=$(grep -c '<group-symbol>brace</group-symbol>' "$xml")
  expected_staves=0
  [ "$name" = piano-two-hands ] && expected_staves=1
  if [ "$parts" != 1 ] || [ "$staves" != "$expected_staves" ] || [ "$braces" != "$expected_staves" ]; then
    echo "FAILED: $name: $parts parts, $staves of two staves, $braces braces"; failed=1; continue
  fi
  found=$(/usr/bin/python3 "$notes_py" "$xml" | grep -c '^  ')
  if [ "$found" -lt $((${played[$name]} / 2)) ]; then
    echo "FAILED: $name: $found notes in the score of ${played[$name]} played"; failed=1; continue
  fi
  if mscore_roundtrip "$name" "$xml" "$work/mscore"; then
    echo "ok: $name ($found notes of ${played[$name]})"
  else
    failed=1
  fi
done
exit $failed
