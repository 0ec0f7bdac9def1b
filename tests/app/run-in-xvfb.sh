#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X display of its own.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-desktop.sh"
wine_desktop_take
xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@"
status=$?
wine_desktop_end
exit $status
