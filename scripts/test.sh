#!/usr/bin/env bash
# Sets everything up and runs every test: native, Windows (under Wine), the packages, sanitizers
# and fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-tesmo}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cmake --preset native
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

# Wine sets up its prefix once, before tests start in parallel, and keeps one server
# running throughout: clients that start while a server shuts down can fail at once.
# Its helper processes start here, on /dev/null, so no test's output pipe is held open by them.
wineboot -i >/dev/null 2>&1 || true
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p
wineboot >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"

# The release packages as scripts/package.sh makes them, unpacked and run.
bash scripts/package.sh
ctest --preset package-windows
ctest --preset package-deb

# The native suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# Every fuzz target for a short, bounded time; any finding fails the run.
bash fuzz/run.sh 15
