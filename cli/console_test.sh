#!/usr/bin/env bash
# The Windows sembrix-cli under Wine prints a folder name outside ASCII as
# its characters both on a console (a terminal, through `script`, which Wine
# gives the program as its console) and, as UTF-8 bytes, into a pipe; a
# dry run's lines in Windows-1252 show on a console as their characters.
#
#   console_test.sh RUNNER... CLI   (RUNNER: Wine with its prefix)
set -euo pipefail
command=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/host/aircraft/Caf"$'\xc3\xa9'
printf '[Window Titles]\r\nWindow00=Main\r\n' >"$work/host/aircraft/Caf"$'\xc3\xa9'"/panel.cfg"
cd "$work/host"
fail() { echo "FAIL: $*" >&2; exit 1; }
expected="aircraft\\Caf"$'\xc3\xa9'

piped=$("${command[@]}" list | tr -d '\r')
[ "$piped" = "  $expected" ] || fail "into a pipe: $(printf '%s' "$piped" | od -c | head -3)"

# The terminal's own codes (cursor and line) taken out, the text kept.
shown=$(LANG=C.UTF-8 script -qec "$(printf '%q ' "${command[@]}") list" /dev/null </dev/null |
        sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | tr -d '\r')
case "$shown" in
  *"$expected"*) ;;
  *) fail "on a console: $(printf '%s' "$shown" | od -c | head -3)" ;;
esac

# A dry run's diff carries the panel file's bytes: into a pipe as they are,
# on a console each line that is not UTF-8 as Windows-1252, as the window
# shows a title ("C\xE2mera" is "Câmera").
printf '//C\xe2mera\r\nident=CAM\r\n' >tivak.cfg
piped=$("${command[@]}" install --dry-run --all | tr -d '\r')
case "$piped" in
  *"+window01=C"$'\xe2'"mera"*) ;;
  *) fail "the diff into a pipe: $(printf '%s' "$piped" | od -c | head -20)" ;;
esac
shown=$(LANG=C.UTF-8 script -qec "$(printf '%q ' "${command[@]}") install --dry-run --all" /dev/null </dev/null |
        sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | tr -d '\r')
case "$shown" in
  *"+window01=C"$'\xc3\xa2'"mera"*"+//C"$'\xc3\xa2'"mera"*) ;;
  *) fail "the diff on a console: $(printf '%s' "$shown" | od -c | head -20)" ;;
esac
echo "console and pipe: $expected"
