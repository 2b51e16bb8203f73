#!/usr/bin/env bash
# Cross-builds the engine, sembrix-cli and their tests for Windows in
# build-windows/ and runs the tests through CTest under Wine, in a fresh Wine
# prefix inside that folder. Needs the packages of scripts/setup.sh and, for
# the kill test's driver, the Linux build in build/ (scripts/setup.sh makes
# both).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/utf8-locale.sh"   # Wine needs a UTF-8 locale
out="$root/build-windows"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
toolchain="$root/cmake/mingw-w64.cmake"

# GoogleTest from Debian's source package, cross-built once.
gtest="$out/googletest"
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs"
  cmake --install "$gtest/build" >/dev/null
fi

# Configured on every run (quick once configured), so the tests that need
# the Linux build's programs appear as soon as those exist.
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_FIND_ROOT_PATH="$gtest/install" \
  -DSEMBRIX_HOST_BIN_DIR="$root/build/bin" -DSEMBRIX_BUILD_APP=ON >/dev/null
cmake --build "$out" -j "$jobs"

# A fresh prefix for every run, so nothing an earlier run left there counts.
export WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# Without address space randomization where the system allows it, as the
# tests start Wine (see the top CMakeLists.txt): a heap put at random can
# take the address that each Windows process needs.
start_wine=("$wine")
setarch -R true 2>/dev/null && start_wine=(setarch -R "$wine")
# A server that an interrupted run left serving the old prefix goes first.
[ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

# The Wine server and the services that the first program starts live on
# after it and keep the standard streams they were given. Started here with
# all three detached, they never hold CTest's output pipes open (which would
# make each test wait for them, and CTest hang at the end); one persistent
# server serves every test, and is stopped whatever happens.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
wineserver -p </dev/null >/dev/null 2>&1
"${start_wine[@]}" wineboot --init </dev/null >/dev/null 2>&1
# The suite's server, known by its prefix: where it ends during the run
# (another program stopped it), every test running then fails at once, and
# the end of the run says so.
server_of_prefix() {
  local pid
  for pid in $(pgrep -x 'wineserver(64)?' || true); do
    if grep -qxF "WINEPREFIX=$WINEPREFIX" < <(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ"); then echo "$pid"; fi
  done
  return 0
}
server=$(server_of_prefix | head -n 1)

# A test program's start that Wine ended before the program printed anything
# is made once more (tests/wine_run.sh); each such start is listed here.
export SEMBRIX_WINE_RETRY_LOG="$out/wine-retries.log"
rm -f "$SEMBRIX_WINE_RETRY_LOG"
status=0
mkdir -p "$out/Testing"
rm -f "$out/Testing/junit.xml"
ctest --test-dir "$out" --output-on-failure -j "${SEMBRIX_TEST_JOBS:-6}" --output-junit "$out/Testing/junit.xml" ||
  status=$?
if [ -n "$server" ] && [ "$(server_of_prefix | head -n 1)" != "$server" ]; then
  echo "test-windows: the suite's Wine server (process $server) ended during the run; tests running then failed with it"
  [ "$status" -ne 0 ] || status=1
fi
if [ -s "$SEMBRIX_WINE_RETRY_LOG" ]; then
  echo "Starts that Wine ended before the program printed anything, made once more:"
  cat "$SEMBRIX_WINE_RETRY_LOG"
fi
# Each test that skipped, with why (scripts/test.sh tells them at its end).
if [ -z "${SEMBRIX_SKIPS_TOLD_LATER:-}" ]; then
  skipped=$(bash "$root/scripts/skipped-tests.sh" "Windows suite" "$out/Testing/junit.xml")
  [ -z "$skipped" ] || { echo "test-windows: skipped, and why:"; echo "$skipped"; }
fi
exit "$status"
