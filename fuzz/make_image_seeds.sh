#!/usr/bin/env bash
# Writes small seed images for fuzz_load_image and fuzz_pnm: PNG of every colour type and
# bit depth, plain and interlaced; JPEG baseline, progressive, arithmetic, 4:4:4, grey, CMYK
# and with restart markers; GIF plain, interlaced, transparent and animated; WebP lossy,
# lossless, with alpha and animated; TIFF of every common compression, tiled, planar,
# 16-bit and BigTIFF; BMP of every pixel size, run-length, colour masks and alpha; PGM and
# PPM, plain and binary, 8 and 16 bits.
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

"$convert" "$work/rgb.ppm" "$images/gif_plain.gif"
"$convert" "$work/rgb.ppm" -interlace GIF "$images/gif_interlaced.gif"
"$convert" "$work/rgba.png" "$images/gif_transparent.gif"
"$convert" -delay 10 "$work/rgb.ppm" "$work/grey.pgm" -loop 0 "$images/gif_animated.gif"

"$convert" "$work/rgb.ppm" -quality 80 "$images/webp_lossy.webp"
"$convert" "$work/rgb.ppm" -define webp:lossless=true "$images/webp_lossless.webp"
"$convert" "$work/rgba.png" -quality 80 "$images/webp_alpha.webp"
"$convert" "$work/rgba.png" -define webp:lossless=true "$images/webp_lossless_alpha.webp"
"$convert" -delay 10 "$work/rgb.ppm" "$work/grey.pgm" -loop 0 "$images/webp_animated.webp"

for compression in None LZW Zip JPEG RLE Group4; do
    source="$work/rgb.ppm"
    [ $compression = Group4 ] && source="$work/grey.pgm"
    "$convert" "$source" -compress $compression -define tiff:rows-per-strip=8 \
        "$images/tiff_$(tr 'A-Z' 'a-z' <<<$compression).tif" 2>/dev/null || true
done
"$convert" "$work/rgb.ppm" -define tiff:tile-geometry=16x16 "$images/tiff_tiled.tif"
"$convert" "$work/rgb.ppm" -interlace Plane "$images/tiff_planar.tif"
"$convert" "$work/rgba.png" "$images/tiff_rgba.tif"
"$convert" "$work/grey.pgm" -depth 16 "$images/tiff_grey16.tif"
"$convert" "$work/rgb.ppm" -define tiff:endian=msb "$images/tiff_big_endian.tif"
"$convert" "$work/rgb.ppm" TIFF64:"$images/tiff_bigtiff.tif"

"$convert" "$work/grey.pgm" -monochrome BMP3:"$images/bmp_1bit.bmp"
"$convert" "$work/rgb.ppm" -colors 16 -type Palette BMP3:"$images/bmp_4bit.bmp"
"$convert" "$work/rgb.ppm" -type Palette BMP3:"$images/bmp_8bit.bmp"
"$convert" "$work/rgb.ppm" -type Palette -compress RLE BMP3:"$images/bmp_rle8.bmp"
"$convert" "$work/rgb.ppm" BMP3:"$images/bmp_24bit.bmp"
"$convert" "$work/rgb.ppm" -define bmp:subtype=RGB565 BMP:"$images/bmp_16bit_masks.bmp"
"$convert" "$work/rgba.png" BMP:"$images/bmp_32bit_alpha.bmp"
"$convert" "$work/rgb.ppm" BMP2:"$images/bmp_os2.bmp"
# RLE4 by hand: ImageMagick writes none. Two-colour runs, end of line, a move and a literal run.
printf 'BM\x7e\x00\x00\x00\x00\x00\x00\x00\x76\x00\x00\x00(\x00\x00\x00\x08\x00\x00\x00\x02\x00\x00\x00\x01\x00\x04\x00\x02\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00' >"$images/bmp_rle4.bmp"
printf '\x00\x00\x00\x00\xff\xff\xff\x00' >>"$images/bmp_rle4.bmp"
head -c 56 /dev/zero >>"$images/bmp_rle4.bmp"
printf '\x08\x01\x00\x00\x00\x02\x01\x00\x00\x04\x10\x10\x00\x01' >>"$images/bmp_rle4.bmp"

"$convert" "$work/grey.pgm" "$pnm/grey.pgm"
"$convert" "$work/grey.pgm" -compress none "$pnm/grey_plain.pgm"
"$convert" "$work/grey.pgm" -depth 16 "$pnm/grey16.pgm"
"$convert" "$work/rgb.ppm" "$pnm/rgb.ppm"
"$convert" "$work/rgb.ppm" -compress none "$pnm/rgb_plain.ppm"
"$convert" "$work/rgb.ppm" -depth 16 "$pnm/rgb16.ppm"
printf 'P2\n# comment\n3 2\n15\n0 5 10\n15 1 2\n' >"$pnm/comments.pgm"
cp "$pnm"/* "$images/"
