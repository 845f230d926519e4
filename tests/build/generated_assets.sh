#!/usr/bin/env bash
# The generated content is what tools/make_content.py writes: run on a copy of assets/, the
# scripts give back every file of assets/ byte for byte, GENERATED.txt included (so the list
# names every file they write and the files were not edited by hand).
#
# Usage: tests/build/generated_assets.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$1/tools" "$1/assets" "$work"/
find "$work/assets" -type f -exec touch -d 2000-01-01 {} +  # what the scripts write is newer
touch -d 2000-01-02 "$work/stamp"
python3 "$work/tools/make_content.py"
if ! diff -r "$1/assets" "$work/assets" >"$work/diff"; then
  head -n 40 "$work/diff"
  echo "generated_assets: assets/ differs from what tools/make_content.py writes;" \
    "change the scripts and run python3 tools/make_content.py" >&2
  exit 1
fi
# Every listed file is one the scripts wrote just now (the list is theirs, not left over).
find "$work/assets" -type f -newer "$work/stamp" -printf '%P\n' | grep -v '^GENERATED.txt$' \
  | sort >"$work/written"
grep -v '^#' "$work/assets/GENERATED.txt" | sort | diff - "$work/written" ||
  { echo "generated_assets: GENERATED.txt is not the list of files the scripts write" >&2; exit 1; }
echo "generated_assets: $(wc -l <"$work/written") generated files match the scripts"
