#!/bin/sh
# answers_without_display_test.sh VERSION COMMAND...: the window program
# (COMMAND, started with no display) answers --help and --version on its
# standard output and ends with 0, and a wrong argument with 2, before it
# makes any window.
set -u
version=$1
shift
fail=0
out=$("$@" --version 2>&1); code=$?
[ "$code" -eq 0 ] && [ "$(printf '%s' "$out" | tr -d '\r')" = "sembrix $version" ] ||
  { echo "--version: exit $code, printed: $out"; fail=1; }
out=$("$@" --help 2>&1); code=$?
case "$out" in
  *"Usage: sembrix [HOSTFOLDER]"*"--version"*) [ "$code" -eq 0 ] || { echo "--help: exit $code"; fail=1; } ;;
  *) echo "--help: exit $code, printed: $out"; fail=1 ;;
esac
out=$("$@" --no-such-option 2>&1); code=$?
case "$out" in
  *"unknown option --no-such-option"*) [ "$code" -eq 2 ] || { echo "a wrong option: exit $code"; fail=1; } ;;
  *) echo "a wrong option: exit $code, printed: $out"; fail=1 ;;
esac
exit "$fail"
