#!/usr/bin/env bash
# The fixture scores' MusicXML files imported by MuseScore 3: interop_check.sh <bin folder>
# Each file must convert to MuseScore's own format without error, and MuseScore's MusicXML
# export of what it imported must hold the same notes (pitch, onset, duration per part).
# Exits 77 (skipped) when mscore3 is not installed.
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/mscore_roundtrip.sh"
if ! command -v mscore3 >/dev/null 2>&1; then
  echo "skipped: mscore3 (Debian package musescore3) is not installed"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/melo-interop-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$work/files" "$work/run"
chmod 700 "$work/run"
MELO_MUSICXML_OUT=$work/files "$bin/test_export" --gtest_filter='MusicXmlExportTest.EveryFixtureScoreExportsAValidFile' \
  >"$work/test.log" 2>&1 || { cat "$work/test.log"; exit 1; }
failed=0
count=0
for file in "$work"/files/*.xml; do
  name=$(basename "$file" .xml)
  count=$((count + 1))
  if mscore_roundtrip "$name" "$file" "$work"; then
    echo "ok: $name"
  else
    failed=1
  fi
done
[ "$count" -ge 10 ] || { echo "FAILED: only $count fixture files"; failed=1; }
# A bar of rest (a bar rest and an empty bar of 4/4) is a measure rest in MuseScore, centred in its
# bar, not a whole rest on beat 1.
measure_rests=$(grep -c '<durationType>measure</durationType>' "$work/bar_rests.mscx" 2>/dev/null)
if [ "${measure_rests:-0}" -ne 2 ]; then
  echo "FAILED: bar_rests: MuseScore read ${measure_rests:-0} measure rests, not 2"
  grep -B1 -A2 '<Rest>' "$work/bar_rests.mscx" 2>/dev/null | head -20
  failed=1
fi
exit $failed
