#!/usr/bin/env bash
# Builds everything from nothing and runs every test, stage by stage, each
# named for what it runs: the formatting check (format); the ci preset, the
# release build with warnings as errors, and its tests: unit, program and
# system tests (ci); clang-tidy over the core and the apps' wiring as the ci
# build compiles them (tidy); the installation and the Debian package
# (install); the same tests built with the address and
# undefined-behaviour sanitizers and the invariant checks (asan); the tests
# of the threads the programs start, built with ThreadSanitizer (tsan); and
# the fuzz targets for a bounded time each (fuzz). Every stage runs; the
# last line says which passed.
#
# The stages run in two lanes at once: one compiles (the ci, asan, tsan and
# fuzz trees), the other runs the tests of each tree as soon as it is built
# (ci tests, install and clang-tidy, asan tests, tsan tests), so the tests'
# waiting (the programs, the X server, the ensembles) overlaps the next
# compile. The compiles run at the lowest priority (nice 19): a test runs
# as if alone whenever it can run, and the compiles take the cores while
# the tests wait, instead of both lanes sharing each core by turns. The
# fuzz targets run last, alone, each on a core of its own for its full
# time. A stage's output is shown whole when it ends, with its own
# time (not the time it waited for its build).
set -uo pipefail
cd "$(dirname "$0")"
scripts/setup.sh || exit 1
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# Runs a stage with its output in a log of its own, then shows the log, its
# time and its outcome; the outcome is also left as a file for the summary.
stage() {
  local name=$1
  shift
  local start=$SECONDS
  if "$@" > "$logs/$name.log" 2>&1; then touch "$logs/$name.passed"; fi
  {
    echo "== stage $name"
    cat "$logs/$name.log"
    echo "== stage $name: $((SECONDS - start)) s"
  } | flock "$logs" cat
}
build() { scripts/configure_preset.sh "$1" "$2" && nice -n 19 cmake --build --preset "$1" -j"$jobs"; }
tests() { ctest --preset "$1" -j"$jobs"; }
# A tree's tests run only when it was built; its stage fails otherwise.
await() { while [ ! -e "$logs/$1-build.done" ]; do sleep 2; done; }
tests_of() {
  local name=$1
  if [ -e "$logs/$name-build.passed" ]; then tests "$name"; else
    echo "the $name build failed (its log is above)"
    return 1
  fi
}
built() { touch "$logs/$1-build.done"; }

stage format scripts/check_format.sh

# The compile lane.
(
  stage ci-build build ci build-ci; built ci
  stage asan-build build asan build-asan; built asan
  stage tsan-build build tsan build-tsan; built tsan
  stage fuzz-build nice -n 19 scripts/fuzz.sh --build-only
) &
compiling=$!
# The test lane.
(
  await ci
  stage ci tests_of ci
  stage install scripts/check_install.sh build-ci
  # clang-tidy reads build-ci's compile_commands.json.
  stage tidy scripts/check_tidy.sh build-ci platform patterntest shell rankstep gasrun
  await asan
  stage asan tests_of asan
  await tsan
  stage tsan tests_of tsan
) &
testing=$!
wait "$compiling" "$testing"
stage fuzz scripts/fuzz.sh --run-only

passed=()
failed=()
for name in format ci-build ci tidy install asan-build asan tsan-build tsan fuzz-build fuzz; do
  if [ -e "$logs/$name.passed" ]; then passed+=("$name"); else failed+=("$name"); fi
done
echo "passed stages: ${passed[*]:-none}; failed stages: ${failed[*]:-none}"
echo "stages: ${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
