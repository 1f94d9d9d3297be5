#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, as far as they
# are missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ cmake make ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation poppler-utils
  xvfb xdotool xclip x11-apps imagemagick
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  libboost-math-dev
  hyperfine python3-matplotlib python3-scipy
  help2man lintian desktop-file-utils appstream qt6-translations-l10n dpkg-dev parallel
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
