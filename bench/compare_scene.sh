#!/usr/bin/env bash
# The standard scene and the collision scene, ours against the reference
# engine, side by side in one run on the same display: each program runs
# twice, taking turns, and the ratios are of the means.
#   bench/compare_scene.sh [build-dir]
set -euo pipefail
build="${1:-build}"
run() { xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
if [ ! -x "$build/bench/trelm-bench-irrlicht" ]; then
  echo "the reference engine's programs were not built (no Irrlicht here)" >&2
  exit 1
fi
ours_fps=() ref_fps=() ours_us=() ref_us=()
for round in 1 2; do
  out=$(run "$build/bench/trelm-bench" --benchmark_filter='^StandardScene/|UpdateWorld54' 2>/dev/null)
  ours_fps+=("$(sed -n 's/^StandardScene\/.*fps=\([0-9.]*\)\/s.*/\1/p' <<<"$out")")
  ours_us+=("$(awk '/^UpdateWorld54/ { print $2 }' <<<"$out")")
  ref_fps+=("$(run "$build/bench/trelm-bench-irrlicht" 600 | sed -n 's/.*: \([0-9.]*\) fps.*/\1/p')")
  ref_us+=("$(run "$build/bench/trelm-bench-irrlicht-collision" | sed -n 's/.*: \([0-9.]*\) us per update.*/\1/p')")
  echo "round $round: RenderWorld + Flip ${ours_fps[-1]} fps (reference ${ref_fps[-1]}),"\
       "UpdateWorld of 54 marbles ${ours_us[-1]} us (reference ${ref_us[-1]})"
done
mean() { printf '%s\n' "$@" | awk '{ s += $1 } END { print s / NR }'; }
awk -v of="$(mean "${ours_fps[@]}")" -v rf="$(mean "${ref_fps[@]}")" \
    -v ou="$(mean "${ours_us[@]}")" -v ru="$(mean "${ref_us[@]}")" 'BEGIN {
  printf "standard scene: ours %.1f fps, reference %.1f fps: %.2fx\n", of, rf, of / rf
  printf "collisions: ours %.0f us, reference %.0f us an update: %.2fx\n", ou, ru, ru / ou
}'
