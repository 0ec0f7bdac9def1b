#!/usr/bin/env bash
# How soon the overlay's outlines follow its first paint on a 3840 x 2160 screen: tesmo_timed.exe
# (tesmo.exe writing down each scan's times) under Wine on a virtual X display of that size, a
# desktop-like page over the whole screen with ten codes and the same page without them, each scanned
# a few times through the hotkey. Checks what was found and that a click as soon as the overlay
# shows takes the code under it; prints the times (medians), asserts none of them.
#   e2e_overlay_time.sh TESMO_TIMED_EXE PROBE_EXE OUTPUT_DIR [SCANS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${TESMO_TIME_INNER:-}" ]; then
  source "$here/wine-desktop.sh"
  wine_desktop_take
  status=0
  TESMO_TIME_INNER=1 xvfb-run -a -s "-screen 0 3840x2160x24" bash ${TESMO_TIME_TRACE:+-x} "$0" "$@" || status=$?
  wine_desktop_end
  exit $status
fi

tesmo=$1 probe=$2 out=$3 scans=${4:-5}
wine_run="$here/../../cmake/wine-run.sh"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
rm -rf "$out" && mkdir -p "$out"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # name expected actual
  if [ "$2" == "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
probe() { bash "$wine_run" "$probe" "$@" 2>/dev/null | tr -d '\r'; }
wait_for() {  # command seconds
  local command=$1 limit=$(( $2 * 10 ))
  for _ in $(seq "$limit"); do
    if eval "$command"; then return 0; fi
    sleep 0.1
  done
  return 1
}
overlay_gone() { [ "$(probe overlay)" = 0 ] && [ "$(probe shown)" = 1 ]; }

# The pages: windows of text on a desktop, and the same with ten codes of versions 1 to 10 at 3
# to 6 pixels a module.
texts=()
for i in $(seq 0 9); do texts+=("overlay timing code $i $(printf 'x%.0s' $(seq $(( i * 20 + 1 ))))"); done
lines=$(for i in $(seq 40); do printf 'Line %02d: the quick brown fox jumps over the lazy dog 0123456789 ABCDEF\n' "$i"; done)
convert -size 3840x2160 gradient:'#1f4e79-#9dc3e6' \
  -fill '#f3f3f3' -draw 'rectangle 160,120 1900,1300' -draw 'rectangle 2050,200 3700,1000' \
  -draw 'rectangle 2200,1150 3600,2000' \
  -fill '#2b579a' -draw 'rectangle 160,120 1900,170' -draw 'rectangle 2050,200 3700,250' \
  -draw 'rectangle 2200,1150 3600,1200' -fill '#d0d0d0' -draw 'rectangle 0,2100 3840,2160' \
  -fill '#202020' -pointsize 22 -annotate +200+220 "$lines" -pointsize 18 -annotate +2090+300 "$(head -28 <<<"$lines")" \
  -pointsize 16 -annotate +2240+1250 "$(head -34 <<<"$lines")" "$out/no-code.png"
positions=(1000+400 1450+780 2300+420 2900+300 2400+1300 3000+1400 300+1500 900+1450 1500+1550 3350+1100)
compose=(convert "$out/no-code.png")
for i in $(seq 0 9); do
  qrencode -s $(( 3 + i % 4 )) -m 4 -o "$out/code-$i.png" "${texts[$i]}"
  compose+=("$out/code-$i.png" -geometry "+${positions[$i]}" -composite)
done
"${compose[@]}" "$out/ten-codes.png"

bash "$wine_run" "$tesmo" "Z:$out/times.txt" >"$out/tesmo.log" 2>&1 &
tesmo_pid=$!
display_pid=""
cleanup() {
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
  probe close >/dev/null || true
  for _ in $(seq 50); do kill -0 "$tesmo_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$tesmo_pid" 2>/dev/null || true
}
trap cleanup EXIT
wait_for '[ "$(probe shown)" = 1 ]' 60 || { echo "FAIL: tesmo did not start"; exit 1; }
main_window=$(xdotool search --onlyvisible --name "^tesmo" | head -1)
sleep 1

lines_in() { [ -f "$out/times.txt" ] && wc -l <"$out/times.txt" || echo 0; }
hotkey() {
  xdotool windowfocus "$main_window"
  sleep 0.3
  xdotool key ctrl+shift+q
}
# Shows a page over the whole screen, under tesmo's topmost window, until the next call.
show() {  # png
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null && sleep 0.3
  display -geometry +0+0 "$1" &
  display_pid=$!
  wait_for "xdotool search --onlyvisible --name 'ImageMagick: $(basename "$1")' >/dev/null 2>&1" 30 ||
    fail "display did not show $1"
  sleep 1
}
# Scans the page $scans times: hotkey, wait for the times line, Esc.
scan_page() {  # name png
  show "$2"
  local before
  before=$(lines_in)
  for n in $(seq "$scans"); do
    hotkey
    wait_for '[ "$(lines_in)" -gt "$(( before + n - 1 ))" ]' 60 || { fail "$1: no outlines after scan $n"; return; }
    sleep 0.5
    [ "$n" = 1 ] && import -window root "$out/$1-outlined.png"
    xdotool key Escape
    wait_for overlay_gone 20 || { fail "$1: Esc did not close the overlay"; return; }
    sleep 0.5
  done
  tail -n "$scans" "$out/times.txt" | sed "s/^/$1 /" >>"$out/$1-times.txt"
}
scan_page ten-codes "$out/ten-codes.png"
scan_page no-code "$out/no-code.png"

check "ten codes: every scan outlined ten" "$scans" "$(grep -c '^ten-codes codes 10 ' "$out/ten-codes-times.txt" || true)"
check "no code: every scan found none" "$scans" "$(grep -c '^no-code codes 0 ' "$out/no-code-times.txt" || true)"

# A click as soon as the overlay is up (during the search when the search is the slower): the
# code under it is taken.
show "$out/ten-codes.png"
before=$(lines_in)
read -r cx cy < <(awk -v p="${positions[7]}" 'BEGIN { split(p, a, "+"); print a[1] + 171, a[2] + 171 }')
xdotool mousemove "$cx" "$cy"
hotkey
wait_for '[ "$(probe overlay)" = 1 ]' 20 || fail "no overlay for the early click"
xdotool click 1
wait_for overlay_gone 20 || fail "the early click did not close the overlay"
check "click at once: text box" "${texts[7]}" "$(probe edit)"
# No line: the scan ended before its outlines were painted (informative, the machine may be fast).
if [ "$(lines_in)" = "$before" ]; then echo "the click came before the outlines"; else echo "the click came after the outlines"; fi

# Medians in milliseconds: first paint to outlines on screen (the figure asked for), the search on
# its thread, and from the hotkey: the capture (after the hidden window's 180 ms) and the first paint.
summary() {  # file label
  awk -v label="$2" '
    { for (i = 2; i < NF; i += 2) v[$i] = $(i + 1)
      outline[NR] = v["outlines"] - v["first_paint"]; search[NR] = v["search_end"] - v["search_started"]
      capture[NR] = v["captured"]; first[NR] = v["first_paint"] }
    function median(a, n,   i, j, t, b) {
      for (i = 1; i <= n; ++i) b[i] = a[i]
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
      return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
    }
    END { printf "%s: first paint -> outlines %.1f ms; search %.1f ms; hotkey -> capture %.1f ms, -> first paint %.1f ms (medians of %d)\n",
            label, median(outline, NR), median(search, NR), median(capture, NR), median(first, NR), NR }
  ' "$1"
}
for page in ten-codes no-code; do
  [ -s "$out/$page-times.txt" ] && summary "$out/$page-times.txt" "$page" | tee -a "$out/summary.txt"
done

echo "times in $out"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all overlay time checks passed"
