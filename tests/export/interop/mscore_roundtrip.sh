# Sourced by the interop checks.
# mscore_roundtrip NAME FILE WORK: imports the MusicXML FILE into MuseScore 3 and has MuseScore
# export it back as MusicXML, both into the folder WORK (log in WORK/NAME.log); succeeds when the
# import gave a MuseScore file and the file MuseScore wrote back holds the same notes as FILE.
mscore_roundtrip() {
  local name=$1 file=$2 work=$3
  local notes_py
  notes_py=$(dirname "${BASH_SOURCE[0]}")/musicxml_notes.py
  if ! timeout 120 mscore3 -o "$work/$name.mscx" "$file" >>"$work/$name.log" 2>&1 || [ ! -s "$work/$name.mscx" ]; then
    echo "FAILED: $name does not import"; cat "$work/$name.log"; return 1
  fi
  if ! timeout 120 mscore3 -o "$work/$name.musicxml" "$file" >>"$work/$name.log" 2>&1; then
    echo "FAILED: $name: no MusicXML back from MuseScore"; cat "$work/$name.log"; return 1
  fi
  if ! /usr/bin/python3 "$notes_py" --same "$file" "$work/$name.musicxml"; then
    echo "FAILED: $name: MuseScore read other notes"; return 1
  fi
}
