#!/usr/bin/env bash
# Checks what a user installs: `cmake --install` of the build tree BUILD
# (default build) into a temporary prefix, the installed programs run
# headless from there, the desktop entries (desktop-file-validate, no
# generic MIME type claimed), the AppStream metadata (appstreamcli
# validate) and the manual pages (NAME, SYNOPSIS, DESCRIPTION, OPTIONS);
# then the Debian package: built with CPack, checked by lintian (no
# errors) and for its dependencies, and tried by dpkg (a dry run of its
# installation, and its programs run from the unpacked package).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in gasrun rankstep; do
  [ -x "$prefix/bin/$program" ] || fail "$program not installed"
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$program.svg" ] || fail "no icon for $program"
  entry="$prefix/share/applications/$program.desktop"
  desktop-file-validate "$entry"
  # A desktop program claims the types it is made for, never a generic one
  # that would make it every text file's default program.
  ! grep -Eq '^MimeType=.*(text/plain|application/octet-stream)' "$entry" ||
    fail "$program.desktop claims a generic type"
  metainfo="$prefix/share/metainfo/org.example.$program.metainfo.xml"
  [ -f "$metainfo" ] || fail "no AppStream metadata for $program"
  appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null ||
    fail "appstreamcli finds fault with $(basename "$metainfo")"
  version="$("$prefix/bin/$program" --version)"
  [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
  zcat "$prefix/share/man/man1/$program.1.gz" > "$work/$program.1"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    grep -q "^\.SH $section\$" "$work/$program.1" || fail "$program.1 lacks the section $section"
  done
  grep -q 'headless' "$work/$program.1" || fail "$program.1 lacks the options"
done
[ -f "$prefix/share/doc/gasrun-rankstep/guide.md" ] || fail "no guide"

# The installed programs work from any folder, with nothing of the tree.
run="$work/run"
mkdir -p "$run"
(cd "$run" && "$prefix/bin/gasrun" --headless --quiet --seed 1 --events 3000 --report gasrun.json)
[ "$(wc -l < "$run/out.txt")" -gt 1000 ] || fail "gasrun wrote too few intervals"
cp "$run/out.txt" "$run/in.txt"
(cd "$run" && "$prefix/bin/rankstep" --headless --quiet --t 3 --report rankstep.json)
grep -q '"error": null' "$run/rankstep.json" || fail "rankstep's run failed"

# The Debian package.
(cd "$build" && cpack -G DEB >/dev/null 2>&1) || fail "cpack could not build the package"
deb="$(ls "$build"/gasrun-rankstep_*.deb | head -n 1)"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
  grep -v 'root privileges' "$work/lintian.txt" || true
  ! grep -q '^E:' "$work/lintian.txt" || fail "lintian found errors"
fi
depends="$(dpkg-deb -f "$deb" Depends)"
for package in qt6-translations-l10n fonts-liberation; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "the package does not depend on $package"
done
dpkg --dry-run -i "$deb" >/dev/null || fail "dpkg would not install $deb"
dpkg-deb -x "$deb" "$work/unpacked"
# out.txt holds the first run's intervals: they are kept before it is emptied.
note="$(cd "$run" && "$work/unpacked/usr/bin/gasrun" --headless --quiet --seed 2 --events 500 2>&1)"
[[ "$note" == *"out.txt.~1~"* && -s "$run/out.txt.~1~" ]] || fail "the earlier out.txt was not kept: $note"
echo "install: programs, desktop entries, AppStream metadata, icons, manual pages, guide and $(basename "$deb") checked"
