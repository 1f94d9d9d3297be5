#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# on a copy of its committed seed corpus. A crash, a hang (over 10 s on one
# input), a leak or a sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in data_file table_file text_to_number command_line; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  echo "== $target: $seconds s"
  if ! ./build-fuzz/bin/"${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
       > "$work/$target/log.txt" 2>&1; then
    tail -n 60 "$work/$target/log.txt"
    for f in "$work/$target/artifacts"/*; do [ -e "$f" ] && { echo "input: $f"; base64 "$f"; }; done
    echo "fuzzing $target found a problem" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work/$target/log.txt" || true
done
