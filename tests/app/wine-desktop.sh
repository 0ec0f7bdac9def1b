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
    wine_desktop_pictographs
}

# The buttons' symbols lie beyond the BMP, which Wine's GDI draws as two boxes each even from a
# font that has them (it takes one UTF-16 unit at a time). A copy of Symbola that maps the
# surrogate units (tests/app/pictograph_font.py) is linked behind the interface font, so that the
# screenshots show the symbols as Windows draws them.
wine_desktop_pictographs() {
    local here fonts font symbola="/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    fonts="$WINEPREFIX/drive_c/windows/Fonts" font="TesmoPictographs.ttf"
    if [ ! -f "$symbola" ]; then
        echo "wine-desktop.sh: $symbola missing (fonts-symbola): the symbols show as boxes" >&2
        return 0
    fi
    if [ ! "$fonts/$font" -nt "$here/pictograph_font.py" ]; then
        mkdir -p "$fonts"
        # Debian's python3, which has fonttools (python3-fonttools).
        /usr/bin/python3 "$here/pictograph_font.py" "$symbola" "$fonts/$font.tmp" &&
            mv "$fonts/$font.tmp" "$fonts/$font" || { rm -f "$fonts/$font.tmp"; return 0; }
    fi
    # "Segoe UI" is what the app asks for; the scripts replace it with WenQuanYi Micro Hei, whose
    # family Wine names in Chinese under a Chinese locale.
    local faces=("Segoe UI" "WenQuanYi Micro Hei" "文泉驿微米黑" "文泉驛微米黑") face
    [ "$(grep -c "=str(7):\"$font," "$WINEPREFIX/system.reg" 2>/dev/null)" = "${#faces[@]}" ] && return 0
    for face in "${faces[@]}"; do
        LC_ALL=C.UTF-8 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$face" /t REG_MULTI_SZ /d "$font,Tesmo Wine Pictographs" /f >/dev/null 2>&1
    done
    # This session has no display: it must end before the one on the virtual display starts.
    wineserver -w
}

# Ends the prefix's Wine session: its desktop belongs to a display that is about to go.
wine_desktop_end() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
