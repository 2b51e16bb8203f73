#!/usr/bin/env bash
# wine_run.sh WINE-COMMAND... PROGRAM [ARGS...]: runs one Windows test
# program through Wine and passes on what it prints (standard error joined to
# standard output) and its exit code.
#
# Wine ends a few milliseconds after its start, before the program printed
# anything, with status 1, where the kernel put the loader's heap on the
# address of the system's shared data page (about one start in 5,000 with
# address space randomization; the test run starts Wine without it where the
# system allows, see docs/windows.md). Such a start (no byte of output, ended
# within a second) is made once more, and said so on standard error and in
# the file $SEMBRIX_WINE_RETRY_LOG where that is set. A program that printed
# anything, or ran longer, keeps its result: a test that fails is never run
# again.
set -u
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  start=$(date +%s%N)
  "$@" 2>&1 | tee "$out"
  code=${PIPESTATUS[0]}
  elapsed=$((($(date +%s%N) - start) / 1000000))
  if [ "$code" -eq 0 ] || [ -s "$out" ] || [ "$elapsed" -ge 1000 ] || [ "$attempt" -eq 2 ]; then
    exit "$code"
  fi
  echo "wine_run.sh: Wine ended after $elapsed ms with code $code before the program printed anything;" \
       "starting it once more" >&2
  if [ -n "${SEMBRIX_WINE_RETRY_LOG:-}" ]; then
    echo "$(date +%T) after $elapsed ms, code $code: $*" >>"$SEMBRIX_WINE_RETRY_LOG"
  fi
done
