#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the Linux suite in build/,
# then the Windows suite, cross-built in build-windows/ and run under Wine.
# Fails when either fails. At the end, each test that skipped, with why.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/setup.sh"   # what the test run uses: the Linux build's packages, the Windows tool chain, Wine

# The C++ sources in the one style of .clang-format: scripts/format.sh
# formats them, and --check fails where a line is not in that style.
style=0
style_report=$(bash "$root/scripts/format.sh" --check 2>&1) || style=$?

export QT_QPA_PLATFORM=offscreen
linux=0
rm -f "$root/build/Testing/junit.xml" "$root/build-windows/Testing/junit.xml"
ctest --test-dir "$root/build" --output-on-failure -j "${SEMBRIX_TEST_JOBS:-6}" \
  --output-junit "$root/build/Testing/junit.xml" || linux=$?
windows=0
SEMBRIX_SKIPS_TOLD_LATER=1 bash "$root/scripts/test-windows.sh" || windows=$?

skipped=$(bash "$root/scripts/skipped-tests.sh" "Linux suite" "$root/build/Testing/junit.xml" \
                "Windows suite" "$root/build-windows/Testing/junit.xml")
if [ -n "$skipped" ]; then
  echo "test: skipped, and why:"
  echo "$skipped"
fi

if [ "$style" -ne 0 ]; then
  head -n 40 <<<"$style_report"
  echo "test: the sources above are not in the style of .clang-format (scripts/format.sh formats them)"
fi

echo "test: Linux suite $([ "$linux" -eq 0 ] && echo passed || echo FAILED)," \
     "Windows suite under Wine $([ "$windows" -eq 0 ] && echo passed || echo FAILED)," \
     "style $([ "$style" -eq 0 ] && echo kept || echo NOT KEPT)"
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ] && [ "$style" -eq 0 ]
