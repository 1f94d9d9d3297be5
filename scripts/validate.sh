#!/usr/bin/env bash
# Regenerates every figure and table of docs/validation.md and the pictures
# of docs/guide.md from the programs' own headless runs (a few minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
/usr/bin/python3 docs/validation/validate.py "$@"
