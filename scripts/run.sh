#!/usr/bin/env bash
# Installs what is needed, builds the runtime and starts the main program: for
# now the 2D sample, an animated scene in a window for ten seconds. Without a
# display it runs the same frames headless (add --shot FILE.bmp to keep the
# last one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target trelm-sample-2d
exec ./build/samples/trelm-sample-2d "$@"
