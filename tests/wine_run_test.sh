#!/usr/bin/env bash
# wine_run.sh makes a start again only where nothing was printed and the
# start ended quickly with a failing code; every other result, a failing test
# above all, is passed on as it is, from one run.
set -u
unset SEMBRIX_WINE_RETRY_LOG  # the starts made again here are this test's own
run=$(dirname "$0")/wine_run.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
# expect NAME WANTED-CODE WANTED-RUNS WANTED-OUTPUT SCRIPT: runs SCRIPT (which
# counts its runs in $work/runs) through wine_run.sh.
expect() {
  local name=$1 code=$2 runs=$3 output=$4 script=$5 got_code got_runs got_output
  : >"$work/runs"
  got_output=$(bash "$run" bash -c "echo >>'$work/runs'; $script" 2>/dev/null)
  got_code=$?
  got_runs=$(wc -l <"$work/runs")
  if [ "$got_code" != "$code" ] || [ "$got_runs" != "$runs" ] || [ "$got_output" != "$output" ]; then
    echo "FAIL: $name: code $got_code, $got_runs runs, output '$got_output'" \
         "(wanted $code, $runs, '$output')"
    failed=1
  fi
}
expect "a pass" 0 1 "ok" 'echo ok'
expect "a failure that printed" 1 1 "FAILED" 'echo FAILED; exit 1'
expect "a failure that printed only on standard error" 1 1 "oops" 'echo oops >&2; exit 1'
expect "a silent failure, twice" 7 2 "" 'exit 7'
expect "a silent failure, then a pass" 0 2 "ok" \
  "[ \$(wc -l <'$work/runs') -ge 2 ] && { echo ok; exit 0; }; exit 5"
expect "a silent failure after a second" 3 1 "" 'sleep 1.2; exit 3'
exit "$failed"
