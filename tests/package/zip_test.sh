#!/usr/bin/env bash
# The Windows zip as a user gets it: its files and checksums, its README for Windows users, the
# exes' icon, manifest and version resources, exes that import only DLLs of Windows itself,
# tesmo-cli.exe run under Wine, and tesmo.exe started on a virtual X display.
#   zip_test.sh ZIP VERSION PROBE_EXE WINE_RUN OBJDUMP ICON_PROBE_EXE
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zip=$1 version=$2 probe_exe=$(realpath "$3") wine_run=$4 objdump=$5 icon_probe=$(realpath "$6")
export LC_ALL=C.UTF-8  # so that Wine hands non-ASCII arguments over as they are

passed=0 failed=0
check() {  # NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); printf 'FAILED %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}
wait_for() {  # COMMAND SECONDS
  local limit=$(( $2 * 10 ))
  for _ in $(seq "$limit"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# tesmo.exe, inside xvfb-run in the windowed prefix (below): it starts, shows its window and
# closes cleanly; its version resource carries the project's version.
if [ -n "${TESMO_ZIP_APP:-}" ]; then
  cd "$TESMO_ZIP_APP"
  probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
  check "tesmo.exe version resource" "$version.0 $version.0 $version $version" "$(probe version tesmo.exe)"
  check "tesmo-cli.exe version resource" "$version.0 $version.0 $version $version" "$(probe version tesmo-cli.exe)"
  wine ./tesmo.exe >tesmo.log 2>&1 &
  pid=$!
  if wait_for '[ -n "$(probe title)" ]' 60; then
    check "tesmo.exe window title" "tesmo Offline QR Generator & Scanner" "$(probe title)"
    check "tesmo.exe first text" "https://example.com/" "$(probe edit)"
    probe close
    wait_for '! kill -0 "$pid" 2>/dev/null' 20 || kill "$pid" 2>/dev/null
  else
    check "tesmo.exe shows its window" "yes" "no"
    kill "$pid" 2>/dev/null
  fi
  code=0
  wait "$pid" || code=$?
  check "tesmo.exe exit code after closing" 0 "$code"
  echo "$passed $failed" > counts
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -f "$zip" ]; then
  echo "FAILED: $zip not found (bash scripts/package.sh makes it)"
  exit 1
fi
check "zip name" "tesmo-$version-win64.zip" "$(basename "$zip")"
unzip -q "$zip" -d "$work/unpacked" || check "unzip" 0 $?
dir="$work/unpacked"
check "files in the zip" "LICENSE README.txt SHA256SUMS tesmo-cli.exe tesmo.exe" \
  "$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
check "SHA256SUMS names the other files" "LICENSE README.txt tesmo-cli.exe tesmo.exe" \
  "$(awk '{print $2}' "$dir/SHA256SUMS" | tr '\n' ' ' | sed 's/ $//')"
check "SHA256SUMS matches" "yes" "$(cd "$dir" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1 && echo yes)"
check "LICENSE is MIT, 2026 the tesmo developers" "yes" \
  "$(grep -q '^MIT License' "$dir/LICENSE" && grep -q 'Copyright (c) 2026 the tesmo developers' "$dir/LICENSE" && echo yes)"
check "README names the licence" "yes" "$(grep -q 'MIT' "$dir/README.txt" && echo yes)"

# README.txt is written for Windows users: CRLF line ends, which file to start, the hotkey, no
# settings and no network, checking the sums with PowerShell, and the SmartScreen warning.
readme="$dir/README.txt"
check "README.txt: every line ends in CRLF" "yes" \
  "$([ -s "$readme" ] && [ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] &&
     [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = "0d0a" ] && echo yes)"
readme_text=$(tr -d '\r' < "$readme" | tr '\n' ' ' | tr -s ' ')
for phrase in "Version $version" "tesmo.exe The app. Double-click it." "tesmo-cli.exe The command line tool" \
              "Ctrl+Shift+Q" "keeps no settings" "no network connection" "Get-FileHash -Algorithm SHA256" \
              "Windows protected your PC" '"More info"' '"Run anyway"'; do
  check "README.txt says: $phrase" "yes" "$(grep -qF -- "$phrase" <<<"$readme_text" && echo yes)"
done
check "README.txt is not the developers' README" "" \
  "$(grep -oE 'apt-get|sha256sum -c|scripts/|cmake --preset' <<<"$readme_text")"

# Resources as Explorer finds them in the file: the icon with its eight sizes (256 as PNG) and
# the manifest's version.
resources() { python3 "$here/pe_resources.py" "$@"; }
check "tesmo.exe icon images" "16 dib|20 dib|24 dib|32 dib|40 dib|48 dib|64 dib|256 png" \
  "$(resources icons "$dir/tesmo.exe" | paste -sd'|')"
check "tesmo.exe manifest version" "$version.0" "$(resources manifest "$dir/tesmo.exe")"

# Linked statically: every DLL imported comes with Windows 10 and 11.
system_dlls='^(kernel32|user32|gdi32|msimg32|comdlg32|comctl32|ole32|oleaut32|shell32|shlwapi|advapi32|windowscodecs|uxtheme|shcore|dwmapi|version|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in tesmo.exe tesmo-cli.exe; do
  dlls=$("$objdump" -p "$dir/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  check "$exe imports DLLs" "yes" "$([ -n "$dlls" ] && echo yes)"
  check "$exe imports only system DLLs" "" "$(grep -Ev "$system_dlls" <<<"$dlls")"
  echo "  $exe imports: $(tr '\n' ' ' <<<"$dlls")"
done

# tesmo-cli.exe from the unpacked folder: version, and a text there and back.
cd "$dir"
# Windows' own loader gives every size from an image of its own, not one scaled.
loaded=$("$wine_run" "$icon_probe" tesmo.exe | tr -d '\r')
check "Windows loads each icon size at that size" "16:16 20:20 24:24 32:32 40:40 48:48 64:64 256:256" \
  "$(tr ' ' '\n' <<<"$loaded" | grep . | cut -d: -f1,2 | paste -sd' ')"
check "Windows picks a different image for each size" 8 \
  "$(tr ' ' '\n' <<<"$loaded" | grep . | cut -d: -f3 | sort -u | wc -l)"
cli() { "$wine_run" ./tesmo-cli.exe "$@"; }
check "tesmo-cli.exe --version" "tesmo-cli $version" "$(cli --version | tr -d '\r')"
text='tesmo 0.2 zip: Grüße, 世界 ✓'
cli encode "$text" -o round.png
check "tesmo-cli.exe encode, zbarimg reads it" "$text" "$(zbarimg -q --raw round.png 2>/dev/null)"
check "tesmo-cli.exe decode" "$text" "$(cli decode round.png | tr -d '\r')"
rm -f round.png
cd "$work"

# The windowed part, as the tests of tests/app run tesmo.exe.
(
  source "$here/../app/wine-desktop.sh"
  wine_desktop_take
  TESMO_ZIP_APP="$dir" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
  wine_desktop_end
)
if read -r p f < "$dir/counts" 2>/dev/null; then
  passed=$((passed + p)) failed=$((failed + f))
else
  check "tesmo.exe checks ran" "yes" "no"
fi

echo "zip package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
