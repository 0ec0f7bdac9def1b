# Sourced by the scripts that run Windows programs with windows under Wine.
# They get a Wine prefix of their own: Wine's desktop lives on the X display of the process that
# started it, so it must not be shared with the console tests that run without a display.
# TESMO_DESKTOP_WINEPREFIX overrides it; otherwise it sits beside WINEPREFIX.
export WINEPREFIX="${TESMO_DESKTOP_WINEPREFIX:-${WINEPREFIX:-$HOME/.wine-tesmo}-desktop}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Takes the prefix for this process (one desktop at a time) and creates it on first use.
wine_desktop_take() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
}

# Ends the prefix's Wine session: its desktop belongs to a display that is about to go.
wine_desktop_end() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
