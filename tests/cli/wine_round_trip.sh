#!/usr/bin/env bash
# The Windows build of tesmo-cli under Wine: PNG and JPEG through the imaging component,
# pipes in binary mode, UTF-16 arguments, exit codes. zbarimg and ImageMagick run natively.
# Usage: wine_round_trip.sh TESMO_CLI_EXE WINE_RUN ZBARIMG CONVERT QRENCODE
set -u
exe=$1 wine_run=$2 zbarimg=$3 convert=$4 qrencode=$5
export LC_ALL=C.UTF-8  # so that Wine hands non-ASCII arguments over as they are
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0 failed=0
cli() { "$wine_run" "$exe" "$@"; }
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

text='Grüße, 世界 ✓ from Windows'
cli encode "$text" -o wic.png
check "PNG written by the imaging component, read by zbarimg" "$text" "$("$zbarimg" -q --raw wic.png)"
check "PNG read back by the imaging component" "$text" "$(cli decode wic.png)"
check "PNG through a pipe both ways" "$text" "$(cli encode "$text" | cli decode)"
check "pipe PNG is intact for zbarimg" "$text" "$(cli encode "$text" | "$zbarimg" -q --raw -)"

cli encode "$text" -o picture.svg && "$convert" picture.svg svg.png 2>/dev/null
check "SVG" "$text" "$("$zbarimg" -q --raw svg.png)"
cli encode hello -t utf8 > hello.txt
check "utf8 text has 15 lines" "15" "$(wc -l < hello.txt)"
check "utf8 text has no carriage returns" "0" "$(tr -cd '\r' < hello.txt | wc -c)"

for i in $(seq 0 255) $(seq 255 -1 0); do printf "\\$(printf %03o "$i")"; done > bytes.bin
cli encode < bytes.bin | cli decode --raw > back.bin
check "binary bytes through standard input and --raw" "same" "$(cmp -s bytes.bin back.bin && echo same)"

"$convert" wic.png -quality 90 photo.jpg
"$convert" wic.png -fill '#000080' -opaque black -depth 16 colour16.png
"$convert" wic.png -transparent white -background black -alpha background alpha.png
"$convert" wic.png plain.pgm
"$convert" wic.png picture.gif
"$convert" wic.png -define webp:lossless=true picture.webp
"$convert" wic.png -type TrueColor picture.bmp
"$convert" wic.png -compress LZW picture.tif
for file in photo.jpg colour16.png alpha.png plain.pgm picture.gif picture.bmp picture.tif; do
    check "decode $file" "$text" "$(cli decode "$file")"
done

# Text in the character sets that qrencode writes, converted by the code pages of Windows.
printf 'こんにちは世界' | iconv -t SHIFT_JIS | "$qrencode" -k -o kanji.png
printf 'Gr\374\337e' | "$qrencode" -8 -o latin1.png
printf 'Google モバイル' | iconv -t SHIFT_JIS | "$qrencode" -8 -o sjis.png
printf '你好，世界' | iconv -t GB2312 | "$qrencode" -8 -o gb2312.png
printf 'z\263oty' | "$qrencode" -8 -o latin2.png
check "kanji mode" "こんにちは世界" "$(cli decode kanji.png)"
check "Latin-1 bytes" "Grüße" "$(cli decode latin1.png)"
check "Shift_JIS bytes" "Google モバイル" "$(cli decode sjis.png)"
check "GB2312 bytes" "你好，世界" "$(cli decode gb2312.png)"
check "forced ISO-8859-2" "złoty" "$(cli decode --charset ISO-8859-2 latin2.png)"
check "kanji mode, raw" "$(printf 'こんにちは世界' | iconv -t SHIFT_JIS | od -An -tx1)" "$(cli decode --raw kanji.png | od -An -tx1)"
printf 'Structured append: one message in several symbols, こんにちは' | iconv -t SHIFT_JIS | "$qrencode" -k -S -v 2 -o part.png
check "structured append parts in separate files, joined" "part-01.png: Structured append: one message in several symbols, こんにちは" \
    "$(cli decode part-01.png part-02.png part-03.png 2>/dev/null | tr -d '\r')"
cli decode part-01.png part-03.png >/dev/null 2>errors.txt; status=$?
check "a part missing: exit 3 and the part named" "3 tesmo-cli: part-01.png: structured append: part 2 of 3 missing" \
    "$status $(tr -d '\r' < errors.txt)"
long='Structured append from the Windows build: one message over symbols of version 2 at level M.'
cli encode -S -v 2 -o mine.png "$long"
"$convert" mine-0*.png +append mine.png
check "-S parts read as one message by zbarimg" "$long" "$("$zbarimg" -q --raw mine.png)"
check "-S parts joined by decode" "mine-01.png: $long" "$(cli decode mine-0*.png | tr -d '\r')"
cli encode "$text" --foreground 203040 --background ffffff00 -d 300 -o coloured.png
check "coloured PNG, read by zbarimg" "$text" "$("$zbarimg" -q --raw coloured.png)"
check "coloured PNG, read back" "$text" "$(cli decode coloured.png | tr -d '\r')"
check "300 dpi" "300" "$("$convert" coloured.png -units PixelsPerInch -format '%x' info:)"
check "ascii text: two characters a module" "58" "$(cli encode hello -t ASCII | head -1 | tr -d '\r\n' | wc -c)"
check "colours refused for text" "tesmo-cli: --foreground and --background are for PNG, SVG and EPS output, not text (utf8)" \
    "$(cli encode hi -t utf8 --foreground 102030 2>&1 | tr -d '\r')"

cli encode one -o one.png; cli encode two -o two.png; cli encode three -o three.png
"$convert" one.png two.png three.png +append row.png
check "every code of an image" "one"$'\n'"two"$'\n'"three" "$(cli decode row.png | tr -d '\r')"
check "first code only" "one" "$(cli decode --first row.png | tr -d '\r')"
check "JSON" "one two three" "$(cli decode --json row.png | python3 -c 'import json, sys; print(*(d["text"] for d in json.load(sys.stdin)))')"
"$convert" part-01.png part-02.png part-03.png +append parts.png
check "structured append joined" "Structured append: one message in several symbols, こんにちは" "$(cli decode parts.png | tr -d '\r')"

# Wine's imaging component has no WebP codec (Windows 10 and 11 bring one): a clear refusal.
check "WebP without a codec" "tesmo-cli: picture.webp: no imaging component on this system decodes WebP" \
    "$(cli decode picture.webp 2>&1 | tr -d '\r')"

"$convert" -size 64x64 xc:white blank.png
head -c 300 wic.png > cut.png
printf 'P5\n30000 30000\n255\n' > huge.pgm
echo "not an image" > notes.txt
out=$(cli decode wic.png notes.txt blank.png photo.jpg 2>errors.txt); status=$?
check "several files: exit code" "2" "$status"
check "several files: results" "wic.png: $text"$'\n'"photo.jpg: $text" "$out"
check "several files: errors" "tesmo-cli: notes.txt: not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image"$'\n'"tesmo-cli: blank.png: no QR code found" "$(tr -d '\r' < errors.txt)"
cli decode blank.png 2>/dev/null; check "no symbol: exit 1" "1" "$?"
cli decode cut.png 2>/dev/null; check "truncated PNG: exit 2" "2" "$?"
check "huge PGM refused" "tesmo-cli: huge.pgm: image too large: 30000 x 30000 pixels, more than 20000 a side" "$(cli decode huge.pgm 2>&1 | tr -d '\r')"
# Headers announcing 11585 x 11585 pixels (512 MiB) with no image data behind them.
python3 -c '
import struct, sys, zlib
def chunk(kind, data): return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
for interlace in (0, 1):
    header = struct.pack(">IIBBBBB", 11585, 11585, 8, 2, 0, 0, interlace)
    open("empty%d.png" % interlace, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(b"")) + chunk(b"IEND", b""))'
for file in empty0.png empty1.png; do
    cli decode "$file" 2>errors.txt; status=$?
    said=$(tr -d '\r' < errors.txt)
    check "$file without data refused" "2 yes" "$status $([[ $said == "tesmo-cli: $file: corrupt PNG: "* ]] && echo yes)"
done
# The JPEG limits of the Linux reader hold for the imaging component too: scans, memory, damage.
printf '0: 0-0, 0, 0;\n0: 1-63, 0, 0;\n' > scans.txt
cjpeg -scans scans.txt plain.pgm > two-scans.jpg
"$convert" wic.png -type TrueColor colour.ppm && cjpeg -progressive -sample 1x1 colour.ppm > colour.jpg
python3 -c '
jpeg = open("two-scans.jpg", "rb").read()
def segments(data):
    at, out = 2, []
    while at + 4 <= len(data) and data[at] == 0xff:
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], "big")
        end = at + 2 + length
        if marker == 0xda:  # the scan data runs to the next marker that is not a restart
            while end + 1 < len(data) and not (data[end] == 0xff and data[end + 1] not in (0, *range(0xd0, 0xd8))): end += 1
        out.append((marker, at, end))
        if marker == 0xd9: break
        at = end
    return out
scans = [s for s in segments(jpeg) if s[0] == 0xda]
_, begin, end = scans[1]
for total in (100, 101, 177):
    open("%d-scans.jpg" % total, "wb").write(jpeg[:end] + jpeg[begin:end] * (total - 2) + jpeg[end:])
colour = open("colour.jpg", "rb").read()
frame = next(s for s in segments(colour) if s[0] == 0xc2)[1]
open("wide.jpg", "wb").write(colour[:frame + 5] + (11585).to_bytes(2, "big") * 2 + colour[frame + 9:])
open("cut.jpg", "wb").write(jpeg[:len(jpeg) // 2])'
check "JPEG of 100 scans" "$text" "$(cli decode 100-scans.jpg)"
for file in 101-scans.jpg 177-scans.jpg wide.jpg cut.jpg; do
    cli decode "$file" 2>errors.txt; status=$?
    said=$(tr -d '\r' < errors.txt)
    case $file in
    wide.jpg) expected="image too large to decode: 11585 x 11585 pixels need 1280 MiB of decoder memory, more than 1024 MiB" ;;
    cut.jpg) expected="corrupt JPEG: Premature end of JPEG file" ;;
    *) expected="JPEG refused: more than 100 scans (the limit for one image)" ;;
    esac
    check "$file refused" "2 tesmo-cli: $file: $expected" "$status $said"
done
cli encode hi -o missing/x.png 2>/dev/null; check "unwritable output: exit 2" "2" "$?"
# A read-only file stays as it was; a symbolic link (made on the Unix side) stays a link and its
# target gets the code. A link to a missing file is not seen as a link through Wine: not tested.
echo "old contents" > protected.png && chmod 444 protected.png
ln -s protected.png to-protected.png
for name in protected.png to-protected.png; do
    cli encode hi -o "$name" 2>errors.txt; status=$?
    said=$(tr -d '\r' < errors.txt)
    check "read-only $name: refused" "2 tesmo-cli: $name: not writable" "$status $said"
done
check "read-only file untouched" "old contents" "$(cat protected.png)"
echo old > target.png && mkdir -p sub && ln -s target.png link.png && ln -s ../target.png sub/relative.png
for name in link.png sub/relative.png; do
    cli encode "$name" -o "$name"
    check "$name is still a link" "yes" "$([ -L "$name" ] && echo yes)"
    check "$name: the target has the code" "$name" "$("$zbarimg" -q --raw target.png)"
done
# A hard link (made on the Unix side) keeps both names on one file.
echo old > hard.png && ln hard.png other-name.png
cli encode hard -o hard.png
check "hard link not split" "hard 2" "$("$zbarimg" -q --raw other-name.png) $(stat -c %h hard.png)"
check "no temporary files left behind" "" "$(ls -a . sub | grep -i 'tmp' || true)"
cli encode "$text" -o "bild-ü.png"
check "UTF-8 file names" "$text" "$(cli decode "bild-ü.png")"
# On a pseudo-terminal Wine gives the program a console: text goes out through the console.
printf 'a\033[31mred\a\302\2332J\rZ' | cli encode -o hostile.png
shown=$(script -qec "$(printf '%q ' "$wine_run" "$exe" decode hostile.png)" /dev/null </dev/null)
check "console sees controls escaped" "yes" "$([[ $shown == *'a\x1B[31mred\x07\u009B2J\x0DZ'* && $shown != *$'\e[31m'* ]] && echo yes)"
shown=$(script -qec "$(printf '%q ' "$wine_run" "$exe" encode "$text")" /dev/null </dev/null)
check "console gets the code as text" "yes" "$([[ $shown == *'█▀'* || $shown == *'▀█'* ]] && echo yes)"
shown=$(script -qec "$(printf '%q ' "$wine_run" "$exe" decode)" /dev/null </dev/null)
check "decode with a console on standard input wants a file" "yes" "$([[ $shown == *'decode needs a FILE'* ]] && echo yes)"
check "version" "tesmo-cli" "$(cli --version | cut -d' ' -f1)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
