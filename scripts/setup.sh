#!/usr/bin/env bash
# setup.sh [linux | fuzz | bench | picture]: installs the Debian packages
# Sembrix needs (only those missing), then configures and builds the project
# in build/. With "linux" (scripts/demo.sh), only what the Linux build and
# its window need; without an argument (scripts/test.sh, scripts/release.sh),
# also what the whole test run uses: the Windows build's tool chain and Wine,
# and the tools that make and check the release files. "fuzz" (fuzz/run.sh),
# "bench" (bench/run.sh, bench/overlap.sh) and "picture"
# (scripts/picture-windows.sh) install only what those add, and build
# nothing: each builds in a folder of its own.
# Says what it installs and why, and shows apt's progress. Safe to run
# again: with everything in place it only brings the build up to date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
need=${1:-all}
case "$need" in linux|all|fuzz|bench|picture) ;; *) echo "usage: setup.sh [linux | fuzz | bench | picture]" >&2; exit 2 ;; esac

# The Linux build and its window (dpkg-dev: the hardening flags, from
# dpkg-buildflags; GoogleTest: the build configures its tests too; pugixml
# reads Prepar3D's add-on.xml files, and the Windows build compiles the same
# version from Debian's source package, scripts/pugixml-source.sh).
linux_packages=(
  g++ cmake ninja-build pkg-config dpkg-dev
  libgtest-dev libgmock-dev googletest
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation
  libpugixml-dev
)
# The whole test run and the release files: patch, git and jq (the tests
# apply the dry run's diffs with patch and git apply, and read --json with
# jq); the Windows build, mingw-w64 with posix threads, and Wine to run its
# tests, with Wine's fonts; zip, unzip and file (the package's library
# dependencies) for the release files; lintian, devscripts
# (hardening-check), desktop-file-utils and groff-base for their check;
# clang-format, whose check of the sources' style is part of the test run.
all_packages=(
  patch git jq clang-format
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 fonts-wine
  zip unzip file lintian devscripts desktop-file-utils groff-base
)
# The fuzz targets and the sanitizers: clang and its runtime libraries.
fuzz_packages=(clang libclang-rt-14-dev)
# The benchmarks: Google Benchmark.
bench_packages=(libbenchmark-dev)
# A picture of the Windows window under Wine: a virtual X display.
picture_packages=(xvfb xauth)
case "$need" in
  linux) packages=("${linux_packages[@]}") ;;
  all) packages=("${linux_packages[@]}" "${all_packages[@]}") ;;
  fuzz) packages=("${linux_packages[@]}" "${fuzz_packages[@]}") ;;
  bench) packages=("${linux_packages[@]}" "${bench_packages[@]}") ;;
  picture) packages=("${picture_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  case "$need" in
    linux) what="the Linux build" ;;
    all) what="the Linux and Windows builds, their tests and the release files" ;;
    fuzz) what="the fuzz targets" ;;
    bench) what="the benchmarks" ;;
    picture) what="a picture of the Windows window" ;;
  esac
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

case "$need" in fuzz|bench|picture) exit 0 ;; esac

# Configure once; the build re-runs the configuration when CMake files change.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
