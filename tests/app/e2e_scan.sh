#!/usr/bin/env bash
# The screen scan as a user does it: tesmo.exe under Wine on its own virtual X display, QR codes
# shown by ImageMagick's display, Ctrl+Shift+Q or the scan button, a drag with the mouse, then the
# text box, the status line (through scan_probe.exe) and the X clipboard are checked.
#   e2e_scan.sh TESMO_EXE PROBE_EXE OUTPUT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${TESMO_SCAN_INNER:-}" ]; then
  # The windowed prefix, in turns: the console tests' prefix has its desktop on no display.
  source "$here/wine-desktop.sh"
  wine_desktop_take
  status=0
  TESMO_SCAN_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@" || status=$?
  wine_desktop_end
  exit $status
fi

tesmo=$1 probe=$2 out=$3
wine_run="$here/../../cmake/wine-run.sh"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
rm -rf "$out" && mkdir -p "$out"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # name expected actual
  if [ "$2" == "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
probe() { bash "$wine_run" "$probe" "$@" 2>/dev/null | tr -d '\r'; }
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true; }
# Wine hands the X clipboard over a moment after the program set it.
clipboard_when() {  # expected
  local text
  for _ in $(seq 50); do
    text=$(clipboard)
    [ "$text" == "$1" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}
# Waits up to $2 seconds for a command to succeed.
wait_for() {
  local command=$1 limit=$(( $2 * 10 ))
  for _ in $(seq "$limit"); do
    if eval "$command"; then return 0; fi
    sleep 0.1
  done
  return 1
}
overlay_on_screen() {  # the overlay is the one X window that covers the whole screen
  local w
  for w in $(xdotool search --onlyvisible --class tesmo 2>/dev/null); do
    xdotool getwindowgeometry "$w" | grep -q 'Geometry: 1280x1024' && return 0
  done
  return 1
}
overlay_up() { overlay_on_screen && [ "$(probe overlay)" = 1 ]; }
overlay_gone() { ! overlay_on_screen && [ "$(probe overlay)" = 0 ] && [ "$(probe shown)" = 1 ]; }

# Wine draws "Segoe UI" with Liberation Sans, which has no CJK glyphs; the screenshots should show them.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI" /t REG_SZ /d "WenQuanYi Micro Hei" /f \
  >/dev/null 2>&1 || fail "font replacement not set"
# The buttons' symbols come from the font that wine-desktop.sh links behind it.

bash "$wine_run" "$tesmo" >"$out/tesmo.log" 2>&1 &
tesmo_pid=$!
display_pid=""
cleanup() {
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
  probe close >/dev/null || true
  for _ in $(seq 50); do kill -0 "$tesmo_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$tesmo_pid" 2>/dev/null || true
}
trap cleanup EXIT

wait_for 'xdotool search --onlyvisible --name "^tesmo" >/dev/null 2>&1' 60 || { echo "FAIL: tesmo did not start"; exit 1; }
main_window=$(xdotool search --onlyvisible --name "^tesmo" | head -1)
wait_for '[ "$(probe shown)" = 1 ]' 30
sleep 0.5

# Shows a QR image at +x+y until the next call.
show() {  # png x y
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null && sleep 0.3
  display -geometry "+$2+$3" "$1" &
  display_pid=$!
  wait_for "xdotool search --onlyvisible --name 'ImageMagick: $(basename "$1")' >/dev/null 2>&1" 30 ||
    fail "display did not show $1"
  sleep 0.5
}
start_scan() {  # hotkey or button
  if [ "$1" = hotkey ]; then
    xdotool windowfocus "$main_window"
    sleep 0.3
    xdotool key ctrl+shift+q
  else
    read -r bx by < <(probe scanbutton)
    xdotool mousemove "$bx" "$by" click 1
  fi
  wait_for overlay_up 20 || { fail "no overlay after $1"; return 1; }
  sleep 0.5
}
# Drags from (x0, y0) to (x1, y1) with the left button, with a screenshot before the release.
drag() {  # x0 y0 x1 y1 shot
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 ))
  sleep 0.2
  xdotool mousemove "$3" "$4"
  sleep 0.8
  import -window root "$out/$5"
  xdotool mouseup 1
  wait_for overlay_gone 20 || fail "overlay did not go after the drag"
  sleep 0.3
}
pixel() {  # png x y: "r,g,b"
  local p="p{$2,$3}"
  convert "$1" -format "%[fx:int(255*$p.r+0.5)],%[fx:int(255*$p.g+0.5)],%[fx:int(255*$p.b+0.5)]" info:
}
status_entry() { probe status; }

# Each case: a symbol made by qrencode, shown at (700, 100), scanned through hotkey or button.
scan_case() {  # name start text scale qrencode-options...
  local name=$1 how=$2 text=$3 scale=$4
  shift 4
  qrencode -s "$scale" -m 4 "$@" -o "$out/$name.png" "$text"
  local size
  size=$(identify -format %w "$out/$name.png")
  echo "$name: version $(( (size / $scale - 8 - 17) / 4 )), $size x $size pixels"
  show "$out/$name.png" 700 100
  start_scan "$how" || return 0
  drag 688 88 $(( 712 + size )) $(( 112 + size )) "$name-drag.png"
  check "$name: text box" "$text" "$(probe edit)"
  check "$name: clipboard" "$text" "$(clipboard_when "$text")"
  check "$name: status (ScanDecoded)" 11 "$(status_entry)"
  # Encoded again: the preview box holds a symbol of the same text.
  if [ "$name" != unicode ]; then  # zbarimg guesses a legacy character set for non-ASCII bytes
    local px py
    read -r px py < <(probe preview)
    import -window root -crop "240x240+$px+$py" +repage "$out/$name-preview.png"
    check "$name: preview re-encoded" "$text" "$(zbarimg -q --raw "$out/$name-preview.png" 2>/dev/null)"
  fi
}

scan_case ascii hotkey "Hello from the screen, tesmo!" 6
scan_case unicode button "Grüße aus Jakarta — 你好，世界 ☕ 😀" 5
long_text=$(for i in $(seq 60); do printf 'line %02d of a long scan test, ' "$i"; done)
scan_case large hotkey "$long_text" 3 -l L

# Shift_JIS in Kanji mode, as many Japanese codes are: the Japanese text, not the raw bytes.
printf 'Google \x83\x82\x83o\x83C\x83\x8b' | qrencode -k -s 6 -m 4 -o "$out/shift-jis.png"
show "$out/shift-jis.png" 700 100
start_scan hotkey && {
  size=$(identify -format %w "$out/shift-jis.png")
  drag 688 88 $(( 712 + size )) $(( 112 + size )) shift-jis-drag.png
  check "shift-jis: text box" "Google モバイル" "$(probe edit)"
  check "shift-jis: clipboard" "Google モバイル" "$(clipboard_when "Google モバイル")"
  check "shift-jis: status (ScanDecoded)" 11 "$(status_entry)"
  import -window root "$out/shift-jis-box.png"
}

# The selection in the screenshot taken during the ASCII drag: the symbol's white quiet zone at
# full brightness, a blue frame on the rectangle's edge.
check "ascii: selection at full brightness" "255,255,255" "$(pixel "$out/ascii-drag.png" 705 105)"
check "ascii: blue frame" "0,120,215" "$(pixel "$out/ascii-drag.png" 688 150)"

# Esc and the right button cancel; the darkened screen shows while the overlay is up.
before_text=$(probe edit) before_clip=$(clipboard) before_status=$(status_entry)
show "$out/ascii.png" 700 100
start_scan hotkey && {
  import -window root "$out/overlay-idle.png"
  check "overlay: quiet zone darkened to 57%" "145,145,145" "$(pixel "$out/overlay-idle.png" 705 105)"
  # Neither another key nor the hotkey again does anything while the overlay is up.
  xdotool key a ctrl+shift+q
  sleep 1.5
  check "overlay: other keys and a second scan ignored" "1 1" \
    "$(probe overlay) $(for w in $(xdotool search --onlyvisible --class tesmo); do
         xdotool getwindowgeometry "$w"; done | grep -c 'Geometry: 1280x1024')"
  xdotool key Escape
  wait_for overlay_gone 20 || fail "Esc did not close the overlay"
  check "Esc: text box unchanged" "$before_text" "$(probe edit)"
  check "Esc: clipboard unchanged" "$before_clip" "$(clipboard)"
  check "Esc: status unchanged" "$before_status" "$(status_entry)"
}
start_scan button && {
  xdotool mousemove 688 88 mousedown 1 mousemove 800 200
  sleep 0.3
  xdotool click 3
  wait_for overlay_gone 20 || fail "the right button did not close the overlay"
  xdotool mouseup 1
  check "right button: text box unchanged" "$before_text" "$(probe edit)"
  check "right button: status unchanged" "$before_status" "$(status_entry)"
}

# Three codes in a row shown by display: the overlay outlines every one, a click takes the middle.
for word in left middle right; do qrencode -s 5 -m 4 -o "$out/row-$word.png" "the $word code"; done
convert "$out/row-left.png" "$out/row-middle.png" "$out/row-right.png" -bordercolor white -border 20 +append \
  "$out/three-codes.png"
show "$out/three-codes.png" 300 300
start_scan hotkey && {
  sleep 4  # the search of the whole screen runs after the overlay's first paint
  import -window root "$out/three-codes-outlined.png"
  row_width=$(identify -format %w "$out/three-codes.png") row_height=$(identify -format %h "$out/three-codes.png")
  xdotool mousemove $(( 300 + row_width / 2 )) $(( 300 + row_height / 2 )) click 1
  wait_for overlay_gone 20 || fail "the click did not close the overlay"
  check "three codes: middle one clicked, text box" "the middle code" "$(probe edit)"
  check "three codes: clipboard" "the middle code" "$(clipboard_when "the middle code")"
  check "three codes: status (ScanDecoded)" 11 "$(status_entry)"
}

# An image on the clipboard from another program, then Ctrl+V in the window.
qrencode -s 6 -m 4 -o "$out/pasted.png" "pasted from xclip"
xclip -selection clipboard -t image/png -i "$out/pasted.png"
sleep 0.5
xdotool windowfocus "$main_window"
sleep 0.3
xdotool key ctrl+v
sleep 1
check "paste: text box" "pasted from xclip" "$(probe edit)"
check "paste: status (ScanDecoded)" 11 "$(status_entry)"
before_text=$(probe edit) before_clip=$(clipboard) before_status=$(status_entry)

# A drag over empty screen fails and changes nothing else.
start_scan hotkey && {
  drag 100 500 400 800 empty-drag.png
  check "empty screen: status (ScanFailed)" 12 "$(status_entry)"
  check "empty screen: text box unchanged" "$before_text" "$(probe edit)"
  check "empty screen: clipboard unchanged" "$before_clip" "$(clipboard)"
}
import -window root "$out/final.png"

# ---- The same under a window manager: openbox decides which window gets the keyboard ----
stop_tesmo() {
  probe close >/dev/null || true
  for _ in $(seq 100); do kill -0 "$tesmo_pid" 2>/dev/null || break; sleep 0.1; done
}
# Starts tesmo with the xdg-open stand-in first on PATH: Wine's winebrowser hands links to it.
start_tesmo() {
  PATH="$out/bin:$PATH" bash "$wine_run" "$tesmo" >>"$out/tesmo.log" 2>&1 &
  tesmo_pid=$!
  wait_for '[ "$(probe shown)" = 1 ]' 60 || { fail "tesmo did not start again"; return 1; }
  main_window=$(xdotool search --onlyvisible --name "^tesmo" | head -1)
  sleep 1
}
window_shot() {  # output: the main window with its frame
  local w geometry=""
  for w in $(xdotool search --onlyvisible --name "^tesmo" 2>/dev/null); do
    geometry=$(xwininfo -id "$w" 2>/dev/null |
      awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF}
           END{if (w > 100) { x -= 4; y -= 28; if (x < 0) x = 0; if (y < 0) y = 0; print w + 8 "x" h + 32 "+" x "+" y }}')
    [ -n "$geometry" ] && break
  done
  [ -n "$geometry" ] && import -window root -crop "$geometry" +repage "$1"
}
mkdir -p "$out/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$out/opened.txt" >"$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"
rm -f "$out/opened.txt"

if command -v openbox >/dev/null; then
  stop_tesmo
  if [ -n "$display_pid" ]; then kill "$display_pid" 2>/dev/null || true; fi; display_pid=""
  openbox >"$out/openbox.log" 2>&1 &
  openbox_pid=$!
  sleep 1
  if start_tesmo; then
    check "openbox: the box has the focus at start" 1 "$(probe focus)"
    window_shot "$out/window-100.png"
    check "openbox: window at 100 %" "685 340" "$(probe size)"
    # Esc right after the hotkey, no click: the overlay must have taken the keyboard.
    start_scan hotkey && {
      xdotool key Escape
      wait_for overlay_gone 20 || fail "openbox: Esc right after the hotkey did not close the overlay"
      check "openbox: the box has the focus after Esc" 1 "$(probe focus)"
    }
    start_scan button && {
      xdotool key Escape
      wait_for overlay_gone 20 || fail "openbox: Esc right after the button did not close the overlay"
    }

    # A scanned link: the button offers it; nothing opens until the question is answered Yes.
    link="https://example.org/tesmo?from=scan"
    qrencode -s 6 -m 4 -o "$out/link.png" "$link"
    show "$out/link.png" 700 100
    start_scan hotkey && {
      size=$(identify -format %w "$out/link.png")
      drag 688 88 $(( 712 + size )) $(( 112 + size )) link-drag.png
      check "link: text box" "$link" "$(probe edit)"
      check "openbox: the box has the focus after the scan" 1 "$(probe focus)"
    }
    ask_open() {  # key that answers the question
      local bx by
      read -r bx by < <(probe button 108) || { fail "no button for the link"; return 1; }
      xdotool mousemove "$bx" "$by" click 1
      wait_for 'xdotool search --onlyvisible --name "^Open link\?$" >/dev/null 2>&1' 20 ||
        { fail "the question did not show"; return 1; }
      sleep 0.5
      import -window root "$out/link-question-$1.png"
      xdotool key "$1"
      wait_for '! xdotool search --onlyvisible --name "^Open link\?$" >/dev/null 2>&1' 20 ||
        fail "the question did not close on $1"
    }
    ask_open Return  # No is the default answer
    sleep 3
    check "link: declined, nothing opened" "" "$(cat "$out/opened.txt" 2>/dev/null)"
    ask_open y
    wait_for '[ -s "$out/opened.txt" ]' 30 || true
    check "link: opened after Yes, exactly" "$link" "$(cat "$out/opened.txt" 2>/dev/null)"

    # Ctrl+Shift+C copies the image; Alt+C goes to the box, where Ctrl+Z brings back the text
    # that the scan replaced.
    xdotool windowfocus "$main_window"
    sleep 0.3
    xdotool key ctrl+shift+c
    wait_for '[ "$(status_entry)" = 8 ]' 10
    check "Ctrl+Shift+C: status (ImageCopied)" 8 "$(status_entry)"
    xdotool key alt+c
    wait_for '[ "$(probe focus)" = 1 ]' 10
    check "Alt+C: the box has the focus" 1 "$(probe focus)"
    xdotool key ctrl+z
    wait_for '[ "$(probe edit)" != "$link" ]' 10
    check "Ctrl+Z: the text before the scan" "https://example.com/" "$(probe edit)"
    stop_tesmo
  fi
  kill "$openbox_pid" 2>/dev/null || true
else
  fail "openbox is not installed (scripts/setup.sh)"
fi
if [ -n "$display_pid" ]; then kill "$display_pid" 2>/dev/null || true; fi; display_pid=""

# ---- At 200 %: LogPixels 192, on a screen wide enough for the window ----
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
restore_dpi() { wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true; }
trap 'restore_dpi; cleanup' EXIT
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wineserver -w >/dev/null 2>&1 || true
# The functions go along as text: xvfb-run's sh would drop exported ones.
big=$(xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
  set -u
  $(declare -f wait_for window_shot)
  probe() { bash '$wine_run' '$probe' \"\$@\" 2>/dev/null | tr -d '\\r'; }
  openbox >/dev/null 2>&1 &
  sleep 1
  bash '$wine_run' '$tesmo' >>'$out/tesmo.log' 2>&1 &
  wait_for '[ \"\$(probe shown)\" = 1 ]' 60 || exit 1
  sleep 1.5
  window_shot '$out/window-200.png'
  probe size
  probe close
  sleep 2
  wineserver -k >/dev/null 2>&1" 2>/dev/null | tail -1) || true
restore_dpi
check "window at 200 % (LogPixels 192)" "1370 680" "$big"

echo "screenshots in $out"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all end-to-end scan checks passed"
