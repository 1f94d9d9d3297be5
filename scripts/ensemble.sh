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
# there, complete and made with the same inputs (events, temperature,
# gasrun's version), so an interrupted or crashed ensemble resumes where it
# stopped; seeds whose run failed, or whose report has other inputs, run
# again. The exit status is 1 when a seed has no report of these inputs or
# its run failed. On other machines (--sshloginfile), gasrun must be
# installed on the path there (or named by --program); the reports come
# back to DIR.
set -euo pipefail

usage() {
  sed -n '7,9p' "$0" | sed 's/^# *//' >&2
  exit 2
}

seeds="" events="" temperature="" jobs="" sshloginfile="" program="" out="" keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds|--events|--temperature|--jobs|--sshloginfile|--program|--out)
      [ $# -ge 2 ] || { echo "ensemble: $1 needs a value" >&2; usage; }
      case "$1" in
        --seeds) seeds="$2" ;;
        --events) events="$2" ;;
        --temperature) temperature="$2" ;;
        --jobs) jobs="$2" ;;
        --sshloginfile) sshloginfile="$2" ;;
        --program) program="$2" ;;
        --out) out="$2" ;;
      esac
      shift 2 ;;
    --keep-intervals) keep=1; shift ;;
    -h|--help) usage ;;
    *) echo "ensemble: unknown argument '$1'" >&2; usage ;;
  esac
done
# Seeds are decimal whatever their leading zeros (08 is 8, not an octal
# error) and reach gasrun's 2^64-1, beyond the shell's integers: Python
# reads them.
range="$(python3 -c '
import re, sys
m = re.fullmatch(r"([0-9]+)-([0-9]+)", sys.argv[1])
if not m:
    sys.exit("ensemble: --seeds takes A-B (decimal whole numbers)")
first, last = int(m[1]), int(m[2])
if last > 2**64 - 1:
    sys.exit("ensemble: seeds go up to 2^64-1 = 18446744073709551615")
if first > last:
    sys.exit("ensemble: --seeds A-B needs A <= B")
print(first, last)
' "$seeds")" || usage
read -r first last <<<"$range"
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

# What a seed's report must have been made with to be reused: the inputs
# and gasrun's version (on a cluster, every machine's must agree).
if [ -n "$sshloginfile" ]; then
  version="$(parallel --nonall --sshloginfile "$sshloginfile" "$(printf '%q' "$program") --version" | sort -u)" ||
    { echo "ensemble: gasrun --version failed on a machine of $sshloginfile" >&2; exit 1; }
  [ "$(printf '%s\n' "$version" | wc -l)" -eq 1 ] ||
    { printf 'ensemble: the machines run different versions of gasrun:\n%s\n' "$version" >&2; exit 1; }
else
  version="$("$program" --version)" || { echo "ensemble: $program --version failed" >&2; exit 1; }
fi
inputs="events $events; temperature ${temperature:-(not given)}; $version"

mkdir -p -- "$out"
cd -- "$out"

# A seed is done when its report is there, whole, from a run that neither
# failed nor was stopped, and made with these inputs (seed-S/inputs); a
# half-written report cannot be, since gasrun writes it to a temporary file
# and renames it into place. Every other seed runs (again).
mapfile -t todo < <(python3 - "$first" "$last" "$inputs" <<'PY'
import json, sys
first, last, inputs = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
done = other = 0
for seed in range(first, last + 1):
    try:
        with open(f"seed-{seed}/report.json", encoding="utf-8") as f:
            report = json.load(f)
        with open(f"seed-{seed}/inputs", encoding="utf-8") as f:
            same = f.read() == inputs + "\n"
    except (OSError, ValueError):
        print(seed)
        continue
    if not same:
        other += 1
    elif report.get("error") is None and not report.get("cancelled"):
        done += 1
        continue
    print(seed)
print(f"ensemble: seeds {first}-{last}, {done} done before, {last - first + 1 - done} to run"
      + (f" ({other} with a report of other inputs, made again)" if other else ""), file=sys.stderr)
PY
)

if [ ${#todo[@]} -gt 0 ]; then
  options=(--halt never --line-buffer)
  [ -n "$jobs" ] && options+=(--jobs "$jobs")
  removeIntervals="rm -f out.txt"
  [ -n "$keep" ] && removeIntervals=":"
  if [ -n "$sshloginfile" ]; then
    options+=(--sshloginfile "$sshloginfile" --workdir ... --return 'seed-{}/report.json'
              --return 'seed-{}/inputs' --cleanup)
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
  # after the run; only the report is kept), and the inputs its report is
  # made with.
  printf '%s\n' "${todo[@]}" | parallel "${options[@]}" \
    "mkdir -p seed-{} && cd seed-{} && rm -f report.json && \
     printf '%s\n' $(printf '%q' "$inputs") > inputs && \
     $(printf '%q' "$program") --headless --quiet --seed {} --events $events $temperatureOption $threadsOption \
       --report report.json > run.log 2>&1; status=\$?; $removeIntervals; \
     [ \$status -le 1 ] || cat run.log >&2; exit 0"
fi

# Exits with 1 when a seed has no report of these inputs or its run failed:
# a rerun runs those seeds again.
python3 "$here/ensemble_summary.py" --seeds "$first" "$last" --inputs "$inputs" .
