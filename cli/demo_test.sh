#!/usr/bin/env bash
# The built sembrix-cli on a fresh copy of the bundled demo host folder: the
# list it prints, and that each installed window there is exactly what an
# install writes (remove it, drop the empty line the removal leaves, install
# it again: the same bytes).
#
#   demo_test.sh DEMO CLI...   (CLI: the program, after its runner if any)
# A Windows program answers with "\" in folders and CR LF line ends. Also:
# the dry run's diff applied by patch and by git apply, a failed write to
# standard output, and --json read by a JSON parser.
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
diff -r -x tivak.journal "$work/host" "$work/copy" || fail "the patched copy differs from the real run"

# On Windows the same diff is applied with Git for Windows' git apply, whose
# own default (autocrlf on, as here) must be switched off as --help says.
rm -rf "$work/copy" && cp -R "$demo" "$work/copy"
mv "$work/copy/aircraft/bushplane/panel/PANEL.CFG" "$work/copy/aircraft/bushplane/panel/panel.cfg"
printf '[core]\n\tautocrlf = true\n' >"$work/gitconfig"
(cd "$work/copy" && GIT_CONFIG_GLOBAL="$work/gitconfig" git -c core.autocrlf=false apply "$work/all.diff") ||
  fail "git apply refused the dry run's diff"
diff -r -x tivak.journal "$work/host" "$work/copy" || fail "the copy applied by git apply differs from the real run"

# A standard output that takes nothing fails the run, and says so.
for command in list --help "remove --all"; do
  status=0
  # shellcheck disable=SC2086
  "${cli_command[@]}" $command >/dev/full 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$command > /dev/full: exit $status"
  grep -q "write error" "$work/err" || fail "$command > /dev/full: $(cat "$work/err")"
done

# --json is one valid JSON document whatever the names hold (control
# characters and bytes that are not UTF-8, where names can hold them).
if [ "$sep" = / ]; then
  mkdir -p "aircraft/p1"$'\n'"# aircraft/p2" "aircraft/C"$'\xe2'"mera"$'\x1b'"[2J"
  cp aircraft/glider/panel/panel.cfg "aircraft/p1"$'\n'"# aircraft/p2/"
  cp aircraft/glider/panel/panel.cfg "aircraft/C"$'\xe2'"mera"$'\x1b'"[2J/"
fi
for command in "list --json" "install --all --json" "remove aircraft/trainer/panel aircraft/zulu --json"; do
  status=0
  # shellcheck disable=SC2086
  "${cli_command[@]}" $command >"$work/doc.json" || status=$?
  [ "$status" -le 1 ] || fail "$command: exit $status"
  iconv -f UTF-8 -t UTF-8 "$work/doc.json" >/dev/null || fail "$command: not UTF-8"
  # One document, read as a whole (jq -e alone passes an empty output).
  jq -e -s 'length == 1 and (.[0].entries | length > 0)' "$work/doc.json" >/dev/null ||
    fail "$command: $(cat "$work/doc.json")"
done
if [ "$sep" = / ]; then
  folders=$("${cli_command[@]}" list --json | jq -r '.entries[].folder')
  grep -qxF 'aircraft/p1\n# aircraft/p2' <<<"$folders" || fail "JSON folders: $folders"
  grep -qxF 'aircraft/C\342mera\033[2J' <<<"$folders" || fail "JSON folders: $folders"
fi
echo "demo ok"
