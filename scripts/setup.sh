#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the app need (with --fuzz, also what
# scripts/fuzz.sh needs). Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf ccache
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-httpserver-dev qt6-websockets-dev
  qtkeychain-qt6-dev libqt6sql6-sqlite libqt6svg6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtmultimedia qml6-module-qttest
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libvlc-dev vlc-plugin-base libvlc-bin vlc-bin
  libgumbo-dev libxcb-screensaver0-dev libjemalloc-dev
  libsecret-1-0 libsecret-1-dev gnome-keyring dbus
  xvfb xauth xdotool libgl1-mesa-dri fonts-dejavu-core
  ffmpeg openssl
  yt-dlp
)

# The fuzz build (scripts/fuzz.sh) also needs clang with its libFuzzer and sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

# One query for all of them (a package unknown here is simply not listed).
declare -A installed=()
while read -r name want ok state; do
  [ "$want $ok $state" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
