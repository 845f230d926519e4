#!/usr/bin/env bash
# The layer picture's check refuses a picture that no longer matches src/layers.txt, and
# --write puts back exactly the drawn picture and leaves the rest of the page alone.
#
# Usage: tests/build/layer_picture_stale.sh SOURCE_DIR
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "layer_picture_stale: $*" >&2; exit 1; }

doc=$work/architecture.md
cp docs/architecture.md "$doc"
scripts/layer-picture --check "$doc" || fail "the page's picture is stale to begin with"

# A layer that moved in the page but not in src/layers.txt, and one the page never shows.
sed -i 's/^\(menu  *\)\(.*\)-> common fighter, platform$/\1\2-> common, platform/' "$doc"
! cmp -s "$doc" docs/architecture.md || fail "the edit did not change the page"
if scripts/layer-picture --check "$doc" >"$work/out"; then fail "a stale picture passed"; fi
grep -q '^+menu .*-> common fighter, platform$' "$work/out" || { cat "$work/out"; fail "no diff line"; }

printf 'ghost: platform/*  # a layer the page has not caught up with\n' \
  | cat src/layers.txt - >"$work/layers.txt"
if scripts/layer-picture --rules "$work/layers.txt" --check docs/architecture.md >/dev/null; then
  fail "a new layer passed the check"
fi

scripts/layer-picture --write "$doc"
cmp "$doc" docs/architecture.md || fail "--write did not give back the page"
echo "layer_picture_stale: the check refuses stale pictures"
