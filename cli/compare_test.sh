#!/usr/bin/env bash
# The Windows sembrix-cli.exe and the Linux sembrix-cli, side by side on two
# copies of each host folder (the bundled demo, a tree built from the
# project's own panel files, and one from the real panel files when
# SEMBRIX_CORPUS_DIR names a folder that holds them): each command must give the same exit status, the same
# output and the same files in both. The Windows program's output differs
# only in its separator "\" and its CR LF line ends, which are mapped back.
# Lines are compared sorted: both list the folders in the file system's own
# order, and Wine, like NTFS, gives names sorted where ext4 does not.
#
#   compare_test.sh LINUX_CLI DEMO PANELS WINDOWS_CLI...   (after its runner)
# PANELS is the folder of the project's own panel files.
set -euo pipefail
# Wine turns the arguments' bytes into the wide command line by the locale's
# character set: UTF-8, as the names in the trees are.
export LC_ALL=C.UTF-8
linux_cli=$1
demo=$2
panels=$3
corpus=${SEMBRIX_CORPUS_DIR:-}
shift 3
windows_cli=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every file below a host folder with its bytes' digest, one line each. Names
# are compared without regard to case: where a panel file's name changes
# only in case (PANEL.CFG written back as panel.cfg), Wine keeps the old case
# while Windows and Linux take the new one.
# The journal (tivak.journal) is compared by what each run keeps: the old
# files' digests, run by run; the entries' numbers follow the order in which
# the workers got to the files, and the records hold the time of the run.
files_of() {
  (cd "$1" && find . -path ./tivak.journal -prune -o -type f ! -name tivak.tmp -print0 | LC_ALL=C sort -z |
     xargs -0 -r md5sum | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort)
  [ ! -d "$1/tivak.journal" ] ||
    (cd "$1/tivak.journal" && for run in */; do
       find "$run" -name '*.old' -type f -print0 | xargs -0 -r md5sum | sed "s|  .*|  ${run%/}|" | LC_ALL=C sort
     done)
}

# Runs one command in both copies and compares everything it gives.
step() {
  local name=$1
  shift
  local lin_status=0 win_status=0
  (cd "$work/linux" && "$linux_cli" "$@" >"$work/lin.raw" 2>"$work/lin.rawerr") || lin_status=$?
  (cd "$work/windows" && "${windows_cli[@]}" "$@" >"$work/win.raw" 2>"$work/win.rawerr") || win_status=$?
  # A run's time (undo names it, to the minute) may differ by a minute
  # between the two programs' runs.
  local minute='s/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} UTC/TIME/g'
  sed -E "$minute" "$work/lin.raw" | LC_ALL=C sort >"$work/lin.out"
  sed -E "$minute" "$work/lin.rawerr" | LC_ALL=C sort >"$work/lin.err"
  tr -d '\r' <"$work/win.raw" | tr '\\' / | sed -E "$minute" | LC_ALL=C sort >"$work/win.out"
  tr -d '\r' <"$work/win.rawerr" | tr '\\' / | sed -E "$minute" | LC_ALL=C sort >"$work/win.err"
  [ "$lin_status" = "$win_status" ] || fail "$name $*: exit $lin_status on Linux, $win_status on Windows"
  # A difference in output shows both programs' messages and the Windows
  # copy's files too: a run that printed nothing is then told from one that
  # found nothing to do.
  cmp -s "$work/lin.out" "$work/win.out" ||
    fail "$name $*: output differs"$'\n'"$(diff "$work/lin.out" "$work/win.out")"$'\n'"Linux messages:"$'\n'"$(cat "$work/lin.err")"$'\n'"Windows messages:"$'\n'"$(cat "$work/win.err")"$'\n'"the Windows copy's files:"$'\n'"$(files_of "$work/windows")"
  cmp -s "$work/lin.err" "$work/win.err" ||
    fail "$name $*: messages differ"$'\n'"$(diff "$work/lin.err" "$work/win.err")"
  [ "$(files_of "$work/linux")" = "$(files_of "$work/windows")" ] ||
    fail "$name $*: the files differ"$'\n'"$(diff <(files_of "$work/linux") <(files_of "$work/windows"))"
  if grep -q 'aircraft/' "$work/lin.out" && ! grep -q 'aircraft\\' "$work/win.raw"; then
    fail "$name $*: the Windows program did not write its folders with \\"
  fi
}

# Both copies of one host folder, then the same commands on them.
compare_host() {
  local name=$1 source=$2
  rm -rf "$work/linux" "$work/windows"
  cp -R "$source" "$work/linux"
  cp -R "$source" "$work/windows"
  step "$name" list
  step "$name" list --title ""
  step "$name" install --all
  step "$name" list
  step "$name" remove --all
  step "$name" install --title "Second Window" --all
  # Folders as a user gives them, with either separator and one at the end.
  step "$name" list --title "Second Window"
  local folders slashed=() backslashed=()
  mapfile -t folders < <(cut -c3- "$work/lin.out")
  for folder in "${folders[@]:0:2}"; do backslashed+=("${folder//\//\\}\\"); done
  for folder in "${folders[@]:2}"; do slashed+=("$folder/"); done
  step "$name" remove --title "Second Window" "${backslashed[@]}"
  step "$name" remove --title "Second Window" "${slashed[@]}" aircraft/missing
  step "$name" list --title "Second Window"
  # Each run taken back in turn, the last first, to the files as they came.
  step "$name" undo
  step "$name" undo
  step "$name" list --title "Second Window"
  step "$name" undo
  step "$name" undo
  step "$name" undo
  step "$name" undo
  step "$name" list
  [ "$(files_of "$work/linux" | grep -v '  [0-9]*$')" = "$(files_of_source "$source")" ] ||
    fail "$name: the undo of every run did not give back the files as they came"
}

# The files of a host folder as it came, named as files_of names them.
files_of_source() {
  (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum | tr '[:upper:]' '[:lower:]' |
     LC_ALL=C sort)
}

compare_host demo "$demo"

# Each panel file of a folder in an aircraft folder of its own, one of them
# named in upper case, one two levels deeper, one with letters of three
# scripts.
panel_tree() {
  local name=$1 source=$2 upper=$3 foreign=$4 deeper=$5
  local tree="$work/$name-host" file aircraft
  rm -rf "$tree"
  mkdir -p "$tree/aircraft"
  cp "$demo/tivak.cfg" "$tree/"
  for file in "$source"/*.cfg; do
    aircraft=$(basename "$file" .cfg)
    mkdir -p "$tree/aircraft/$aircraft/panel"
    cp "$file" "$tree/aircraft/$aircraft/panel/panel.cfg"
  done
  mv "$tree/aircraft/$upper/panel/panel.cfg" "$tree/aircraft/$upper/panel/PANEL.CFG"
  # A name that no single ANSI code page holds, given as an argument too.
  mv "$tree/aircraft/$foreign" "$tree/aircraft/$foreign-Ωμέγα-Café-飛行機"
  mkdir -p "$tree/aircraft/$deeper/panel/old/2019"
  cp "$source/$deeper.cfg" "$tree/aircraft/$deeper/panel/old/2019/panel.cfg"
  chmod -R u+w "$tree"
  compare_host "$name" "$tree"
}

panel_tree own "$panels" gaps-crlf entry-without-section-lf section-without-entry-lf
if [ -n "$corpus" ] && [ -f "$corpus/real-a.cfg" ]; then
  panel_tree corpus "$corpus" real-a real-b real-c
else
  echo "the real panel files' tree is left out: set SEMBRIX_CORPUS_DIR to the folder that holds them"
fi
echo "Linux and Windows programs agree"
