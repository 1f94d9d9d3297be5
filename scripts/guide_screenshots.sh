#!/usr/bin/env bash
# Makes the guide's screenshots of the windows (docs/images/gasrun_menu.png
# and rankstep_menu.png) from the real programs of the build tree BUILD
# (default build), so that they show the windows as they are: under Xvfb,
# in a German locale, with a home folder of its own, so that no folder of
# this machine shows. gasrun runs 300 000 events in its own folder
# (~/Dokumente/gasrun, as when the desktop starts it), rankstep tests its
# intervals with t = 3; each window is taken with its "Datei" menu open.
#   scripts/guide_screenshots.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
images="$PWD/docs/images"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# A user of its own: home folder, German documents folder and locale.
export HOME="$work/anna" XDG_CONFIG_HOME="$work/anna/.config" LANG=de_DE.UTF-8 LC_ALL=
unset LC_NUMERIC
mkdir -p "$XDG_CONFIG_HOME"
echo 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"' > "$XDG_CONFIG_HOME/user-dirs.dirs"
folder="$HOME/Dokumente/gasrun"

window_of() {
  local found=""
  for _ in $(seq 1 200); do
    found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
  echo "screenshots: no window $1" >&2
  exit 1
}

# Waits until the window shows the same picture for two seconds: the run
# has ended and drawn everything.
wait_until_still() {
  local before="" now
  for _ in $(seq 1 600); do
    sleep 1
    now="$(import -window "$1" -depth 8 PNG24:- | md5sum)"
    [ "$now" = "$before" ] && return
    before="$now"
  done
}

# The window (at its place on the screen) with its "Datei" menu open.
shoot_with_menu() {
  local window="$1" target="$2"
  xdotool key alt+d
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -depth 8 PNG24:"$target"
  xdotool key Escape
}

# The keys go to the window under the pointer: a click on its drawing,
# which takes no focus, leaves the focus where the window has it.
point_at() {
  xdotool mousemove --window "$1" 300 300 click 1
  sleep 0.3
}

# gasrun, started in the home folder as the desktop starts it.
(cd "$HOME" && exec "$OLDPWD/$build/bin/gasrun") 2>"$work/gasrun.log" &
pids+=($!)
gasrun="$(window_of Vorliegen)"
sleep 1
point_at "$gasrun"
# The temperature field has the focus; Tab leads to the number of events.
xdotool key Tab ctrl+a BackSpace
xdotool type --delay 20 300000
xdotool key Return
wait_until_still "$gasrun"
shoot_with_menu "$gasrun" "$images/gasrun_menu.png"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true

# rankstep on those intervals.
cp "$folder/out.txt" "$folder/in.txt"
(cd "$folder" && exec "$OLDPWD/$build/bin/rankstep") 2>"$work/rankstep.log" &
pids+=($!)
rankstep="$(window_of Berechnung)"
sleep 1
point_at "$rankstep"
# The field for t has the focus, its text selected.
xdotool type --delay 20 3
xdotool key Return
wait_until_still "$rankstep"
shoot_with_menu "$rankstep" "$images/rankstep_menu.png"
echo "screenshots: $images/gasrun_menu.png, $images/rankstep_menu.png" >&2
