#!/usr/bin/env bash
# Measures Sembrix against the floors of the same work, sequential and
# overlapped, side by side in one run, and prints every ratio: one rewrite
# of a big panel file (install + remove) against copying it twice (`cat` on
# tmpfs, `dd conv=fsync` on the disk); the durable loop of the batch (read /
# write beside / fsync / rename) and the folder walk of the scan, each with
# 1 to 64 threads, against `install --all` + `remove --all` (journaled, as a
# user runs it, and with --no-journal) and `list --title`. The walk is
# measured on warm caches and, where this runs as root, on cold ones (every
# cache dropped before each walk); the loop and the commands also on two
# cores (taskset -c 0,1). In each round every command runs right beside its
# floors, on the same files, each after a sync; the ratios are the medians
# of the rounds' own ratios, since the disk's speed drifts between rounds
# more than they do.
#
#   bench/overlap.sh
#
# Environment (all optional):
#   RUNS=3            rounds
#   AIRCRAFT=10000    aircraft in the generated host folder
#   BIG=96M           size of the one big panel.cfg
#   THREADS="1 2 4 8 16 32 64"  thread counts of the floors (1 and 16 are
#                     always among them: the table's ratios take them)
#   BENCH_DIR=/var/tmp  where the trees go (a new folder inside it, removed
#                     at the end); a disk, not tmpfs
#   TMPFS_DIR=/dev/shm  a tmpfs for the big file's first row, where no disk
#                     is waited for
#   BUILD_DIR         the Release build folder (default /tmp/sembrix-build-bench)
#   OTHER_CLI         another build's sembrix-cli, measured beside this one
#                     in every round (the build before a change)
#   COLD=0            skip the cold walks even as root
#   TWO_CORES=0       skip the runs on two cores
#   KEEP=1            keep the generated trees
set -euo pipefail
# The packages this needs beyond the Linux build's, where missing.
bash "$(dirname "$0")/../scripts/setup.sh" bench

runs=${RUNS:-3}
aircraft=${AIRCRAFT:-10000}
big=${BIG:-96M}
tmpfs_dir=${TMPFS_DIR:-/dev/shm}
threads=(${THREADS:-1 2 4 8 16 32 64})
# The table's ratios take the one-thread and the 16-thread floors.
for t in 1 16; do [[ " ${threads[*]} " == *" $t "* ]] || threads+=("$t"); done
# The overlapped floor of the batch: the best of these, round by round.
best_of=()
for t in 16 32 64; do [[ " ${threads[*]} " == *" $t "* ]] && best_of+=("$t"); done
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${BUILD_DIR:-/tmp/sembrix-build-bench}
title="Tivak Clock"
two_cores=(taskset -c 0,1)

say() { printf '%s\n' "$*" >&2; }

say "building (Release) in $build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEMBRIX_BUILD_BENCH=ON \
  -DSEMBRIX_BUILD_APP=OFF -DSEMBRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target sembrix-cli sembrix-gentree sembrix-floor >/dev/null
cli=$build/bin/sembrix-cli
floor=$build/bin/sembrix-floor

other=${OTHER_CLI:-}
clis=(new)
[ -n "$other" ] && clis+=(old)
cli_of() { if [ "$1" = new ]; then echo "$cli"; else echo "$other"; fi; }
two=${TWO_CORES:-1}

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/sembrix-overlap-XXXXXX")
shm=$(mktemp -d "$tmpfs_dir/sembrix-overlap-XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work" "$shm"' EXIT
fs_type() { df -T "$1" | awk 'NR == 2 { print $2 }'; }
say "generating $aircraft aircraft in $work ($(fs_type "$work")), a $big panel file there and in $shm ($(fs_type "$shm"))"
"$build/bin/sembrix-gentree" --aircraft "$aircraft" "$work/host"
"$build/bin/sembrix-gentree" --big "$big" "$work/big"
"$build/bin/sembrix-gentree" --big "$big" "$shm/big"
cd "$work/host"
# install renames PANEL.CFG to panel.cfg: one pair first, so that every
# round and the floors work on the same names.
"$cli" install --all >/dev/null
"$cli" remove --all >/dev/null
find aircraft -iname panel.cfg >"$work/panels.txt"

cold=0
if [ "${COLD:-1}" != 0 ] && [ "$(id -u)" -eq 0 ] && sync && echo 3 2>/dev/null >/proc/sys/vm/drop_caches; then
  cold=1
fi
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# Seconds of a command, its output thrown away, after a sync.
seconds() {
  local start end
  sync
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}
# The seconds that the floor prints of its own work.
floor_seconds() { local n s; sync; read -r n s < <("$@"); echo "$s"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a + b }'; }

# Every sample goes into a file named for its figure; the table takes medians.
samples=$work/samples
mkdir -p "$samples"
add() { echo "$2" >>"$samples/$1"; }
m() { median $(cat "$samples/$1"); }
# The median of the ratios, round by round, of figure $1 to figure $2: the
# disk's speed drifts between rounds more than the ratios do.
mr() { median $(paste "$samples/$1" "$samples/$2" | awk '{ printf "%.2f\n", $1 / $2 }'); }

# Install then remove of the big file in folder $2 with build $3 (options
# $4...); its size is put back after (the pair leaves one more empty line
# at the end).
big_pair() {
  local figure=$1 host=$2 c=$3 size
  shift 3
  cd "$host"
  size=$(stat -c %s aircraft/big/panel.cfg)
  add "$figure" "$(seconds bash -c '"$1" install "${@:2}" aircraft/big && "$1" remove "${@:2}" aircraft/big' bash "$c" "$@")"
  truncate -s "$size" aircraft/big/panel.cfg
  cd "$work/host"
}
# The floors of the big file: copied twice, by `cat` or by `dd conv=fsync`.
big_copy() {
  local figure=$1 host=$2 copy=$3
  add "$figure" "$(seconds sh -c "$copy" sh "$host/aircraft/big/panel.cfg" "$host/copy1.cfg" "$host/copy2.cfg")"
  rm -f "$host/copy1.cfg" "$host/copy2.cfg"
}
cat_twice='cat "$1" >"$2" && cat "$2" >"$3"'
dd_twice='dd bs=1M conv=fsync status=none if="$1" of="$2" && dd bs=1M conv=fsync status=none if="$2" of="$3"'
cat "$shm/big/aircraft/big/panel.cfg" "$work/big/aircraft/big/panel.cfg" >/dev/null
# install --all + remove --all with build $2 (options of the two commands: $3...).
batch_pair() {
  local figure=$1 c=$2
  shift 2
  add "$figure" "$(sum "$(seconds "$c" install "$@" --all)" "$(seconds "$c" remove "$@" --all)")"
}

for ((round = 0; round < runs; round++)); do
  say "round $((round + 1)) of $runs (load average $(cut -d' ' -f1 /proc/loadavg))"
  # One rewrite of the big file beside its copies, which go first in every
  # other round.
  for step in $( ((round % 2 == 0)) && echo "floor cli" || echo "cli floor"); do
    if [ "$step" = floor ]; then
      big_copy bigshm_floor "$shm/big" "$cat_twice"
      big_copy bigdisk_floor "$work/big" "$dd_twice"
    else
      for b in "${clis[@]}"; do
        big_pair "bigshm_$b" "$shm/big" "$(cli_of "$b")"
        big_pair "bigdisk_$b" "$work/big" "$(cli_of "$b")"
        big_pair "bigshm_nj_$b" "$shm/big" "$(cli_of "$b")" --no-journal
        big_pair "bigdisk_nj_$b" "$work/big" "$(cli_of "$b")" --no-journal
      done
    fi
  done
  # The batch: the commands first, then the floors on the same files.
  for b in "${clis[@]}"; do
    batch_pair "batch_$b" "$(cli_of "$b")"
    batch_pair "batch_nj_$b" "$(cli_of "$b")" --no-journal
    if [ "$two" = 1 ]; then
      add "batch2_$b" "$(sum "$(seconds "${two_cores[@]}" "$(cli_of "$b")" install --all)" \
                             "$(seconds "${two_cores[@]}" "$(cli_of "$b")" remove --all)")"
    fi
  done
  for t in "${threads[@]}"; do
    add "loop$t" "$(sum "$(floor_seconds "$floor" --threads "$t" "$work/panels.txt")" \
                         "$(floor_seconds "$floor" --threads "$t" "$work/panels.txt")")"
    add "sync$t" "$(sum "$(floor_seconds "$floor" --sync-folder --threads "$t" "$work/panels.txt")" \
                         "$(floor_seconds "$floor" --sync-folder --threads "$t" "$work/panels.txt")")"
  done
  for t in $([ "$two" = 1 ] && echo 1 2 4 8); do
    add "loop2c$t" "$(sum "$(floor_seconds "${two_cores[@]}" "$floor" --threads "$t" "$work/panels.txt")" \
                           "$(floor_seconds "${two_cores[@]}" "$floor" --threads "$t" "$work/panels.txt")")"
  done

  # The scan, warm: one walk first to fill the caches.
  "$floor" --walk aircraft >/dev/null
  for b in "${clis[@]}"; do
    add "list_$b" "$(seconds "$(cli_of "$b")" list --title "$title")"
    [ "$two" = 1 ] && add "list2_$b" "$(seconds "${two_cores[@]}" "$(cli_of "$b")" list --title "$title")"
  done
  for t in "${threads[@]}"; do add "walk$t" "$(floor_seconds "$floor" --walk --threads "$t" aircraft)"; done
  for t in $([ "$two" = 1 ] && echo 1 2 4 8); do add "walk2c$t" "$(floor_seconds "${two_cores[@]}" "$floor" --walk --threads "$t" aircraft)"; done

  if [ "$cold" = 1 ]; then
    for b in "${clis[@]}"; do
      drop_caches; add "clist_$b" "$(seconds "$(cli_of "$b")" list --title "$title")"
      if [ "$two" = 1 ]; then drop_caches; add "clist2_$b" "$(seconds "${two_cores[@]}" "$(cli_of "$b")" list --title "$title")"; fi
    done
    for t in "${threads[@]}"; do drop_caches; add "cwalk$t" "$(floor_seconds "$floor" --walk --threads "$t" aircraft)"; done
    for t in $([ "$two" = 1 ] && echo 1 2 4 8); do drop_caches; add "cwalk2c$t" "$(floor_seconds "${two_cores[@]}" "$floor" --walk --threads "$t" aircraft)"; done
  fi
done

# The best of the 16-, 32- and 64-thread loops, round by round.
for ((round = 1; round <= runs; round++)); do
  best=""
  for t in "${best_of[@]}"; do
    v=$(sed -n "${round}p" "$samples/loop$t")
    best=$(awk -v a="$best" -v b="$v" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }')
  done
  add loopbest "$best"
done

cat <<EOF

Sembrix against its floors: median of $runs rounds, $(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end, $(wc -l <"$work/panels.txt") panel files on $(fs_type "$work"), the $big file on $(fs_type "$work") and on $(fs_type "$shm")

| work | Sembrix | floor | ratio | overlapped floor | ratio to it |
|---|---|---|---|---|---|
| install + remove of the $big panel file, $(fs_type "$shm"), vs \`cat\` twice | $(m bigshm_new) s | $(m bigshm_floor) s | $(mr bigshm_new bigshm_floor) | | |
| the same, \`--no-journal\` | $(m bigshm_nj_new) s | | $(mr bigshm_nj_new bigshm_floor) | | |
| the same on $(fs_type "$work"), vs \`dd conv=fsync\` twice | $(m bigdisk_new) s | $(m bigdisk_floor) s | $(mr bigdisk_new bigdisk_floor) | | |
| the same, \`--no-journal\` | $(m bigdisk_nj_new) s | | $(mr bigdisk_nj_new bigdisk_floor) | | |
| \`install --all\` + \`remove --all\` vs the one-thread durable loop twice; overlapped: the best of the ${best_of[*]}-thread loops | $(m batch_new) s | $(m loop1) s | $(mr batch_new loop1) | $(m loopbest) s | $(mr batch_new loopbest) |
| the same, \`--no-journal\` | $(m batch_nj_new) s | | $(mr batch_nj_new loop1) | | $(mr batch_nj_new loopbest) |
| \`list --title\`, warm, vs the one-thread walk; overlapped: the 16-thread walk | $(m list_new) s | $(m walk1) s | $(mr list_new walk1) | $(m walk16) s | $(mr list_new walk16) |
EOF
if [ "$cold" = 1 ]; then
  echo "| the same, caches dropped | $(m clist_new) s | $(m cwalk1) s | $(mr clist_new cwalk1) | $(m cwalk16) s | $(mr clist_new cwalk16) |"
else
  echo "| the same, caches dropped | | | | | not measured (needs root and a writable /proc/sys/vm/drop_caches) |"
fi
if [ -n "$other" ]; then
  cat <<EOF

The other build ($other), in the same rounds:

| work | other build | ratio to the floor | to the overlapped floor | this build / the other |
|---|---|---|---|---|
| the big file, $(fs_type "$shm") | $(m bigshm_old) s | $(mr bigshm_old bigshm_floor) | | $(mr bigshm_new bigshm_old) |
| the same, \`--no-journal\` | $(m bigshm_nj_old) s | $(mr bigshm_nj_old bigshm_floor) | | $(mr bigshm_nj_new bigshm_nj_old) |
| the big file, $(fs_type "$work") | $(m bigdisk_old) s | $(mr bigdisk_old bigdisk_floor) | | $(mr bigdisk_new bigdisk_old) |
| the same, \`--no-journal\` | $(m bigdisk_nj_old) s | $(mr bigdisk_nj_old bigdisk_floor) | | $(mr bigdisk_nj_new bigdisk_nj_old) |
| the batch | $(m batch_old) s | $(mr batch_old loop1) | $(mr batch_old loopbest) | $(mr batch_new batch_old) |
| the same, \`--no-journal\` | $(m batch_nj_old) s | $(mr batch_nj_old loop1) | $(mr batch_nj_old loopbest) | $(mr batch_nj_new batch_nj_old) |
| \`list --title\`, warm | $(m list_old) s | $(mr list_old walk1) | $(mr list_old walk16) | $(mr list_new list_old) |
EOF
  [ "$cold" = 1 ] && echo "| the same, caches dropped | $(m clist_old) s | $(mr clist_old cwalk1) | $(mr clist_old cwalk16) | $(mr clist_new clist_old) |"
fi

cat <<EOF

The durable loop, run twice (seconds; ratio to one thread, the median of the rounds' ratios):

| threads | loop | ratio | loop + folder fsync | ratio |
|---|---|---|---|---|
EOF
for t in "${threads[@]}"; do
  echo "| $t | $(m "loop$t") | $(mr "loop$t" loop1) | $(m "sync$t") | $(mr "sync$t" sync1) |"
done
if [ "$two" = 1 ]; then
  echo "| 2 cores: 1, 2, 4, 8 | $(m loop2c1), $(m loop2c2), $(m loop2c4), $(m loop2c8) | $(mr loop2c1 loop1), $(mr loop2c2 loop1), $(mr loop2c4 loop1), $(mr loop2c8 loop1) | | |"
  echo
  echo "On two cores: \`install --all\` + \`remove --all\` $(m batch2_new) s ($(mr batch2_new loop1) of the one-thread loop)."
fi
cat <<EOF

The walk (seconds; ratio to one thread, the median of the rounds' ratios):

| threads | warm | ratio | cold | ratio |
|---|---|---|---|---|
EOF
for t in "${threads[@]}"; do
  if [ "$cold" = 1 ]; then c=$(m "cwalk$t") cr=$(mr "cwalk$t" cwalk1); else c="" cr=""; fi
  echo "| $t | $(m "walk$t") | $(mr "walk$t" walk1) | $c | $cr |"
done
if [ "$two" = 1 ]; then
  w2="$(m walk2c1), $(m walk2c2), $(m walk2c4), $(m walk2c8)"
  w2r="$(mr walk2c1 walk1), $(mr walk2c2 walk1), $(mr walk2c4 walk1), $(mr walk2c8 walk1)"
  c2="" c2r=""
  if [ "$cold" = 1 ]; then
    c2="$(m cwalk2c1), $(m cwalk2c2), $(m cwalk2c4), $(m cwalk2c8)"
    c2r="$(mr cwalk2c1 cwalk1), $(mr cwalk2c2 cwalk1), $(mr cwalk2c4 cwalk1), $(mr cwalk2c8 cwalk1)"
  fi
  echo "| 2 cores: 1, 2, 4, 8 | $w2 | $w2r | $c2 | $c2r |"
  echo
  echo "On two cores: \`list --title\` warm $(m list2_new) s ($(mr list2_new walk1) of the one-thread walk)."
  [ "$cold" = 1 ] && echo "Cold on two cores: $(m clist2_new) s ($(mr clist2_new cwalk1) of the one-thread walk)."
fi
echo
echo "Per round:"
for f in "$samples"/*; do echo "  $(basename "$f"): $(tr '\n' ' ' <"$f")"; done
