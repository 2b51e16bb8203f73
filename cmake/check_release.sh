#!/usr/bin/env bash
# check_release.sh [--make CPACK CONFIG FOLDER] KIND PATH [EMULATOR...]
# PATH is the release file, or a folder that holds one of that kind. With
# --make, CPack first makes it into FOLDER from a build's CONFIG.
# check_release.sh zip PATH [EMULATOR...]: the Windows release file holds
# Sembrix.exe, sembrix-cli.exe and README.txt and nothing else; both
# programs need no DLL beyond Windows' own; sembrix-cli.exe answers --help
# (run through EMULATOR, Wine with its prefix, when one is given).
# check_release.sh deb FILE.deb: the Debian package holds the programs, the
# .desktop entry and the icon.
# Both list what the file holds.
set -euo pipefail
fail() { echo "check_release: $*" >&2; exit 1; }
if [ "$1" = --make ]; then
  rm -rf "$4"
  "$2" --config "$3" -B "$4" >/dev/null || fail "CPack failed"
  rm -rf "$4/_CPack_Packages"
  shift 4
fi
kind=$1
file=$2
shift 2
if [ -d "$file" ]; then
  found=("$file"/*."$kind")
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "$file holds no single .$kind file"
  file=${found[0]}
fi

case "$kind" in
  zip)
    listed=$(unzip -Z1 "$file" | sort | tr '\n' ' ')
    [ "$listed" = "README.txt Sembrix.exe sembrix-cli.exe " ] || fail "$file holds: $listed"
    check=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-release-XXXXXX")
    trap 'rm -rf "$check"' EXIT
    unzip -q "$file" -d "$check"
    for program in Sembrix.exe sembrix-cli.exe; do
      dlls=$(x86_64-w64-mingw32-objdump -p "$check/$program" | sed -n 's/^\s*DLL Name: //p')
      for dll in $dlls; do
        case "${dll,,}" in
          kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|shell32.dll|advapi32.dll|msvcrt.dll|\
          ole32.dll|api-ms-win-*) ;;
          *) fail "$program needs $dll" ;;
        esac
      done
    done
    help=$("$@" "$check/sembrix-cli.exe" --help </dev/null 2>&1) || fail "sembrix-cli.exe --help failed: $help"
    grep -q "^usage: sembrix-cli" <<<"$help" || fail "sembrix-cli.exe --help said: $help"
    unzip -l "$file"
    ;;
  deb)
    contents=$(dpkg-deb -c "$file" | awk '{print $NF}')
    for wanted in ./usr/bin/sembrix ./usr/bin/sembrix-cli ./usr/share/applications/sembrix.desktop \
                  ./usr/share/pixmaps/sembrix.xpm; do
      grep -qx "$wanted" <<<"$contents" || fail "$file lacks $wanted"
    done
    dpkg-deb -c "$file"
    ;;
  *) fail "unknown kind $kind" ;;
esac
