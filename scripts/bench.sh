#!/usr/bin/env bash
# Builds Release in build/bench, runs every benchmark program there and the memory measure,
# and prints every figure the program is held to, with its target, in one table.
# Extra arguments go to every benchmark program (for example --benchmark_min_time=0.1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLOW_BUILD_BENCH=ON \
  -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_SANITIZE=OFF >/dev/null
cmake --build "$build" >&2
export QT_QPA_PLATFORM=offscreen

results="$build/results"
rm -rf "$results"
mkdir -p "$results"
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
