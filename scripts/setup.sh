#!/usr/bin/env bash
# Installs the Debian packages Sembrix needs (only when one is missing), then
# configures and builds the project in build/. Safe to run again: with
# everything in place it only brings the build up to date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation xvfb xauth
  # The tests apply the dry run's diffs with patch and git apply, and read
  # --json with jq.
  patch git jq
  # The Windows build: mingw-w64 with posix threads, and Wine to run its tests.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64
  # Wine's own fonts, for the caption buttons in scripts/picture-windows.sh;
  # zip, unzip, dpkg-dev and file (for the package's library dependencies)
  # for the release files; lintian, devscripts (hardening-check) and
  # desktop-file-utils for their check, groff-base for the manual pages'.
  fonts-wine zip unzip dpkg-dev file lintian devscripts desktop-file-utils groff-base
)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Configure once; the build re-runs the configuration when CMake files change.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
