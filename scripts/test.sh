#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   1. the release build with all tests (under a virtual X display),
#   2. the Debian package, made and checked (scripts/package_test.sh),
#   3. the tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#      (all but the sweep of whole demo matches, which the release run covers),
#   4. random command sequences through the runtime, sanitizers on, for a while,
#   5. each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Hit the cache from any checkout folder: paths under the checkout become
# relative, and the working folder is not part of the key.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
export CTEST_OUTPUT_ON_FAILURE=1
fuzz_seconds=${TRELM_FUZZ_SECONDS:-30}
command_fuzz_runs=${TRELM_COMMAND_FUZZ_RUNS:-600}

configure() {  # DIR EXTRA-ARGS...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DTRELM_WERROR=ON "$@" >/dev/null
}

started=$SECONDS
stage_started=$SECONDS
stage() {  # NAME: ends the previous stage with its time, starts the next
  if [ -n "${stage_name:-}" ]; then
    echo "== ${stage_name}: $((SECONDS - stage_started)) s"
  fi
  stage_name=$1
  stage_started=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

# Without -noreset the server resets whenever its last client leaves, and a
# connection opened during the reset is refused: a test that closes its own
# connection and opens another at once then finds no display.
with_display() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

stage "setup"
bash scripts/setup.sh

stage "release build and tests"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
with_display ctest --test-dir build -j "$jobs" --timeout 300

stage "package"
bash scripts/package_test.sh build

stage "sanitizer build and tests"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DTRELM_SANITIZE=ON -DTRELM_BENCH=OFF
cmake --build build-asan -j "$jobs"
# intercept_tls_get_addr=0 also for the programs the tests start: see tests/test_main.cpp.
# Whole matches across the slow relay add minutes here and nothing the
# session tests across it do not check under the sanitizers.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  with_display ctest --test-dir build-asan -j "$jobs" --timeout 600 -LE demo-sweep -E '^LossyMatch\.'

stage "random command sequences under the sanitizers (${command_fuzz_runs} runs)"
# A fixed seed and count, so every run of this script tries the same
# sequences; a failing input is left in build-asan/command-fuzz-input.bin.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  with_display build-asan/tests/trelm-command-fuzz --seed 7 --runs "$command_fuzz_runs" \
  --save build-asan/command-fuzz-input.bin

stage "fuzzing (${fuzz_seconds}s per target)"
CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELM_FUZZ=ON \
  -DBUILD_TESTING=OFF -DTRELM_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target trelm-fuzz-module trelm-fuzz-ini trelm-fuzz-icon trelm-fuzz-listd trelm-fuzz-dds \
  trelm-fuzz-t3d trelm-fuzz-3ds trelm-fuzz-x trelm-fuzz-md2 trelm-fuzz-bsp trelm-fuzz-session trelm-fuzz-netcodec \
  trelm-fuzz-server-list
fuzz() {  # TARGET SEED-FILES...
  local target=$1 corpus
  shift
  corpus=$(mktemp -d)
  cp "$@" "$corpus"/
  ./build-fuzz/tests/fuzz/trelm-fuzz-"$target" -max_total_time="$fuzz_seconds" -max_len=4096 "$corpus" \
    2>&1 | tail -n 3
  rm -rf "$corpus"
}
fuzz module build/tests/modules/*.tbm
fuzz ini tests/data/ini/*
fuzz icon tests/data/icons/*
fuzz listd tests/data/listd/*
fuzz dds tests/data/dds/*
fuzz t3d tests/data/models/*.t3d
fuzz 3ds tests/data/models/*.3ds
fuzz x tests/data/models/*.x
mkdir -p build/md2bsp-seeds && ./build/tools/md2bsp/trelm-gen-md2bsp build/md2bsp-seeds
fuzz md2 build/md2bsp-seeds/*.md2
fuzz bsp build/md2bsp-seeds/*.bsp
fuzz session tests/data/sessions/*
fuzz netcodec tests/data/netcodec/*
fuzz server-list tests/data/server_list/*
stage ""
echo "== all done in $((SECONDS - started)) s"
