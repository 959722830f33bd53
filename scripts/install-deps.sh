#!/usr/bin/env bash
# Installs the Debian packages Corvala needs.
#   scripts/install-deps.sh run    what building and running the program need
#   scripts/install-deps.sh package  that, and what building the Debian package
#                                  and checking it need
#   scripts/install-deps.sh test   all of that, and what the tests, benchmarks,
#                                  fuzzing and screenshots need (the default)
# Idempotent: packages already present are skipped; apt-get update runs once,
# and only when something is missing. Works as root or through sudo.
set -euo pipefail

group=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libcups2-dev
  libjpeg62-turbo-dev zlib1g-dev libdeflate-dev
  # compressions of TIFF strips and tiles
  libzstd-dev liblzma-dev libwebp-dev
  # colour profiles, and the press profile CMYK pictures without one are read with
  liblcms2-dev libgs-common
  # HEIC/AVIF and JPEG XL pictures
  libheif-dev libjxl-dev
  # WebP, GIF and camera raw files
  libgif-dev libraw-dev
  # Exif of every format: dates taken, camera and exposure in captions
  libexiv2-dev
  # text on the pages where no other font is installed
  fonts-dejavu-core
)
package_packages=(
  # cpack's DEB generator: dpkg-shlibdeps finds the libraries' packages
  dpkg-dev file fakeroot gzip
  # the package's checks: lintian, and the AppStream metadata's validator
  lintian appstream
)
test_packages=(
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libspng-dev
  poppler-utils imagemagick libtiff-tools python3-pil libjpeg-turbo-progs
  # reference decoders of HEIC/AVIF and JPEG XL
  libheif-examples libavif-bin libjxl-tools
  # reference decoders: dwebp, dcraw_emu
  webp libraw-bin
  qt6-image-formats-plugins desktop-file-utils
  # writes the Exif dates of the order tests' fixtures
  exiv2
  # colour-profile fixtures and LittleCMS's own converters
  colord-data liblcms2-utils
  # the tests' own print server: a private CUPS scheduler with a PDF printer
  cups printer-driver-cups-pdf util-linux
  # headless runs and screenshots
  xvfb xauth
  # sanitizer and fuzz builds, fuzz coverage reports
  clang libclang-rt-14-dev llvm
  # profiling
  linux-perf valgrind
  # style
  clang-format
)

case "$group" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [run|package|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
