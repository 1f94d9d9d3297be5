#!/usr/bin/env bash
# Runs an ensemble of headless gasrun runs, one per seed, through GNU
# parallel (on this machine's cores, or over ssh on the machines of an
# --sshloginfile), each in a folder of its own, and merges their reports:
#
#   scripts/ensemble.sh --seeds A-B --events N [--temperature T] [--jobs J]
#                       [--sshloginfile FILE] [--program PATH] [--keep-intervals]
#                       --out DIR
#
#   DIR/seed-S/report.json   each run's report (its out.txt only with
#                            --keep-intervals)
#   DIR/tests.csv            seed, t, k, statistic, p, inside: every test
#   DIR/summary.csv          per t: runs, outside, share with a 95 % interval,
#   DIR/summary.md           mean statistic against its expectation t! - 1
#
# Running it again with the same arguments reuses the seeds whose report is
# there and complete, so an interrupted or crashed ensemble resumes where it
# stopped. On other machines (--sshloginfile), gasrun must be installed on
# the path there (or named by --program); the reports come back to DIR.
set -euo pipefail

usage() {
  sed -n '7,9p' "$0" | sed 's/^# *//' >&2
  exit 2
}

seeds="" events="" temperature="" jobs="" sshloginfile="" program="" out="" keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds="${2:-}"; shift 2 ;;
    --events) events="${2:-}"; shift 2 ;;
    --temperature) temperature="${2:-}"; shift 2 ;;
    --jobs) jobs="${2:-}"; shift 2 ;;
    --sshloginfile) sshloginfile="${2:-}"; shift 2 ;;
    --program) program="${2:-}"; shift 2 ;;
    --out) out="${2:-}"; shift 2 ;;
    --keep-intervals) keep=1; shift ;;
    -h|--help) usage ;;
    *) echo "ensemble: unknown argument '$1'" >&2; usage ;;
  esac
done
[[ "$seeds" =~ ^([0-9]+)-([0-9]+)$ ]] || { echo "ensemble: --seeds takes A-B" >&2; usage; }
first="${BASH_REMATCH[1]}" last="${BASH_REMATCH[2]}"
[ "$first" -le "$last" ] || { echo "ensemble: --seeds A-B needs A <= B" >&2; exit 2; }
[[ "$events" =~ ^[1-9][0-9]*$ ]] || { echo "ensemble: --events takes a positive number" >&2; usage; }
[ -n "$out" ] || { echo "ensemble: --out DIR is needed" >&2; usage; }
command -v parallel >/dev/null || { echo "ensemble: GNU parallel is not installed (Debian: parallel)" >&2; exit 1; }

here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "$program" ]; then
  if [ -n "$sshloginfile" ] || command -v gasrun >/dev/null; then
    program=gasrun
  else
    program="$here/../build/bin/gasrun"
    [ -x "$program" ] || program="$here/../build-ci/bin/gasrun"
  fi
fi
if [ -z "$sshloginfile" ]; then
  [ -x "$program" ] || program="$(command -v "$program" || true)"
  [ -n "$program" ] || { echo "ensemble: gasrun not found; build it or name it with --program" >&2; exit 1; }
  program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
fi

mkdir -p "$out"
cd "$out"

# A seed is done when its report is there, whole, and its run was not
# stopped; a half-written report cannot be, since gasrun writes it to a
# temporary file and renames it into place.
mapfile -t todo < <(python3 - "$first" "$last" <<'PY'
import json, sys
for seed in range(int(sys.argv[1]), int(sys.argv[2]) + 1):
    try:
        with open(f"seed-{seed}/report.json", encoding="utf-8") as f:
            if not json.load(f).get("cancelled"):
                continue
    except (OSError, ValueError):
        pass
    print(seed)
PY
)
echo "ensemble: seeds $first-$last, $((last - first + 1 - ${#todo[@]})) done before, ${#todo[@]} to run" >&2

if [ ${#todo[@]} -gt 0 ]; then
  options=(--halt never --line-buffer)
  [ -n "$jobs" ] && options+=(--jobs "$jobs")
  removeIntervals="rm -f out.txt"
  [ -n "$keep" ] && removeIntervals=":"
  if [ -n "$sshloginfile" ]; then
    options+=(--sshloginfile "$sshloginfile" --workdir ... --return 'seed-{}/report.json' --cleanup)
    [ -n "$keep" ] && options+=(--return 'seed-{}/out.txt')
  fi
  temperatureOption=""
  [ -n "$temperature" ] && temperatureOption="--temperature $(printf '%q' "$temperature")"
  # Several runs at once already fill the cores: each keeps to one (a run's
  # second thread would only compete with the other runs). One run at a
  # time takes both.
  threadsOption="--threads 1"
  [ "$jobs" = "1" ] && threadsOption=""
  # Each job: its own folder (gasrun's out.txt lives there and is removed
  # after the run; only the report is kept).
  printf '%s\n' "${todo[@]}" | parallel "${options[@]}" \
    "mkdir -p seed-{} && cd seed-{} && rm -f report.json && \
     $(printf '%q' "$program") --headless --quiet --seed {} --events $events $temperatureOption $threadsOption \
       --report report.json > run.log 2>&1; status=\$?; $removeIntervals; \
     [ \$status -le 1 ] || cat run.log >&2; exit 0"
fi

python3 "$here/ensemble_summary.py" --seeds "$first" "$last" .
