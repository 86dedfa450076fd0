#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libboost-dev libxml2-dev libxml2-utils
  libspandsp-dev sox
  clang libclang-rt-14-dev lld tzdata
  libsdl2-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-nanum
  xvfb xauth libyuv-dev
  libavcodec-dev libavutil-dev ffmpeg
  libjpeg62-turbo-dev libturbojpeg0-dev libjpeg-turbo-progs
  libcairo2-dev libcups2-dev poppler-utils
  libdw-dev imagemagick python3
  xorriso genisoimage
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
