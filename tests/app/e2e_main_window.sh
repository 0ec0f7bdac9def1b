#!/usr/bin/env bash
# tesmo.exe as a user meets it: started under Wine on a virtual X display, typed into with
# xdotool, its preview read back from a screenshot with zbarimg, Copy Text checked with xclip,
# a PNG saved through the real save dialog, and the window title in Chinese and Indonesian.
#   e2e_main_window.sh TESMO_EXE PROBE_EXE OUTPUT_DIR
# The screenshots stay in OUTPUT_DIR.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${TESMO_E2E_INNER:-}" ]; then
  source "$here/wine-desktop.sh"
  wine_desktop_take
  TESMO_E2E_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
  status=$?
  wine_desktop_end
  exit $status
fi

mkdir -p "$3"
tesmo=$(realpath "$1") probe_exe=$(realpath "$2") out=$(realpath "$3")
rm -rf "$out" && mkdir -p "$out"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # name expected actual
  if [ "$2" == "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
wait_for() {  # command seconds
  local limit=$(( $2 * 10 ))
  for _ in $(seq "$limit"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Wine draws "Segoe UI" with Liberation Sans, which has no Chinese glyphs; a CJK font makes the
# screenshots readable. Texts are checked through WM_GETTEXT, never by looking.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI" /t REG_SZ /d "WenQuanYi Micro Hei" /f \
  >/dev/null 2>&1 || fail "font replacement not set"

# The save dialog starts in the folder it last saved to; with no history it takes the working one.
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32' /f >/dev/null 2>&1

tesmo_pid=""
start_tesmo() {  # locale
  # Started in the output folder, where the save dialog then opens.
  (cd "$out" && LC_ALL=$1 LANG=$1 exec wine "$tesmo") >"$out/tesmo-$1.log" 2>&1 &
  tesmo_pid=$!
  wait_for 'xdotool search --onlyvisible --class tesmo.exe >/dev/null 2>&1 && [ -n "$(probe title)" ]' 60 ||
    { fail "tesmo did not start with $1"; return 1; }
  sleep 1  # first paint
}
stop_tesmo() {
  probe close
  if ! wait_for '! kill -0 "$tesmo_pid" 2>/dev/null' 20; then
    fail "tesmo did not close"
    kill "$tesmo_pid" 2>/dev/null
  fi
  local code=0
  wait "$tesmo_pid" || code=$?
  tesmo_pid=""
  check "exit code after closing" 0 "$code"
}
cleanup() { [ -n "$tesmo_pid" ] && kill "$tesmo_pid" 2>/dev/null; }
trap cleanup EXIT

client_origin() { probe client; }
# The 240 x 240 preview box of a screenshot, cut out at the window's client position.
crop_preview() {  # screenshot output
  read -r cx cy < <(client_origin)
  convert "$1" -crop "240x240+$(( cx + 415 ))+$(( cy + 15 ))" +repage "$2"
}
click_control() {  # id
  read -r bx by < <(probe button "$1")
  xdotool mousemove "$bx" "$by" click 1
}

english_ready="Ready: Type to generate QR, or press Ctrl+Shift+Q to scan screen"
english_copied="✅ Text copied to clipboard!"
english_saved="✅ PNG image saved successfully!"

# English: the first symbol, typing, copying, saving.
if start_tesmo C.UTF-8; then
  check "English title" "tesmo Offline QR Generator & Scanner" "$(probe title)"
  check "xdotool sees the same title" "tesmo Offline QR Generator & Scanner" \
    "$(xdotool getwindowname "$(xdotool search --onlyvisible --class tesmo.exe | head -1)")"
  check "initial text" "https://example.com/" "$(probe edit)"
  check "initial status" "$english_ready" "$(probe status)"
  import -window root "$out/start.png"
  crop_preview "$out/start.png" "$out/start-preview.png"
  check "initial preview decodes" "https://example.com/" "$(zbarimg -q --raw "$out/start-preview.png" 2>/dev/null)"

  # Type as a user: click into the box, delete the address, type a new text.
  read -r ex ey < <(probe button 101)
  xdotool mousemove "$ex" "$ey" click 1
  xdotool key ctrl+End
  xdotool key --repeat 25 --delay 20 BackSpace
  wait_for '[ -z "$(probe edit)" ]' 10 || fail "the box did not empty"
  typed="Typed into tesmo, 42 chars of plain ASCII!"
  xdotool type --delay 30 "$typed"
  wait_for '[ "$(probe edit)" = "$typed" ]' 20 || fail "typed text: got [$(probe edit)]"
  sleep 0.5
  import -window root "$out/typed.png"
  crop_preview "$out/typed.png" "$out/typed-preview.png"
  check "preview of the typed text decodes" "$typed" "$(zbarimg -q --raw "$out/typed-preview.png" 2>/dev/null)"
  check "status while typing" "$english_ready" "$(probe status)"

  click_control 105
  wait_for '[ "$(probe status)" = "$english_copied" ]' 10
  check "Copy Text status" "$english_copied" "$(probe status)"
  check "clipboard holds the typed text" "$typed" "$(xclip -o -selection clipboard 2>/dev/null)"

  # Save through the real dialog: it proposes qrcode.png, selected; a name typed without an
  # extension gets .png.
  saved="$out/saved.png"
  click_control 103
  if wait_for 'xdotool search --onlyvisible --name "^Save QR Code Image$" >/dev/null 2>&1' 30; then
    sleep 1
    import -window root "$out/save-dialog.png"
    xdotool type --delay 30 "saved"
    xdotool key Return
    wait_for '[ -s "$saved" ]' 20 || { fail "no file saved"; xdotool key Escape; }
    wait_for '[ "$(probe status)" = "$english_saved" ]' 10
    check "Save PNG status" "$english_saved" "$(probe status)"
    # 42 bytes take version 3, 29 modules: (29 + 8) * 12 pixels.
    check "saved PNG size" "444x444" "$(identify -format %wx%h "$saved" 2>/dev/null)"
    check "saved PNG decodes" "$typed" "$(zbarimg -q --raw "$saved" 2>/dev/null)"
    check "no temporary file left" 0 "$(find "$out" -name '*.tmp' | wc -l)"
  else
    fail "the save dialog did not open"
  fi
  stop_tesmo
fi

# The language follows the user's interface language.
for case in "zh_CN.UTF-8|tesmo 极简离线二维码生成与识别|就绪：输入文本生成二维码，或按 Ctrl+Shift+Q 框选屏幕扫码|chinese" \
            "id_ID.UTF-8|tesmo Pembuat & Pemindai Kode QR Offline|Siap: Ketik untuk buat QR, atau tekan Ctrl+Shift+Q untuk pindai layar|indonesian"; do
  IFS='|' read -r locale title ready name <<<"$case"
  if start_tesmo "$locale"; then
    check "$name title" "$title" "$(probe title)"
    check "$name status" "$ready" "$(probe status)"
    import -window root "$out/$name.png"
    crop_preview "$out/$name.png" "$out/$name-preview.png"
    check "$name preview decodes" "https://example.com/" "$(zbarimg -q --raw "$out/$name-preview.png" 2>/dev/null)"
    stop_tesmo
  fi
done

echo "screenshots in $out"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all end-to-end checks of the main window passed"
