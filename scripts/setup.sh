#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Melograver needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libgtk-3-dev libcairo2-dev libpango1.0-dev libfreetype-dev libfontconfig-dev
  libicu-dev libsndfile1-dev libsamplerate0-dev libkissfft-dev libasound2-dev
  libfluidsynth-dev libmpg123-dev libmpg123-0 libhwy-dev
  lilypond-fonts fonts-urw-base35 fonts-dejavu-core fonts-ebgaramond fonts-droid-fallback
  timgm6mb-soundfont xdg-utils desktop-file-utils libxml2-utils sndfile-programs sox lame python3 python3-mido python3-mir-eval xvfb xauth x11-utils xdotool
  locales clang-format clang
  musescore3 poppler-utils
  fluid-soundfont-gm
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The German locale: a test checks that number formatting ignores a locale whose decimal point
# is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
