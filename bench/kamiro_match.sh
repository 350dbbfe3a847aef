#!/usr/bin/env bash
# A whole demo match of the game on a virtual display (800 x 600, four computer
# players, the data folder's 15 target marbles): where a frame's time goes
# (game step, UpdateWorld, RenderWorld, the in-match display, Flip) and the
# frames per second of the match, start-up included.
#   bench/kamiro_match.sh [build-dir] [seed] [variant]
set -euo pipefail
build="${1:-build}"
seed="${2:-7}"
variant="${3:-1}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
started=$(date +%s.%N)
xvfb-run -a -s "-screen 0 1024x768x24" "$build/apps/kamiro" --demo --fast --seed "$seed" --variant "$variant" \
  --players 4 --profile >"$out/report.json" 2>"$out/stderr.txt"
ended=$(date +%s.%N)
sed -n '/^frame profile/,$p' "$out/stderr.txt"
frames=$(sed -n 's/.*"frames": \([0-9]*\).*/\1/p' "$out/report.json")
awk -v f="$frames" -v a="$started" -v b="$ended" \
  'BEGIN { printf "whole match: %d frames in %.1f s, %.1f frames a second\n", f, b - a, f / (b - a) }'
