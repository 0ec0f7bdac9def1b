#!/usr/bin/env bash
# The Debian package of tesmo-cli: its control fields, its files, dependencies that cover every
# library the program loads, and the program unpacked into a scratch root and run.
#   deb_test.sh DEB VERSION
set -uo pipefail
deb=$1 version=$2
arch=$(dpkg --print-architecture)

passed=0 failed=0
check() {  # NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); printf 'FAILED %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}
if [ ! -f "$deb" ]; then
  echo "FAILED: $deb not found (bash scripts/package.sh makes it)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb"
check "file name" "tesmo-cli_${version}_$arch.deb" "$(basename "$deb")"
check "Package" "tesmo-cli" "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Architecture" "$arch" "$(field Architecture)"
check "Maintainer is a name and an address" "yes" \
  "$(grep -Eq '^[^<>@]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' <<<"$(field Maintainer)" && echo yes)"
description=$(field Description)
for format in PNG JPEG GIF WebP BMP TIFF PGM PPM SVG EPS; do
  check "Description names $format" "yes" "$(grep -qw "$format" <<<"$description" && echo yes)"
done
depends=$(field Depends)
depends_on() { tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$1"; }
for p in libpng16-16 libjpeg62-turbo libgif7 libtiff6 libwebp7 libwebpdemux2 libc6 libstdc++6; do
  check "Depends lists $p" "yes" "$(depends_on "$p" && echo yes)"
done

check "files, modes and owners" \
  "-rwxr-xr-x root/root ./usr/bin/tesmo-cli|-rw-r--r-- root/root ./usr/share/doc/tesmo-cli/README.md|-rw-r--r-- root/root ./usr/share/doc/tesmo-cli/changelog.gz|-rw-r--r-- root/root ./usr/share/doc/tesmo-cli/copyright|-rw-r--r-- root/root ./usr/share/man/man1/tesmo-cli.1.gz" \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | LC_ALL=C sort -k3 | paste -sd'|')"
check "directories are 0755" "" "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"')"

root="$work/root"
dpkg -x "$deb" "$root"
doc="$root/usr/share/doc/tesmo-cli"
check "copyright names the MIT licence and its holders" "yes" \
  "$(grep -q 'License: MIT' "$doc/copyright" && grep -q 'Copyright (c) 2026 the tesmo developers' "$doc/copyright" &&
     grep -q 'Permission is hereby granted' "$doc/copyright" && echo yes)"
check "README names the licence" "yes" "$(grep -q 'MIT' "$doc/README.md" && echo yes)"
check "changelog's entry is this version" "tesmo-cli ($version) unstable; urgency=medium" "$(zcat "$doc/changelog.gz" | head -1)"
check "README's dependency list is the package's" \
  "$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | LC_ALL=C sort | paste -sd' ')" \
  "$(tr '\n' ' ' <"$doc/README.md" | grep -o 'Its dependencies ([^)]*)' | sed 's/.*(//; s/)//; s/,//g' | tr -s ' ' '\n' | LC_ALL=C sort | paste -sd' ')"
man_text=$(MANPATH="$root/usr/share/man" MANWIDTH=80 man tesmo-cli 2>/dev/null)
check "man tesmo-cli shows the page" "yes" "$(grep -q 'tesmo-cli - make and read QR codes' <<<"$man_text" && grep -q 'EXIT STATUS' <<<"$man_text" && echo yes)"
check "the manual page has no formatting warnings" "" \
  "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/tesmo-cli.1.gz" 2>&1 >/dev/null)"
if command -v lintian >/dev/null; then
  lintian_out=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges')
  echo "lintian: ${lintian_out:-clean}"
  check "lintian: no errors or warnings" "" "$(grep -E '^[EW]:' <<<"$lintian_out")"
else
  echo "lintian not installed: skipped"
fi

# Every library that the program needs belongs to a package that Depends lists.
cli="$root/usr/bin/tesmo-cli"
check "all libraries found" "" "$(ldd "$cli" | grep 'not found')"
for lib in $(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$cli" | awk -v l="$lib" '$1 == l {print $3}')
  owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)
  check "$lib comes from a listed dependency ($owner)" "yes" \
    "$([ -n "$owner" ] && depends_on "$owner" && echo yes)"
done
check "apt accepts the package" "yes" \
  "$(apt-get install -s -o Debug::NoLocking=1 "$(realpath "$deb")" 2>/dev/null | grep -q '^Inst tesmo-cli ' && echo yes)"

# The installed program.
cd "$work"
check "tesmo-cli --version" "tesmo-cli $version" "$("$cli" --version)"
text='tesmo 0.2 deb: Grüße, 世界 ✓'
"$cli" encode "$text" -o round.png
check "encode, zbarimg reads it" "$text" "$(zbarimg -q --raw round.png 2>/dev/null)"
check "decode PNG" "$text" "$("$cli" decode round.png)"
convert round.png -quality 90 round.jpg
check "decode JPEG" "$text" "$("$cli" decode round.jpg)"
# GIF, TIFF and WebP come through libraries that the program loads itself when a file needs
# one: each file reads, and each library so loaded belongs to a package that Depends lists.
convert round.png round.gif && convert round.png round.tif && convert round.png round.webp &&
  convert -delay 10 round.png -negate round.png animated.webp
for file in round.gif round.tif round.webp animated.webp; do
  check "decode $file" "$text" "$(LD_DEBUG=libs,files LD_DEBUG_OUTPUT="$work/loads" "$cli" decode "$file")"
done
loaded=$(cat "$work"/loads.* | sed -n 's/.*file=\([^ ]*\) \[0\];  dynamically loaded by .*/\1/p' | LC_ALL=C sort -u)
check "the late libraries are loaded" "libgif.so.7 libtiff.so.6 libwebp.so.7 libwebpdemux.so.2" "$(echo $loaded)"
for lib in $loaded; do
  path=$(cat "$work"/loads.* | sed -n "s|.*calling init: \(.*/$lib\)\$|\1|p" | head -1)
  owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)
  check "$lib comes from a listed dependency ($owner)" "yes" \
    "$([ -n "$owner" ] && depends_on "$owner" && echo yes)"
done

echo "deb package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
