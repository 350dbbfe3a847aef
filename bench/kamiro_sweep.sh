#!/usr/bin/env bash
# Whole demo matches of computer players on every scene, 2, 3 and 4 players
# and several seeds, for each rule variant (--fast, one frame in 15 drawn):
# whether every match ends, and each variant's median and worst game time.
#   bench/kamiro_sweep.sh [build-dir] [variants] [seeds per case] [frame cap]
# A match still going at the cap (default 60,000 frames, 22 minutes of game
# time) is counted as not ended.
set -euo pipefail
build="${1:-build}"
variants="${2:-1 2 3}"
seeds="${3:-4}"
cap="${4:-60000}"
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/apps/data" "$work/data"
sed -i 's/^Width=.*/Width=160/; s/^Height=.*/Height=120/' "$work/data/mirk.ini"

cases="$work/cases"
for variant in $variants; do
  for scene in 1 2 3 4; do
    for players in 2 3 4; do
      for ((k = 1; k <= seeds; ++k)); do
        echo "$variant $scene $players $((variant * 1000 + scene * 100 + players * 10 + k))"
      done
    done
  done
done >"$cases"

export build work cap
play() {  # VARIANT SCENE PLAYERS SEED
  local line
  line=$(env -u DISPLAY LP_NUM_THREADS=0 ALSOFT_DRIVERS=null "$build/apps/kamiro" --data "$work/data" --demo --fast \
    --draw-every 15 --variant "$1" --scene "$2" --players "$3" --seed "$4" --max-frames "$cap" 2>/dev/null | tail -n 1)
  local frames left
  frames=$(sed -n 's/.*"frames": \([0-9]*\).*/\1/p' <<<"$line")
  left=$(sed -n 's/.*"marbles_left": \([0-9]*\).*/\1/p' <<<"$line")
  echo "$1 $2 $3 $4 ${frames:-0} ${left:-99}"
}
export -f play
started=$(date +%s)
xargs -P "$jobs" -L 1 bash -c 'play "$@"' _ <"$cases" >"$work/results"
ended=$(date +%s)

sort -n -k1,1 -k5,5 "$work/results" | awk -v wall=$((ended - started)) -v cap="$cap" '
  function report(v,   median) {
    if (!n[v]) return
    median = n[v] % 2 ? f[v, (n[v] + 1) / 2] : (f[v, n[v] / 2] + f[v, n[v] / 2 + 1]) / 2
    printf "variant %d: %d matches, %d ended; game time median %.1f min (%d frames), worst %.1f min (%d frames)%s\n",
      v, n[v], done[v], median / 2700, median, worst[v] / 2700, worst[v], (worst[v] >= cap ? " (cap reached)" : "")
  }
  { v = $1; n[v]++; f[v, n[v]] = $5; if ($6 == 0) done[v]++; if ($5 > worst[v]) worst[v] = $5
    if ($6 != 0) printf "  not ended: variant %d scene %d players %d seed %d: %d marbles left at %d frames\n", $1, $2, $3, $4, $6, $5 }
  END { for (v = 0; v <= 3; v++) report(v); printf "wall time %d s\n", wall }'
