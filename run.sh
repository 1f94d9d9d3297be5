#!/usr/bin/env bash
# Builds the programs (only them: no tests, no benchmarks) and runs the
# main job: gasrun in its window, or, where there is no display, gasrun
# headless with the defaults (300 K, 1000 events), writing out.txt and the
# picture into ./gasrun-output.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
[ -x build/bin/gasrun ] || echo "Building gasrun and rankstep; a first build takes about 2 minutes on 2 cores." >&2
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/gasrun
fi
mkdir -p gasrun-output
cd gasrun-output
../build/bin/gasrun --headless --png gasrun.png --report report.json
echo "No display: gasrun ran headless with 300 K and 1000 events."
echo "Interval file: $(pwd)/out.txt"
echo "Picture:       $(pwd)/gasrun.png"
echo "Report:        $(pwd)/report.json"
