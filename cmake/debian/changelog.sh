#!/usr/bin/env bash
# Writes the Debian package's changelog from CHANGELOG.md:
#   changelog.sh CHANGELOG.md VERSION REVISION MAINTAINER OUT
# Each release heading "## VERSION (YYYY-MM-DD)" becomes an entry for
# VERSION-REVISION, its "- " items the entry's items (continuation lines
# kept under them). "## Unreleased" is left out. Fails unless the newest
# release is VERSION, so the package never carries a changelog of another
# version.
set -euo pipefail
changelog=$1 version=$2 revision=$3 maintainer=$4 out=$5
fail() { echo "changelog.sh: $*" >&2; exit 1; }

entries=()
current="" date="" items=""
flush() {
  [ -n "$current" ] || return 0
  [ -n "$items" ] || fail "release $current in $changelog lists nothing"
  entries+=("sembrix ($current-$revision) unstable; urgency=medium"$'\n\n'"$items"$'\n'" -- $maintainer  $(LC_ALL=C date -u -R -d "$date 12:00")"$'\n')
}
in_release=0
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ ^##\ ([0-9][0-9.]*)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
    flush
    current=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]} items="" in_release=1
  elif [[ $line =~ ^##\  ]]; then
    flush
    current="" items="" in_release=0
  elif ((in_release)) && [[ $line =~ ^-\ (.*)$ ]]; then
    items+="  * ${BASH_REMATCH[1]}"$'\n'
  elif ((in_release)) && [[ $line =~ ^\ \ +(.*)$ ]] && [ -n "$items" ]; then
    items+="    ${BASH_REMATCH[1]}"$'\n'
  fi
done <"$changelog"
flush

((${#entries[@]} > 0)) || fail "$changelog holds no release heading '## VERSION (YYYY-MM-DD)'"
[[ ${entries[0]} == "sembrix ($version-$revision) "* ]] ||
  fail "the newest release in $changelog is not $version: ${entries[0]%%$'\n'*}"
{
  first=1
  for entry in "${entries[@]}"; do
    ((first)) || echo
    printf '%s' "$entry"
    first=0
  done
} >"$out"
