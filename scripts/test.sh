#!/usr/bin/env bash
# Installs what is missing, builds Quillow with its tests and runs them all.
# QUILLOW_SANITIZE=1 builds and runs them under AddressSanitizer and UBSan instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/test"
flags=(-DCMAKE_BUILD_TYPE=Release -DQUILLOW_BUILD_BENCH=ON)
if [ "${QUILLOW_SANITIZE:-0}" = 1 ]; then
  build="$root/build/sanitize"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOW_SANITIZE=ON -DQUILLOW_BUILD_BENCH=OFF)
fi
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build"
# The windows are tested on Qt's offscreen platform: no display is needed.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
