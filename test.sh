#!/usr/bin/env bash
# Builds everything from nothing and runs every test, stage by stage, each
# named for what it runs: the formatting check (format); the ci preset, the
# release build with warnings as errors, and its tests: unit, program and
# system tests (ci); clang-tidy over the core and the apps' wiring as the ci
# build compiles them (tidy); the installation and the Debian package
# (install); the same tests built with the address and undefined-behaviour
# sanitizers and the invariant checks (asan); the tests of the threads the
# programs start, built with ThreadSanitizer (tsan); and the fuzz targets
# for a bounded time each (fuzz). Every stage runs; the last line says
# which passed.
set -uo pipefail
cd "$(dirname "$0")"
scripts/setup.sh || exit 1
jobs="$(nproc)"

passed=()
failed=()
stage() {
  local name=$1
  shift
  echo "== stage $name"
  if "$@"; then passed+=("$name"); else failed+=("$name"); fi
}
build_and_test() {
  cmake --preset "$1" && cmake --build --preset "$1" -j"$jobs" && ctest --preset "$1" -j"$jobs"
}

stage format scripts/check_format.sh
stage ci build_and_test ci
# clang-tidy reads build-ci's compile_commands.json.
stage tidy scripts/check_tidy.sh build-ci platform patterntest shell rankstep gasrun
stage install scripts/check_install.sh build-ci
stage asan build_and_test asan
stage tsan build_and_test tsan
stage fuzz scripts/fuzz.sh

echo "passed stages: ${passed[*]:-none}; failed stages: ${failed[*]:-none}"
echo "stages: ${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
