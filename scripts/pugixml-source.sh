#!/usr/bin/env bash
# Unpacks Debian's source package of pugixml into the folder DEST, for the
# Windows build, which compiles it: the same version as the libpugixml-dev
# that the Linux build links, so that both read XML alike. apt-get reads a
# source list of its own here, so the system's apt settings stay as they are.
set -euo pipefail
dest=$1
[ -f "$dest/src/pugixml.cpp" ] && exit 0
version=$(dpkg-query -W -f='${Version}' libpugixml-dev 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat > "$work/parts/source.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >/dev/null
(cd "$work" && "${apt[@]}" source "pugixml${version:+=$version}" >/dev/null)
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'pugixml-*' | head -n 1)
[ -f "$unpacked/src/pugixml.cpp" ] || { echo "pugixml-source: no pugixml.cpp in Debian's source package" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$unpacked" "$dest"
