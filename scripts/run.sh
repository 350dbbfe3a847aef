#!/usr/bin/env bash
# Installs what is needed, builds the runtime and starts the main program: for
# now the 3D sample, a lit scene in a window for fifteen seconds. Without a
# display (nothing to draw 3D on) it runs the 2D sample's frames headless
# instead (add --shot FILE.bmp to keep the last one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build -j "$(nproc)" --target trelm-sample-3d
  exec ./build/samples/trelm-sample-3d "$@"
fi
cmake --build build -j "$(nproc)" --target trelm-sample-2d
exec ./build/samples/trelm-sample-2d "$@"
