#!/usr/bin/env bash
# Writes small seed images for fuzz_load_image and fuzz_pnm: PNG of every colour type and
# bit depth, plain and interlaced; JPEG baseline, progressive, arithmetic, 4:4:4, grey, CMYK
# and with restart markers; PGM and PPM, plain and binary, 8 and 16 bits.
# Usage: make_image_seeds.sh DIRECTORY   (run by run.sh --regenerate)
set -euo pipefail
out=$1
convert=/usr/bin/convert  # ImageMagick itself
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images="$out/fuzz_load_image" pnm="$out/fuzz_pnm"
mkdir -p "$images" "$pnm"

# A 24 x 24 picture with dark and light areas, a colour and a transparent corner.
"$convert" -size 24x24 xc:white -fill black -draw 'rectangle 2,2 9,9' -fill '#3050a0' -draw 'rectangle 12,4 20,10' \
    -fill none -draw 'color 22,22 floodfill' -alpha set -region 6x6+18+18 -alpha transparent +region "$work/rgba.png"
"$convert" "$work/rgba.png" -background white -alpha remove "$work/rgb.ppm"
"$convert" "$work/rgb.ppm" -colorspace Gray "$work/grey.pgm"

for interlace in None PNG; do
    tag=$([ $interlace = None ] && echo plain || echo interlaced)
    for pair in 0:1 0:2 0:4 0:8 0:16 2:8 2:16 3:1 3:2 3:4 3:8 4:8 4:16 6:8 6:16; do
        type=${pair%:*} depth=${pair#*:}
        source="$work/rgba.png"
        [ "$type" = 0 ] || [ "$type" = 4 ] && source="$work/grey.pgm"
        [ "$type" = 4 ] && source="$work/rgba.png"
        "$convert" "$source" -interlace $interlace -define png:color-type="$type" -define png:bit-depth="$depth" \
            "$images/png_type${type}_${depth}bit_$tag.png" 2>/dev/null || true
    done
done
"$convert" "$work/rgb.ppm" -transparent white -define png:color-type=2 "$images/png_rgb_trns.png"
"$convert" "$work/grey.pgm" -transparent white -define png:color-type=0 "$images/png_grey_trns.png"

cjpeg -quality 80 "$work/rgb.ppm" >"$images/jpeg_baseline.jpg"
cjpeg -quality 80 -grayscale "$work/rgb.ppm" >"$images/jpeg_grey.jpg"
cjpeg -progressive "$work/rgb.ppm" >"$images/jpeg_progressive.jpg"
cjpeg -progressive -grayscale "$work/rgb.ppm" >"$images/jpeg_progressive_grey.jpg"
cjpeg -sample 1x1 "$work/rgb.ppm" >"$images/jpeg_444.jpg"
cjpeg -sample 2x1 -optimize "$work/rgb.ppm" >"$images/jpeg_422_optimized.jpg"
cjpeg -arithmetic "$work/rgb.ppm" >"$images/jpeg_arithmetic.jpg"
cjpeg -arithmetic -progressive "$work/rgb.ppm" >"$images/jpeg_arithmetic_progressive.jpg"
cjpeg -restart 1 "$work/rgb.ppm" >"$images/jpeg_restart.jpg"
"$convert" "$work/rgb.ppm" -colorspace CMYK "$images/jpeg_cmyk.jpg"

"$convert" "$work/grey.pgm" "$pnm/grey.pgm"
"$convert" "$work/grey.pgm" -compress none "$pnm/grey_plain.pgm"
"$convert" "$work/grey.pgm" -depth 16 "$pnm/grey16.pgm"
"$convert" "$work/rgb.ppm" "$pnm/rgb.ppm"
"$convert" "$work/rgb.ppm" -compress none "$pnm/rgb_plain.ppm"
"$convert" "$work/rgb.ppm" -depth 16 "$pnm/rgb16.ppm"
printf 'P2\n# comment\n3 2\n15\n0 5 10\n15 1 2\n' >"$pnm/comments.pgm"
cp "$pnm"/* "$images/"
