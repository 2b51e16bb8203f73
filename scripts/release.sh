#!/usr/bin/env bash
# Builds the release files in release/: Sembrix-VERSION-win64.zip (Sembrix.exe,
# sembrix-cli.exe, a short manual as README.txt) from a Windows build, and
# the Debian package sembrix_VERSION-REVISION_amd64.deb of the Linux build
# (the programs, the .desktop entry, the icon, the manual pages, the
# changelogs, the copyright file). Then checks them (cmake/check_release.sh):
# the zip holds those three files, its programs need no DLL beyond Windows'
# own, are hardened and start under Wine; the package holds its files, and
# lintian and hardening-check pass it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/utf8-locale.sh"   # Wine needs a UTF-8 locale
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bash "$root/scripts/setup.sh"   # the packages this needs, and the Linux build

out="$root/release"
builds="$root/build-release"
mkdir -p "$out"

cmake -S "$root" -B "$builds/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEMBRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$builds/linux" -j "$jobs"
(cd "$builds/linux" && cpack -B "$out" >/dev/null)

cmake -S "$root" -B "$builds/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSEMBRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$builds/windows" -j "$jobs"
(cd "$builds/windows" && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"

version=$(sed -n 's/^project(sembrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
zip="$out/Sembrix-$version-win64.zip"
deb=$(ls "$out"/sembrix_"$version"-*_*.deb)

# sembrix-cli.exe runs under Wine in a prefix of its own, with a server
# started apart from this script's output.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-release-wine-XXXXXX")
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
export WINEPREFIX="$prefix" WINEDEBUG=-all
cleanup() { "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$prefix"; }
trap cleanup EXIT
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1

echo "release: $zip"
bash "$root/cmake/check_release.sh" zip "$version" "$zip" "$wine" | sed 's/^/  /'
echo "release: $deb"
bash "$root/cmake/check_release.sh" deb "$version" "$deb" | sed 's/^/  /'
