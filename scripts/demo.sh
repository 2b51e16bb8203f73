#!/usr/bin/env bash
# Sets everything up, then runs Sembrix on a fresh copy of the bundled demo
# host folder (examples/demo). Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The main job and its fixed arguments.
RUN=("$root/build/bin/sembrix-cli" list)

bash "$root/scripts/setup.sh"

host=$(mktemp -d "${TMPDIR:-/tmp}/sembrix-demo-XXXXXX")
cp -R "$root/examples/demo/." "$host/"
echo "demo host folder: $host" >&2
cd "$host"
exec "${RUN[@]}" "$@"
