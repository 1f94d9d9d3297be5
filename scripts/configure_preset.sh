#!/usr/bin/env bash
# Configures a test tree from its preset; a tree that an older checkout
# made with another generator (Unix Makefiles) is made again from nothing,
# since CMake refuses to change a tree's generator.
#
#   scripts/configure_preset.sh PRESET BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: scripts/configure_preset.sh PRESET BUILD_DIR" >&2
  exit 2
fi
preset=$1
dir=$2
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
cmake --preset "$preset" > /dev/null
