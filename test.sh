#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the release build's
# tests (unit, program and system tests), the same tests built with the
# address and undefined-behaviour sanitizers, and the fuzz targets for a
# bounded time each.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs="$(nproc)"

cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

scripts/fuzz.sh
