#!/usr/bin/env bash
# Sets up what the Linux build needs (scripts/setup.sh linux: no Windows
# tool chain), then opens the Sembrix window on a fresh copy of the bundled
# demo host folder (examples/demo), with that copy as the current folder,
# so the demo itself stays clean. Without a display it renders the window
# to a PNG instead and says where.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/setup.sh" linux

host=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-demo-XXXXXX")
cp -R "$root/examples/demo/." "$host/"
echo "demo host folder: $host" >&2
cd "$host"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  QT_QPA_PLATFORM=offscreen "$root/build/bin/sembrix-render" "$host/window.png" 1024
  echo "no display: the window as it opens is rendered to $host/window.png" >&2
  echo "(run 'xvfb-run -a scripts/demo.sh' for a window on a virtual display)" >&2
  exit 0
fi
exec "$root/build/bin/sembrix"
