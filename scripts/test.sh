#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$root/build" --output-on-failure -j8 || status=$?
exit "$status"
