#!/usr/bin/env bash
# The built sembrix-cli on a fresh copy of the bundled demo host folder: the
# list it prints, and that each installed window there is exactly what an
# install writes (remove it, drop the empty line the removal leaves, install
# it again: the same bytes).
#
#   demo_test.sh DEMO CLI...   (CLI: the program, after its runner if any)
# A Windows program answers with "\" in folders and CR LF line ends.
set -euo pipefail
demo=$1
shift
cli_command=("$@")
sep=/
case "${cli_command[-1]}" in *.exe) sep='\\' ;; esac  # for tr: one backslash
cli() { "${cli_command[@]}" "$@" | tr -d '\r'; }
native() { printf '%s' "$1" | tr / "$sep"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$demo" "$work/host"
cd "$work/host"

fail() { echo "FAIL: $*" >&2; exit 1; }

expected=$(native '  aircraft/airliner/panel/old
  aircraft/bushplane/panel
  aircraft/glider/panel
  aircraft/trainer/panel
# aircraft/airliner/panel
# aircraft/twin/panel')
listed=$(cli list)
[ "$(printf '%s\n' "$listed" | LC_ALL=C sort)" = "$expected" ] ||
  fail "list printed:"$'\n'"$listed"

for folder in aircraft/twin/panel aircraft/airliner/panel; do
  cp "$folder/panel.cfg" "$work/before.cfg"
  [ "$(cli remove "$folder")" = "removed $(native "$folder")" ] || fail "remove $folder"
  [ "$(tail -c 4 "$folder/panel.cfg" | od -An -c | tr -d ' ')" = '\r\n\r\n' ] ||
    fail "$folder: no empty line left at the end"
  truncate -s -2 "$folder/panel.cfg"
  [ "$(cli install "$folder")" = "installed $(native "$folder")" ] || fail "install $folder"
  cmp "$work/before.cfg" "$folder/panel.cfg" || fail "$folder differs after remove and install"
done

# What needs nothing is skipped; what has no section fails with exit 1.
[ "$(cli install aircraft/twin/panel)" = "$(native "skipped aircraft/twin/panel"): already installed" ] ||
  fail "skip"
status=0
"${cli_command[@]}" install aircraft/biplane/panel 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "biplane exit $status"
[ "$(tr -d '\r' <"$work/err")" = "sembrix-cli: $(native aircraft/biplane/panel): no window titles section" ] ||
  fail "biplane: $(cat "$work/err")"
# A dry run writes nothing, and patch applies what it prints to a copy to
# give what the real run writes. The real run names bushplane's PANEL.CFG
# panel.cfg. The Linux program's diff names the file as found, so patch
# changes it under its own name; on Windows names do not tell case apart and
# the diff names it as the real run writes it.
cp -R "$work/host" "$work/copy"
"${cli_command[@]}" install --all --dry-run >"$work/all.diff" || fail "dry run exit $?"
diff -r "$work/host" "$work/copy" >/dev/null || fail "the dry run changed the host folder"
bushplane=$work/copy/aircraft/bushplane/panel
[ "$sep" = / ] || mv "$bushplane/PANEL.CFG" "$bushplane/panel.cfg"
(cd "$work/copy" && patch -s -p1 -i "$work/all.diff") || fail "patch refused the dry run's diff"
[ "$sep" != / ] || mv "$bushplane/PANEL.CFG" "$bushplane/panel.cfg"
"${cli_command[@]}" install --all >/dev/null
# Which case a replaced name keeps on Windows is the system's business.
[ "$sep" = / ] || [ ! -e "$work/host/aircraft/bushplane/panel/PANEL.CFG" ] ||
  mv "$work/host/aircraft/bushplane/panel/PANEL.CFG" "$work/host/aircraft/bushplane/panel/panel.cfg"
diff -r "$work/host" "$work/copy" || fail "the patched copy differs from the real run"
echo "demo ok"
