#!/usr/bin/env bash
# make_page.sh README VERSION TEMPLATE OUT.gz: a manual page from its
# template and the README (man_from_readme.awk), compressed.
set -euo pipefail
readme=$1 version=$2 template=$3 out=$4
page=${out%.gz}
awk -v readme="$readme" -v version="$version" -f "$(dirname "$0")/man_from_readme.awk" "$template" >"$page.new"
mv "$page.new" "$page"
gzip -9nf "$page"
