#!/usr/bin/env bash
# A forbidden include stops `cmake --build`: on a copy of the sources, each include below is put
# into a layer that may not have it, and building that layer (and the programs) must fail with
# the checker's line before anything compiles. A clean tree passes the check once and leaves it
# alone on the next build.
#
# Usage: tests/build/forbidden_include.sh SOURCE_DIR CMAKE_GENERATOR
set -euo pipefail
source_dir=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
build=$work/build
fail() { echo "forbidden_include: $*" >&2; exit 1; }

mkdir "$tree"
cp -r "$source_dir"/CMakeLists.txt "$source_dir"/cmake "$source_dir"/src "$source_dir"/scripts \
  "$source_dir"/packaging "$source_dir"/assets "$tree"/
cmake -S "$tree" -B "$build" -G "$generator" -DBUILD_TESTING=OFF -DBRAWLER_BENCH=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the copy does not configure"; }

stamp=$build/src/check-layers.stamp
build_target() { cmake --build "$build" --target "$1" >"$work/out" 2>&1; }

# The clean tree passes; a second build with nothing changed does not run the check again.
build_target brawler_check_layers || { cat "$work/out"; fail "the clean tree fails the check"; }
grep -qF "Checking the includes" "$work/out" || fail "the first build did not run the check"
[ -f "$stamp" ] || fail "no stamp after a passing check"
build_target brawler_check_layers || fail "the second check failed"
if grep -qF "Checking the includes" "$work/out"; then fail "the check ran again with nothing changed"; fi

# file | include line | layer target | what the checker says
cases=(
  'src/platform/prefs/ProfileStore.cpp|#include "menu/SquadScript.h"|brawler_prefs|platform/prefs may not include menu'
  'src/platform/core/Scene.cpp|#include <sqlite3.h>|brawler_core|platform/core may not include <sqlite3.h>'
  'src/platform/core/Scene.cpp|#include "platform/render/Camera.h"|brawler_core|platform/core may not include platform/render'
  'src/fighter/L_Button.cpp|#include <enet/enet.h>|brawler_fighter|fighter may not include <enet/enet.h>'
  'src/fighter/L_Button.h|#include "protocol_generated.h"|brawler_fighter|fighter may not include "protocol_generated.h"'
  'src/app/Cli.h|#include <btBulletDynamicsCommon.h>|brawler_app|app may not include <btBulletDynamicsCommon.h>'
  'src/menu/StrayNew.cpp|#include <GLES3/gl3.h>|brawler_menu|menu may not include <GLES3/gl3.h>'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include target says <<<"$c"
  had=0
  [ -f "$tree/$file" ] && had=1 && cp "$tree/$file" "$work/saved"
  printf '\n%s\n' "$include" >>"$tree/$file"
  for t in "$target" brawler brawler-roomd "$target"; do
    if build_target "$t"; then
      fail "$t built with $include in $file"
    fi
    grep -qF "$file:" "$work/out" && grep -qF "$says" "$work/out" ||
      { cat "$work/out"; fail "building $t did not name $include in $file"; }
  done
  if [ "$had" = 1 ]; then cp "$work/saved" "$tree/$file"; else rm "$tree/$file"; fi
  build_target brawler_check_layers || { cat "$work/out"; fail "the check fails once $file is restored"; }
done
# Nothing of the layers was compiled on the way.
if find "$build/src" -name '*.o' | grep -q .; then fail "layer sources compiled before the check"; fi
echo "forbidden_include: ${#cases[@]} forbidden includes stopped the build"
