#!/usr/bin/env bash
# Runs clang-tidy (the checks of the root's .clang-tidy) over the sources of
# the named folders, as the build compiles them, and says per folder what it
# found; fails when it found anything.
#
#   scripts/check_tidy.sh BUILD_DIR [FOLDER ...]
#
# BUILD_DIR holds the compile_commands.json of a configured build (the ci
# preset's build-ci/). Without folders: the core, platform/ patterntest/
# shell/ rankstep/ gasrun/ (the apps' wiring included). A finding belongs
# to the folder of the file it lies in, headers included, and is told once
# however many translation units include that header; a folder named
# inside another (gasrun/app beside gasrun) keeps its findings apart.
#
# The unit tests (the folders' tests/) are left out: their tables of cases
# and the test framework's macros are not what the checks are written for.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ $# -lt 1 ]; then
  echo "usage: scripts/check_tidy.sh BUILD_DIR [FOLDER ...]" >&2
  exit 2
fi
build="$1"
shift
folders=("$@")
[ ${#folders[@]} -eq 0 ] && folders=(platform patterntest shell rankstep gasrun)

tidy="$(command -v clang-tidy-14 || true)"
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy-14 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json: configure the build first (cmake --preset ci)" >&2
  exit 2
fi
for folder in "${folders[@]}"; do
  if [ ! -d "$folder" ]; then
    echo "tidy: no folder '$folder'" >&2
    exit 2
  fi
done

# The translation units of the folders that the build compiles.
units="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$units" "$log"' EXIT
python3 - "$build/compile_commands.json" "$root" "${folders[@]}" > "$units" <<'EOF'
import json, os, sys
database, root, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    parts = relative.split(os.sep)
    if "tests" in parts or relative in seen:
        continue
    if any(relative.startswith(folder.rstrip("/") + "/") for folder in folders):
        seen.add(relative)
        print(relative)
EOF
count="$(wc -l < "$units")"
echo "tidy: $count translation units of ${folders[*]}"

# clang-tidy prints its findings on standard output; "N warnings generated"
# and the like on standard error, dropped here.
xargs -a "$units" -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet > "$log" 2>/dev/null
tidyStatus=$?

# Each finding once, by the folder it lies in (the longest folder named
# that holds its file); a header's finding is the same in every unit.
python3 - "$log" "$root" "${folders[@]}" <<'EOF'
import collections, os, re, sys
log, root, folders = sys.argv[1], sys.argv[2], [f.rstrip("/") for f in sys.argv[3:]]
finding = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([^\]]+)\]$")
found = collections.OrderedDict((folder, set()) for folder in folders)
for line in open(log, errors="replace"):
    match = finding.match(line.rstrip("\n"))
    if not match:
        continue
    relative = os.path.relpath(match.group(1), root)
    owners = [f for f in folders if relative.startswith(f + "/")]
    if not owners:
        continue
    owner = max(owners, key=len)
    found[owner].add((relative, int(match.group(2)), int(match.group(3)), match.group(5),
                      match.group(6)))
total = 0
for folder, findings in found.items():
    total += len(findings)
    checks = collections.Counter(check for *_, check in findings)
    summary = ", ".join(f"{check} {n}" for check, n in sorted(checks.items()))
    print(f"tidy: {folder}/: {len(findings)} findings" + (f" ({summary})" if findings else ""))
    for relative, line, column, text, check in sorted(findings):
        print(f"  {relative}:{line}:{column}: {text} [{check}]")
sys.exit(1 if total else 0)
EOF
reported=$?
if [ "$tidyStatus" -ne 0 ] && [ "$reported" -eq 0 ]; then
  echo "tidy: clang-tidy failed on a translation unit without saying why" >&2
  exit 1
fi
exit "$reported"
