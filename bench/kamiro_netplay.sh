#!/usr/bin/env bash
# Network matches between game processes on loopback (the autopilot plays
# each machine, --fast):
#  - a three-machine match on loopback and across the test relay's poor link
#    (5 % loss, 80 ms ± 30 ms, 1 % doubled): wall time, turns, messages sent
#    and resent;
#  - over several runs, the seconds from killing the host (SIGKILL) to play
#    going on at the new host, on loopback (median and worst), and across the
#    poor link, at the session's level and in a match.
#   bench/kamiro_netplay.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
tests="$build/tests/kamiro_netplay_tests"
sessions="$build/tests/trelm_sessions_tests"

figures() { "$1" --gtest_filter="$2" | grep '^\[figures\]' || true; }

# Median and worst of the numbers on stdin, with a label.
summarise() {
  sort -n | awk -v label="$1" -v unit="$2" '{a[NR]=$1} END {
    if (NR) printf "%s: median %.1f %s, worst %.1f %s over %d runs\n", label,
      (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2), unit, a[NR], unit, NR }'
}

figures "$tests" 'Machines/Matches.EveryMachinePlaysToTheSameFinalTable/1'
figures "$tests" 'LossyMatch.ThreeMachinesAgreeOnEveryTurnAndTheFinalTable'

kills=$(mktemp)
trap 'rm -f "$kills"' EXIT
for _ in $(seq "$runs"); do
  figures "$tests" 'NetworkMatch.WhenTheHostIsKilledOneClientTakesOver' | tee -a "$kills"
done
sed -n 's/.*after \([0-9.]*\) s/\1/p' "$kills" | summarise "host killed to play at the new host (loopback)" s
lossy_runs=$(( runs < 5 ? runs : 5 ))
for _ in $(seq "$lossy_runs"); do
  figures "$sessions" 'LossyLinks.*' | sed -n 's/.*new host after \([0-9.]*\) ms.*/\1/p'
done | summarise "host killed to a new host, poor link (sessions)" ms
for _ in $(seq "$lossy_runs"); do
  figures "$tests" 'LossyMatch.WhenTheHostIsKilledTheOthersFinishTheMatch' | sed -n 's/.*after \([0-9.]*\) s/\1/p'
done | summarise "host killed to play at the new host, poor link (match)" s
