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

# The translation units of the folders that the build compiles, read in
# batches: the files of one target that compile with the same flags are
# included into one unit, up to $TIDY_BATCH (8) files, so that the standard
# library, Boost and Qt are parsed and walked once a batch instead of once a
# file (that takes most of clang-tidy's time). The files of a unity build
# keep the build's batches. A batch that does not compile as one unit (two
# files with a helper of the same name) is read file by file instead.
# Findings keep their own file and line either way.
batch="${TIDY_BATCH:-8}"
work="$(mktemp -d)"
log="$work/findings.log"
trap 'rm -rf "$work"' EXIT
python3 - "$build/compile_commands.json" "$root" "$work" "$batch" "${folders[@]}" <<'EOF'
import collections, json, os, re, shlex, sys
database, root, work, size, folders = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
groups = collections.OrderedDict()
alone = []
seen = set()
for entry in json.load(open(database)):
    unit = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    # A unity unit of the build (CMake's Unity/unity_N_cxx.cxx) includes
    # its files by their absolute paths: they are batched as the build
    # batches them, since they are known to compile as one unit.
    batchOf = None
    if re.search(r"/Unity/unity_\d+_cxx\.cxx$", unit):
        paths = re.findall(r'^#include "([^"]+)"$', open(unit).read(), re.M)
        batchOf = unit
    else:
        paths = [unit]
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # The flags without the unit, its object and -c; the target (the
    # object's CMakeFiles/<target>.dir), so that a batch never holds two
    # programs' main().
    flags = []
    target = ""
    for i, argument in enumerate(arguments):
        if i > 0 and arguments[i - 1] == "-o":
            target = next((part for part in argument.split("/") if part.endswith(".dir")), argument)
        elif argument not in ("-c", "-o") and os.path.normpath(
                os.path.join(entry["directory"], argument)) != unit:
            flags.append(argument)
    for path in map(os.path.normpath, paths):
        relative = os.path.relpath(path, root)
        parts = relative.split(os.sep)
        if "tests" in parts or relative in seen:
            continue
        if not any(relative.startswith(folder.rstrip("/") + "/") for folder in folders):
            continue
        seen.add(relative)
        groups.setdefault((entry["directory"], target, tuple(flags), batchOf), []).append(path)
        alone.append({"directory": entry["directory"], "file": path,
                      "arguments": flags + ["-c", path]})
# The files one by one, for a batch that does not compile as one unit.
os.mkdir(os.path.join(work, "alone"))
json.dump(alone, open(os.path.join(work, "alone", "compile_commands.json"), "w"))
commands = []
batches = open(os.path.join(work, "batches"), "w")
units = 0
for (directory, _, flags, _), paths in groups.items():
    for first in range(0, len(paths), size):
        members = paths[first:first + size]
        name = os.path.join(work, f"batch{len(commands)}.cpp")
        with open(name, "w") as f:
            f.writelines(f'#include "{p}"\n' for p in members)
        commands.append({"directory": directory, "file": name,
                         "arguments": list(flags) + ["-c", name]})
        with open(name + ".members", "w") as f:
            f.writelines(p + "\n" for p in members)
        batches.write(name + "\n")
        units += len(members)
json.dump(commands, open(os.path.join(work, "compile_commands.json"), "w"))
print(f"tidy: {units} translation units of {' '.join(folders)}, in {len(commands)} batches")
EOF
[ -s "$work/batches" ] || exit 2

# clang-tidy prints its findings on standard output; "N warnings generated"
# and the like on standard error, dropped here. Each batch leaves its
# findings and its exit status beside it.
export tidy root
readBatch() { "$tidy" -p "$(dirname "$1")" --config-file="$root/.clang-tidy" --quiet "$1" > "$1.log" 2>/dev/null; echo $? > "$1.status"; }
readFile() {
  local out
  out="$(mktemp -p "$3")"
  "$tidy" -p "$2" --quiet "$1" > "$out" 2>/dev/null || echo "$1" >> "$out.failed"
}
export -f readBatch readFile
xargs -a "$work/batches" -P "$(nproc)" -I{} bash -c 'readBatch "$1"' _ {}
tidyStatus=0
: > "$log"
while read -r unit; do
  # A compiler warning is an error under -Werror and a finding like the
  # others; only an error of the compiler's own ("clang-diagnostic-error")
  # says the batch does not compile.
  if [ "$(cat "$unit.status")" -eq 0 ] || ! grep -q '\[clang-diagnostic-error\]$' "$unit.log"; then
    cat "$unit.log" >> "$log"
    [ "$(cat "$unit.status")" -eq 0 ] || tidyStatus=1
  else
    echo "tidy: $(basename "$unit") does not compile as one unit; reading its files one by one"
    alone="$unit.alone"
    mkdir "$alone"
    xargs -a "$unit.members" -P "$(nproc)" -I{} bash -c 'readFile "$1" "$2" "$3"' _ {} "$work/alone" "$alone"
    cat "$alone"/* >> "$log"
    compgen -G "$alone/*.failed" > /dev/null && tidyStatus=1
  fi
done < "$work/batches"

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
