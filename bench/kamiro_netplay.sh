#!/usr/bin/env bash
# Network matches between game processes on loopback (the autopilot plays
# each machine, --fast): a three-machine match's wall time, the messages sent
# per turn and the bytes per synchronisation; and, over several runs, the
# seconds from killing the host (SIGKILL) to play going on at the new host,
# with their median.
#   bench/kamiro_netplay.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
tests="$build/tests/kamiro_netplay_tests"
"$tests" --gtest_filter='Machines/Matches.EveryMachinePlaysToTheSameFinalTable/1' | grep '^\[figures\]'
seconds=()
for _ in $(seq "$runs"); do
  line=$("$tests" --gtest_filter='NetworkMatch.WhenTheHostIsKilledOneClientTakesOver' | grep '^\[figures\]' || true)
  echo "$line"
  value=$(sed -n 's/.*after \([0-9.]*\) s/\1/p' <<<"$line")
  [ -n "$value" ] && seconds+=("$value")
done
printf '%s\n' "${seconds[@]}" | sort -n | awk '{a[NR]=$1} END {if (NR) printf "host killed to play at the new host: median %.1f s over %d runs\n", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2), NR}'
