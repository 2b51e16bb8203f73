#!/usr/bin/env bash
# Builds the release files in release/: Sembrix-VERSION-win64.zip (Sembrix.exe,
# sembrix-cli.exe, the README as text) from a Windows build, and the Debian
# package of the Linux build (the programs, the .desktop entry, the icon).
# Then checks them: the zip holds those three files, its programs need no DLL
# beyond Windows' own and start under Wine, and the package holds its files.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bash "$root/scripts/setup.sh" >/dev/null   # the packages this needs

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
deb=$(ls "$out"/sembrix_"$version"_*.deb)
fail() { echo "release: $*" >&2; exit 1; }

# The zip: exactly its three files.
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "README.txt Sembrix.exe sembrix-cli.exe " ] || fail "the zip holds: $listed"
check=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-release-XXXXXX")
export WINEPREFIX="$check/prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
cleanup() { "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$check"; }
trap cleanup EXIT
unzip -q "$zip" -d "$check/zip"

# Static programs: every DLL they load is one of Windows' own.
for program in Sembrix.exe sembrix-cli.exe; do
  x86_64-w64-mingw32-objdump -p "$check/zip/$program" | sed -n 's/^\s*DLL Name: //p' | while read -r dll; do
    case "${dll,,}" in
      kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|shell32.dll|advapi32.dll|msvcrt.dll|ole32.dll|\
      api-ms-win-*) ;;
      *) fail "$program needs $dll" ;;
    esac
  done
done

# The command-line program starts under Wine and answers --help.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1
help=$("$wine" "$check/zip/sembrix-cli.exe" --help </dev/null 2>&1) || fail "sembrix-cli.exe --help failed: $help"
grep -q "^usage: sembrix-cli" <<<"$help" || fail "sembrix-cli.exe --help said: $help"

# The Debian package: the programs, the .desktop entry and the icon.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/sembrix ./usr/bin/sembrix-cli ./usr/share/applications/sembrix.desktop \
            ./usr/share/pixmaps/sembrix.xpm; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done

echo "release: $zip"
unzip -l "$zip" | sed 's/^/  /'
echo "release: $deb"
dpkg-deb -c "$deb" | sed 's/^/  /'
