#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted by the root's
# .clang-format (clang-format-14 -i on the named files mends it). The
# version is pinned: another major version formats some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14  # Debian 12's package of that name (scripts/setup.sh)
command -v "$format" >/dev/null || { echo "format: $format is not installed (scripts/setup.sh)" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror
echo "format: every C++ file is formatted ($("$format" --version))"
