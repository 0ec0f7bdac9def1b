#!/usr/bin/env bash
# Installs everything tesmo needs to build, run and test on Debian 12. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 xvfb xdotool xclip x11-utils imagemagick fonts-wqy-microhei openbox fonts-symbola python3-fonttools
  zbar-tools zxing-cpp-tools qrencode libqrencode-dev libzxing-dev libzbar-dev
  libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs libgif-dev libwebp-dev libtiff-dev python3 dpkg-dev unzip
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
