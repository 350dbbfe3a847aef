#!/usr/bin/env bash
# Installs what is needed, builds the game and starts it on its title
# screen. Without a display it plays a headless
# demo match of computer players instead (rendered offscreen) and prints its
# summary. Extra arguments go to the game (for example --demo --seed 7).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kamiro
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Offscreen means the software GL driver; with threads of its own it can
  # free a fence while one of them still holds its lock (see tests/test_process.cpp).
  LP_NUM_THREADS=${LP_NUM_THREADS:-0} exec ./build/apps/kamiro --demo --fast "$@"
fi
exec ./build/apps/kamiro "$@"
