#!/usr/bin/env bash
# setup.sh [linux]: installs the Debian packages Sembrix needs (only those
# missing), then configures and builds the project in build/. With "linux"
# (scripts/demo.sh), only what the Linux build and its window need; without
# (scripts/test.sh), also the Windows build's tool chain and Wine, the tools
# that make and check the release files, and clang and Google Benchmark.
# Says what it installs and why, and shows apt's progress. Safe to run
# again: with everything in place it only brings the build up to date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
need=${1:-all}
case "$need" in linux|all) ;; *) echo "usage: setup.sh [linux]" >&2; exit 2 ;; esac

# The Linux build and its window (dpkg-dev: the hardening flags, from
# dpkg-buildflags; GoogleTest: the build configures its tests too).
linux_packages=(
  g++ cmake ninja-build pkg-config dpkg-dev
  libgtest-dev libgmock-dev googletest
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation
)
# The whole test run and the release files: patch, git and jq (the tests
# apply the dry run's diffs with patch and git apply, and read --json with
# jq); the Windows build, mingw-w64 with posix threads, and Wine to
# run its tests, with Wine's fonts and a virtual display for
# scripts/picture-windows.sh; zip, unzip and file (the package's library
# dependencies) for the release files; lintian, devscripts
# (hardening-check), desktop-file-utils and groff-base for their check;
# clang for the fuzz targets and the sanitizers, Google Benchmark for the
# benchmarks.
all_packages=(
  patch git jq
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 fonts-wine xvfb xauth
  zip unzip file lintian devscripts desktop-file-utils groff-base
  clang libclang-rt-14-dev libbenchmark-dev
)
packages=("${linux_packages[@]}")
[ "$need" = all ] && packages+=("${all_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  what="the Linux build"
  [ "$need" = all ] && what="the Linux and Windows builds, their tests and the release files"
  echo "setup: installing ${#missing[@]} Debian packages for $what: ${missing[*]}"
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
