#!/usr/bin/env bash
# Installs the Debian packages Corvala needs to build, run and test.
# Idempotent: packages already present are skipped; apt-get update runs once,
# and only when something is missing. Works as root or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils imagemagick libtiff-tools python3-pil libjpeg-turbo-progs
  qt6-image-formats-plugins
  # headless runs, screenshots and text rendering
  xvfb xauth fonts-dejavu-core
  # sanitizer and fuzz builds, fuzz coverage reports
  clang libclang-rt-14-dev llvm
  # style
  clang-format
)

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
