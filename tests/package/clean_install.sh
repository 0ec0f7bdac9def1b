#!/usr/bin/env bash
# Installs the Debian package with apt on a minimal, freshly made Debian 12 system (mmdebstrap,
# as root; downloads from the Debian archive, so the test command does not run it) and runs it.
#   bash tests/package/clean_install.sh [DEB]     default: the one in build/packages/
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=$(realpath "${1:-$(ls build/packages/tesmo-cli_*.deb | tail -1)}")
if ! command -v mmdebstrap >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends mmdebstrap
fi
name=$(basename "$deb")
text="clean install of $name"
mmdebstrap --mode=root --variant=apt \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" sh -ec '
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$name
    tesmo-cli --version
    tesmo-cli encode \"$text\" -o /tmp/clean.png
    test \"\$(tesmo-cli decode /tmp/clean.png)\" = \"$text\"
    echo \"installed, ran and read back: $text\"'" \
  bookworm /dev/null
