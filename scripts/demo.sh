#!/usr/bin/env bash
# Sets everything up, then runs Sembrix on a fresh copy of the bundled demo
# host folder (examples/demo). Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN="$root/build/bin/sembrix-cli"
ARGS=(list)

bash "$root/scripts/setup.sh"

host=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-demo-XXXXXX")
cp -R "$root/examples/demo/." "$host/"
echo "demo host folder: $host" >&2
cd "$host"
exec "$BIN" "${ARGS[@]}" "$@"
