#!/usr/bin/env bash
# Builds Release in build/bench, runs every benchmark program there and the memory measures,
# and prints every figure the program is held to, with its target, in one table. Window
# benchmarks run under Xvfb where it can be started (QUILLOW_BENCH_OFFSCREEN=1: offscreen).
# Extra arguments go to every benchmark program (for example --benchmark_min_time=0.1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLOW_BUILD_BENCH=ON \
  -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${QUILLOW_BUILD_JOBS:-6}" >&2

# The window benchmarks run under a real X server where one can be started (Xvfb, from the
# install script): the offscreen platform skips what X11 costs, such as the primary selection.
platform=offscreen
xvfb_pid=""
stop_xvfb() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT
if [ -z "${QUILLOW_BENCH_OFFSCREEN:-}" ] && command -v Xvfb >/dev/null; then
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ -s "$display_file" ]; then
    export DISPLAY=":$(cat "$display_file")"
    platform="xcb (Xvfb $DISPLAY)"
  else
    stop_xvfb
    xvfb_pid=""
  fi
  rm -f "$display_file"
fi
if [ "$platform" = offscreen ]; then export QT_QPA_PLATFORM=offscreen; else export QT_QPA_PLATFORM=xcb; fi
echo "Window benchmarks on: $platform" >&2

results="$build/results"
rm -rf "$results"
mkdir -p "$results"
echo "$platform" >"$results/platform.txt"
# Every program named *_bench, so that a new one is picked up without a change here.
for program in "$build"/bench/*_bench; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  echo "Running $name ..." >&2
  "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" >/dev/null ||
    echo "$name failed" >&2
done
echo "Measuring memory ..." >&2
bash "$root/scripts/bench-memory.sh" "$build" --json >"$results/memory.json" ||
  rm -f "$results/memory.json"
echo "Measuring the command line ..." >&2
bash "$root/scripts/bench-cli.sh" "$build" --json >"$results/cli.json" || rm -f "$results/cli.json"
echo >&2
python3 "$root/scripts/bench-table.py" "$results"
