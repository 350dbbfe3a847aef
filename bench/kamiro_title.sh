#!/usr/bin/env bash
# The game's start-up and title screen on a virtual display (800 x 600): the
# time from the process's start to the first title frame shown (all data
# loading included), and the time a title frame takes (the vertical blank not
# waited for). The title is left with Escape after a few seconds.
#   bench/kamiro_title.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cp -r "$build/apps/data" "$out/data"
cat >"$out/drive.sh" <<DRIVE
TRELM_CLOCK=fixed-fast "$build/apps/kamiro" --data "$out/data" --profile >/dev/null 2>"$out/stderr.txt" &
pid=\$!
sleep 5
wid=\$(xdotool search --name "Kamiro" | head -1)
xdotool windowfocus --sync "\$wid" 2>/dev/null
xdotool key --window "\$wid" Escape
for i in \$(seq 1 50); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
kill \$pid 2>/dev/null || true
wait \$pid || true
DRIVE
xvfb-run -a -s "-screen 0 1024x768x24" bash "$out/drive.sh"
grep "menu frame" "$out/stderr.txt"
