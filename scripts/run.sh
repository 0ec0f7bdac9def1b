#!/usr/bin/env bash
# Sets everything up, builds tesmo.exe with MinGW-w64 and starts it under Wine.
# Needs an X display (a desktop session, or e.g. `xvfb-run -a bash scripts/run.sh`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build_dir="${TESMO_BUILD_DIR:-build/windows}"
cmake --preset windows -B "$build_dir"
cmake --build "$build_dir" -j "$(nproc)" --target tesmo

export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-tesmo}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
# Wine draws "Segoe UI" with a font that has no Chinese glyphs; use one that has them.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI" /t REG_SZ /d "WenQuanYi Micro Hei" /f \
  >/dev/null 2>&1 || true

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display; built $build_dir/app/tesmo.exe but cannot show it" >&2
  exit 1
fi
exec wine "$build_dir/app/tesmo.exe"
