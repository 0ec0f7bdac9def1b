#!/usr/bin/env bash
# As run-in-xvfb.sh, with the soak test's windows left unmanaged (for that program only): with
# no window manager on the display, Wine waits about 4 s on every scan for the hidden main
# window's state to change, which would make 200 scans take 15 minutes.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-desktop.sh"
wine_desktop_take
# Inside the display's session: the first Wine program starts the desktop on that display.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    wine reg add "HKCU\\Software\\Wine\\AppDefaults\\app_soak_test.exe\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
    exec wine "$@"' soak "$@"
status=$?
wine_desktop_end
exit $status
