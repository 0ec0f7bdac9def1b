#!/usr/bin/env bash
# Sets everything up and builds the release packages into build/packages/:
#   tesmo-<version>-win64.zip       tesmo.exe, tesmo-cli.exe, README.txt, LICENSE, SHA256SUMS
#   tesmo-cli_<version>_<arch>.deb  tesmo-cli for Debian 12
# Each comes from a release build of its own (build/package-windows, build/package-deb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
out=build/packages
rm -rf "$out"
for preset in package-windows package-deb; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done
cpack --preset zip
cpack --preset deb
# CPack stages its files beside the packages.
rm -rf "$out/_CPack_Packages"
echo "packages in $out:"
ls -l "$out"
