#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the Linux suite in build/,
# then the Windows suite, cross-built in build-windows/ and run under Wine.
# Fails when either fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/setup.sh"   # everything: the Linux build's packages, the Windows tool chain, Wine

export QT_QPA_PLATFORM=offscreen
linux=0
ctest --test-dir "$root/build" --output-on-failure -j "${SEMBRIX_TEST_JOBS:-6}" || linux=$?
windows=0
bash "$root/scripts/test-windows.sh" || windows=$?

echo "test: Linux suite $([ "$linux" -eq 0 ] && echo passed || echo FAILED)," \
     "Windows suite under Wine $([ "$windows" -eq 0 ] && echo passed || echo FAILED)"
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
