#!/usr/bin/env bash
# The standard scene's figures from ours and from the reference engine, one
# after the other on the same display: frames per second of each.
#   bench/compare_scene.sh [build-dir]
set -euo pipefail
build="${1:-build}"
run() { xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
run "$build/bench/trelm-bench" --benchmark_filter='StandardScene' --benchmark_counters_tabular=true
if [ -x "$build/bench/trelm-bench-irrlicht" ]; then
  run "$build/bench/trelm-bench-irrlicht" 600
fi
