#!/usr/bin/env bash
# Measures Sembrix against the floor of the same work, side by side in one
# run, and prints the table of figures. Each figure is the median of RUNS
# rounds; in each round the command and its floor run one after the other
# on the same warm files.
#
#   bench/run.sh
#
# Environment (all optional):
#   RUNS=5           rounds per figure
#   AIRCRAFT=10000   aircraft in the generated host folder (figures 1 and 4)
#   BIG=100M         size of the one big panel.cfg (figures 2 and 3)
#   BENCH_DIR=/tmp   where the generated trees go (a new folder inside it,
#                    removed at the end); a disk, so that fsync costs what
#                    it costs on a user's machine
#   BUILD_DIR        the Release build folder (default /tmp/sembrix-build-bench)
#   KEEP=1           keep the generated trees
set -euo pipefail

runs=${RUNS:-5}
aircraft=${AIRCRAFT:-10000}
big=${BIG:-100M}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${BUILD_DIR:-/tmp/sembrix-build-bench}
title="Tivak Clock"

say() { printf '%s\n' "$*" >&2; }

# --- Build -------------------------------------------------------------------
if [ ! -x /usr/bin/time ]; then
  say "installing GNU time for the peak resident size"
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y time >/dev/null; else sudo apt-get install -y time >/dev/null; fi
fi
say "building (Release) in $build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEMBRIX_BUILD_BENCH=ON \
  -DSEMBRIX_BUILD_APP=OFF -DSEMBRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target sembrix-cli sembrix-gentree sembrix-floor sembrix-line-bench >/dev/null
cli=$build/bin/sembrix-cli
gentree=$build/bin/sembrix-gentree
floor=$build/bin/sembrix-floor

work=$(mktemp -d "${BENCH_DIR:-/tmp}/sembrix-bench-XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

# --- Helpers -----------------------------------------------------------------
# Wall-clock seconds of a command, its output thrown away; a failure stops.
# Each starts after a sync, so that no command pays for the write-back of
# the one before it.
seconds() {
  local start end
  sync
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# --- Trees -------------------------------------------------------------------
say "generating $aircraft aircraft, a $big panel file and a 100K one in $work"
"$gentree" --aircraft "$aircraft" "$work/host"
"$gentree" --big "$big" "$work/big"
"$gentree" --big 100K "$work/small"
# The floor loop works on the same panel files as the batch (a copy of the
# list, since install renames PANEL.CFG to panel.cfg).
(cd "$work/host" && find aircraft -iname panel.cfg >"$work/all-panels.txt")

# --- 1. Scan -----------------------------------------------------------------
say "1. scan: list against find + head"
cd "$work/host"
"$cli" list --title "$title" >/dev/null
find aircraft -iname panel.cfg -exec head -c 4096 {} + >/dev/null
scan_cli=() scan_floor=() scan_ratio=()
for ((i = 0; i < runs; i++)); do
  a=$(seconds "$cli" list --title "$title")
  b=$(seconds find aircraft -iname panel.cfg -exec head -c 4096 {} +)
  scan_cli+=("$a") scan_floor+=("$b") scan_ratio+=("$(ratio "$a" "$b")")
done
listed=$("$cli" list --title "$title" | wc -l)

# --- 2. and 3. One rewrite of a big file, and its peak resident size ---------------
say "2. rewrite of the $big file against cat; 3. peak resident size against the 100K file"
cd "$work/big"
panel=aircraft/big/panel.cfg
ins=() rem=() cat_s=() catsync_s=() ins_ratio=() rem_ratio=() ins_ratio_sync=() rem_ratio_sync=()
cat "$panel" >/dev/null
for ((i = 0; i < runs; i++)); do
  c=$(seconds sh -c 'cat "$1" >"$2"' sh "$panel" "$work/copy.cfg")
  rm -f "$work/copy.cfg"
  s=$(seconds sh -c 'cat "$1" >"$2" && sync "$2"' sh "$panel" "$work/copy.cfg")
  rm -f "$work/copy.cfg"
  a=$(seconds "$cli" install aircraft/big)
  b=$(seconds "$cli" remove aircraft/big)
  # Install then remove leaves one empty line at the end; take it off again.
  truncate -s -2 "$panel"
  ins+=("$a") rem+=("$b") cat_s+=("$c") catsync_s+=("$s")
  ins_ratio+=("$(ratio "$a" "$c")") rem_ratio+=("$(ratio "$b" "$c")")
  ins_ratio_sync+=("$(ratio "$a" "$s")") rem_ratio_sync+=("$(ratio "$b" "$s")")
done
big_bytes=$(stat -c %s "$panel")

rss_big=() rss_small=() rss_diff=()
for ((i = 0; i < runs; i++)); do
  cd "$work/big"
  bi=$(peak_kib "$cli" install aircraft/big)
  br=$(peak_kib "$cli" remove aircraft/big)
  truncate -s -2 aircraft/big/panel.cfg
  cd "$work/small"
  si=$(peak_kib "$cli" install aircraft/big)
  sr=$(peak_kib "$cli" remove aircraft/big)
  truncate -s -2 aircraft/big/panel.cfg
  b=$((bi > br ? bi : br)) s=$((si > sr ? si : sr))
  rss_big+=("$b") rss_small+=("$s") rss_diff+=("$((b - s))")
done

# --- 4. Batch ----------------------------------------------------------------
say "4. batch: install --all and remove --all against the floor loop"
cd "$work/host"
bi_rate=() br_rate=() bf_rate=() bfs_rate=() bi_ratio=() br_ratio=() bi_ratio_sync=() br_ratio_sync=()
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
for ((i = 0; i < runs; i++)); do
  # Only the files a run changes count for it; the scan of the rest is part
  # of its cost.
  sync; start=$(date +%s%N); n_install=$("$cli" install --all | grep -c '^installed '); end=$(date +%s%N)
  t_install=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')
  sync; start=$(date +%s%N); n_remove=$("$cli" remove --all | grep -c '^removed '); end=$(date +%s%N)
  t_remove=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')
  find aircraft -iname panel.cfg >"$work/all-panels.txt"
  sync; read -r n_floor t_floor < <("$floor" "$work/all-panels.txt")
  sync; read -r n_floor_sync t_floor_sync < <("$floor" --sync-folder "$work/all-panels.txt")
  ri=$(rate "$n_install" "$t_install") rr=$(rate "$n_remove" "$t_remove")
  rf=$(rate "$n_floor" "$t_floor") rfs=$(rate "$n_floor_sync" "$t_floor_sync")
  bi_rate+=("$ri") br_rate+=("$rr") bf_rate+=("$rf") bfs_rate+=("$rfs")
  bi_ratio+=("$(ratio "$rf" "$ri")") br_ratio+=("$(ratio "$rf" "$rr")")
  bi_ratio_sync+=("$(ratio "$rfs" "$ri")") br_ratio_sync+=("$(ratio "$rfs" "$rr")")
done

# --- Table -------------------------------------------------------------------
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }
m() { median "$@"; }
r1=$(m "${scan_ratio[@]}") r2i=$(m "${ins_ratio[@]}") r2r=$(m "${rem_ratio[@]}")
r3=$(m "${rss_diff[@]}") r4i=$(m "${bi_ratio[@]}") r4r=$(m "${br_ratio[@]}")
cat <<EOF

Sembrix benchmarks: median of $runs rounds, $(date -u +%Y-%m-%d), $(nproc) cores, trees in ${BENCH_DIR:-/tmp} ($(df -T "$work" | awk 'NR == 2 { print $2 }'))

| # | figure | Sembrix | floor | ratio | target | |
|---|---|---|---|---|---|---|
| 1 | scan: \`list --title\` of $listed panel files ($aircraft aircraft) vs \`find -iname panel.cfg -exec head -c 4096\` | $(m "${scan_cli[@]}") s | $(m "${scan_floor[@]}") s | $r1 | ≤ 1.3 | $(verdict "$r1" 1.3) |
| 2a | install in one panel.cfg of $big ($big_bytes bytes) vs \`cat\` to a new file | $(m "${ins[@]}") s | $(m "${cat_s[@]}") s | $r2i | ≤ 2 | $(verdict "$r2i" 2) |
| 2b | remove in the same file vs \`cat\` | $(m "${rem[@]}") s | $(m "${cat_s[@]}") s | $r2r | ≤ 2 | $(verdict "$r2r" 2) |
| 2c | install / remove vs \`cat\` + fsync of the copy (a durable copy) | | $(m "${catsync_s[@]}") s | $(m "${ins_ratio_sync[@]}") / $(m "${rem_ratio_sync[@]}") | | |
| 3 | peak resident size, rewrite of $big vs of 100 KB | $(m "${rss_big[@]}") KiB | $(m "${rss_small[@]}") KiB | +$r3 KiB | ≤ +2048 KiB | $(verdict "$r3" 2048) |
| 4a | \`install --all\`, files per second vs floor loop (read, write temp, fsync, rename) | $(m "${bi_rate[@]}")/s | $(m "${bf_rate[@]}")/s | $r4i | ≤ 1.5 | $(verdict "$r4i" 1.5) |
| 4b | \`remove --all\`, files per second vs the same floor | $(m "${br_rate[@]}")/s | $(m "${bf_rate[@]}")/s | $r4r | ≤ 1.5 | $(verdict "$r4r" 1.5) |
| 4c | install / remove vs the floor that also fsyncs the folder after the rename | | $(m "${bfs_rate[@]}")/s | $(m "${bi_ratio_sync[@]}") / $(m "${br_ratio_sync[@]}") | | |

Ratios are Sembrix's time over the floor's time (figure 4: the floor's files per second over Sembrix's).
Per round: scan ${scan_ratio[*]}; install ${ins_ratio[*]}; remove ${rem_ratio[*]}; resident size +${rss_diff[*]} KiB; batch install ${bi_ratio[*]}; batch remove ${br_ratio[*]}.
EOF

echo
echo "The engine's per-line work (Google Benchmark, files on tmpfs):"
"$build/bin/sembrix-line-bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^BM_|^Benchmark' || true
