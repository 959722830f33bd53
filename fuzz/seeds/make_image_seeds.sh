#!/usr/bin/env bash
# Writes small TIFF and JPEG seeds (a few hundred bytes to 2 KB each, one per
# compression, colour model and layout the readers handle) with ImageMagick
# and libtiff's tiffcp. Small seeds keep each fuzz execution short; the large
# sample images still seed the runs through the .seeds lists.
#   fuzz/seeds/make_image_seeds.sh [TESTDATA_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
testdata=${1:-${CORVALA_TESTDATA_DIR:-$here/../../../shared/testdata}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

convert "$testdata/tiff/depth/flower-rgb-contig-08.tif" -resize 24x16 rgb.tif
convert rgb.tif -colorspace gray gray.tif
convert rgb.tif -colors 16 -type palette pal.tif
convert rgb.tif -colorspace cmyk cmyk.tif
convert rgb.tif -alpha set -channel A -evaluate set 50% rgba.tif
convert rgb.tif -depth 16 rgb16.tif
convert rgb.tif -threshold 50% -type bilevel -depth 1 mono.tif
convert "$testdata/tiff/g3test.tif" -crop 200x30+400+300 +repage -type bilevel -depth 1 fax.tif

out=$here/tiff
rm -rf "$out" && mkdir -p "$out"
cp rgb.tif cmyk.tif rgba.tif rgb16.tif pal.tif "$out/"
for c in none packbits zip zip:2 jpeg lzw lzw:2; do
  name=${c/:/_}
  tiffcp -c "$c" rgb.tif "$out/rgb-$name.tif"
  tiffcp -p separate -c "$c" rgb.tif "$out/rgbplanar-$name.tif"
done
for c in none packbits zip jpeg; do
  tiffcp -c "$c" gray.tif "$out/gray-$c.tif"
done
tiffcp -c packbits pal.tif "$out/pal-packbits.tif"
tiffcp -c zip cmyk.tif "$out/cmyk-zip.tif"
tiffcp -c zip:2 rgb16.tif "$out/rgb16-zip_2.tif"
tiffcp -c lzw:2 rgb16.tif "$out/rgb16-lzw_2.tif"
tiffcp -B -c lzw:2 rgb16.tif "$out/rgb16-mm-lzw_2.tif"
tiffcp -c lzw:2 gray.tif "$out/gray-lzw_2.tif"
tiffcp -c lzw mono.tif "$out/mono-lzw.tif"
tiffcp -t -w 16 -l 16 rgb.tif "$out/rgb-tiles.tif"
for c in none packbits g3 g3:fill; do
  tiffcp -c "$c" mono.tif "$out/mono-${c/:/_}.tif"
done
tiffcp -c g3 fax.tif "$out/fax-g3.tif"
# Tiles, planes, BigTIFF, JPEG photometrics, fill order, alpha layouts and
# sample formats.
for c in packbits zip:2 jpeg; do
  tiffcp -c "$c" -t -w 16 -l 16 rgb.tif "$out/rgb-tiles-${c/:/_}.tif"
done
tiffcp -p separate -t -w 16 -l 16 rgb.tif "$out/rgbplanar-tiles.tif"
tiffcp -c g3 -t -w 16 -l 16 mono.tif "$out/mono-tiles-g3.tif"
tiffcp -8 rgb.tif "$out/big-ii.tif"
tiffcp -8 -B -c zip -t -w 16 -l 16 rgb.tif "$out/big-mm-tiles.tif"
cp rgb.tif oriented.tif && tiffset -s 274 6 oriented.tif && tiffcp -8 oriented.tif "$out/big-orientation.tif"
convert rgb.tif -colorspace Lab "$out/lab.tif"
convert rgb.tif -alpha set -channel A -fx i/w +channel -colorspace Lab "$out/lab-alpha.tif"
convert rgb.tif -alpha set -channel A -fx i/w +channel -colorspace Lab -depth 16 -compress zip \
  "$out/lab16-alpha.tif"
# Files as other writers leave them (the reader's table of variants).
mkdir variants
/usr/bin/python3 "$here/../../tests/tiff/tiff_variants.py" write variants
for v in jpeg-cmyk-adobe ycbcr-2x2-position2 ycbcr-4x2-position1 old-jpeg-strip \
         old-jpeg-interchange jpeg-no-tables compression-absent packbits-predictor tiles-17x13 \
         float16-mm descriptive-tags extra-plain-sample counts-missing rows-per-strip-0 palette2 \
         mono-fillorder2-packbits old-jpeg-tables old-jpeg-tables-tiled old-jpeg-tables-gray \
         ycbcr-video-range; do
  cp "variants/odd-$v.tif" "$out/"
done
# ZSTD, LZMA and WebP strips and tiles; old-style JPEG as careless writers
# leave it.
for c in zstd zstd:2 lzma lzma:2 webp webp:p100; do
  tiffcp -c "$c" rgb.tif "$out/rgb-${c/:/_}.tif"
done
tiffcp -c zstd -t -w 16 -l 16 gray.tif "$out/gray-tiles-zstd.tif"
tiffcp -c lzma -p separate rgb.tif "$out/rgbplanar-lzma.tif"
tiffcp -c webp:p100 -t -w 16 -l 16 rgba.tif "$out/rgba-tiles-webp.tif"
for v in old-jpeg-length-short old-jpeg-length-zero old-jpeg-several-strips \
         old-jpeg-several-strips-untagged gray-extra-unspecified; do
  cp "variants/odd-$v.tif" "$out/"
done
tiffcp -c jpeg:r rgb.tif "$out/rgb-jpeg_rgb.tif"
tiffcp -c jpeg cmyk.tif "$out/cmyk-jpeg.tif"
tiffcp -c jpeg -t -w 16 -l 16 gray.tif "$out/gray-tiles-jpeg.tif"
tiffcp -f lsb2msb -c packbits mono.tif "$out/mono-lsb-packbits.tif"
tiffcp -f lsb2msb -c zip rgb.tif "$out/rgb-lsb-zip.tif"
convert gray.tif -alpha set -channel A -fx i/w +channel "$out/gray-alpha.tif"
convert gray.tif -alpha set -channel A -fx i/w +channel -interlace plane "$out/gray-alpha-planar.tif"
convert rgb.tif -alpha set -channel A -fx i/w +channel -define tiff:alpha=associated "$out/rgba-associated.tif"
convert cmyk.tif -alpha set -channel A -fx i/w +channel "$out/cmyk-alpha.tif"
convert gray.tif -depth 12 "$out/gray12.tif"
convert rgb.tif -depth 32 -define quantum:format=floating-point -define tiff:predictor=3 \
  -compress zip "$out/rgb-float-predictor.tif" 2>/dev/null || test -s "$out/rgb-float-predictor.tif"
convert gray.tif -depth 16 -define quantum:format=signed "$out/gray-signed16.tif"
tiffcp -c g3:fill fax.tif "$out/fax-g3_fill.tif"
for c in g4 g3:2d g3:2d:fill; do
  name=${c//:/_}
  tiffcp -c "$c" mono.tif "$out/mono-$name.tif"
  tiffcp -c "$c" -r 10 fax.tif "$out/fax-$name.tif"
  tiffcp -c "$c" -f lsb2msb fax.tif "$out/fax-$name-lsb.tif"
done

out=$here/jpeg
rm -rf "$out" && mkdir -p "$out"
convert rgb.tif -quality 80 "$out/rgb.jpg"
convert rgb.tif -quality 80 -interlace JPEG "$out/progressive.jpg"
convert rgb.tif -colorspace gray -quality 80 "$out/gray.jpg"
convert rgb.tif -colorspace cmyk -quality 80 "$out/cmyk.jpg"
convert rgb.tif -sampling-factor 1x1 -quality 95 "$out/rgb-444.jpg"
convert rgb.tif -define jpeg:restart-interval=1 -quality 80 "$out/restart.jpg"
convert -size 1x1 xc:red "$out/one-pixel.jpg"
