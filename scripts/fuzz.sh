#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# on a copy of its committed seed corpus, as many at once as the machine has
# cores (each on a core of its own, so each still gets its full time). A
# crash, a hang (over 10 s on one input), a leak or a sanitizer report
# fails the run.
#
#   scripts/fuzz.sh [--build-only | --run-only]
#
# --build-only builds the targets; --run-only runs those built before.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
mode="${1:-all}"
case "$mode" in
  all | --build-only | --run-only) ;;
  *)
    echo "usage: scripts/fuzz.sh [--build-only | --run-only]" >&2
    exit 2
    ;;
esac
if [ "$mode" != --run-only ]; then
  scripts/configure_preset.sh fuzz build-fuzz
  cmake --build --preset fuzz -j"$(nproc)"
fi
[ "$mode" = --build-only ] && exit 0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
targets=(data_file table_file text_to_number command_line)

fuzz() {
  local target=$1
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  ./build-fuzz/bin/"${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    > "$work/$target/log.txt" 2>&1
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $target: $seconds s"
  (if fuzz "$target"; then touch "$work/$target/passed"; fi) &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  echo "== $target"
  if [ -e "$work/$target/passed" ]; then
    grep -E '^stat::number_of_executed_units|^Done' "$work/$target/log.txt" || true
  else
    tail -n 60 "$work/$target/log.txt"
    for f in "$work/$target/artifacts"/*; do [ -e "$f" ] && { echo "input: $f"; base64 "$f"; }; done
    echo "fuzzing $target found a problem" >&2
    failed=1
  fi
done
exit "$failed"
