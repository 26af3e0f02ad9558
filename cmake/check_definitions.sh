#!/usr/bin/env bash
# check_definitions.sh NM SOURCE_FOLDER OBJECT...
#
# The build-time check behind the stand-ins: fails (status 1) when a source file under
# SOURCE_FOLDER declares anything weak, or when a strong external name is defined by more than
# one of the OBJECTs (arguments may be ;-separated lists of object files). A stand-in whose owner
# has landed shows up here as a name defined twice; the link of every program fails on it too.
set -euo pipefail

nm_tool=$1
source_folder=$2
shift 2
objects=()
for argument in "$@"; do
  IFS=';' read -ra listed <<<"$argument"
  objects+=("${listed[@]}")
done

status=0
if weak=$(grep -rnE '__attribute__[[:space:]]*\(\([[:space:]]*(__)?weak|#[[:space:]]*pragma[[:space:]]+weak' \
    --include='*.cpp' --include='*.h' "$source_folder"); then
  while IFS= read -r line; do
    echo "weak definition: $line"
  done <<<"$weak"
  status=1
fi

# Strong definitions (text, data, read-only, bss) of external names, as "name object" lines.
doubled=$("$nm_tool" -A --defined-only --extern-only "${objects[@]}" |
  awk '$(NF-1) ~ /^[BDGRST]$/ { split($1, where, ":"); print $NF, where[1] }' |
  sort | awk '
    $1 == name { files = files " " $2; count++; next }
    { if (count > 1) print name ":" files; name = $1; files = $2; count = 1 }
    END { if (count > 1) print name ":" files }')
if [[ -n "$doubled" ]]; then
  while IFS= read -r line; do
    echo "defined more than once: $line"
  done <<<"$doubled"
  status=1
fi

if [[ $status -eq 0 ]]; then
  echo "every name defined once in ${#objects[@]} objects; nothing weak"
fi
exit $status
