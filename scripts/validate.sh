#!/usr/bin/env bash
# Regenerates every figure and table of docs/validation.md and the pictures
# of docs/guide.md from the programs' own headless runs (the page says how
# long its run took).
#
#   scripts/validate.sh [options of docs/validation/validate.py]
#   scripts/validate.sh --only-verdict
#   scripts/validate.sh --long [SEEDS]
#
# --only-verdict makes only the study of rankstep's verdict (its size on
# tied, short and long independent series and its power against moving
# averages, some 6 400 short runs) and puts it into the existing page.
#
# --long also makes docs/validation_ensembles.md: an ensemble of SEEDS
# (default 200) gasrun runs of 300 000 events through scripts/ensemble.sh,
# kept in validation-ensemble/ so that a rerun resumes it, and rankstep's
# power study (docs/validation_ensembles.md says how long it took).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ "${1:-}" = "--long" ]; then
  seeds="${2:-200}"
  start=$(date +%s)
  scripts/ensemble.sh --seeds "1-$seeds" --events 300000 --program build/bin/gasrun \
    --out validation-ensemble
  /usr/bin/python3 docs/validation/ensembles.py --ensemble validation-ensemble \
    --rankstep build/bin/rankstep --minutes "$((($(date +%s) - start) / 60))"
  exit
fi
/usr/bin/python3 docs/validation/validate.py "$@"
