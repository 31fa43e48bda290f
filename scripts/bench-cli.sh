#!/usr/bin/env bash
# The peak memory and time of the command line's streamed runs, the program itself, from
# /usr/bin/time -v: `quillow field --records 100000000 > /dev/null` and `quillow map ...
# --objects 100000000 > /dev/null` (targets: under 100 MB whatever the count), and a 2001 x
# 2001 map's terrain written as .obj at step 1 (target: the grid and at most 64 MB more).
# Usage: bench-cli.sh [build dir with ui/quillow] [--json]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
program="$build/ui/quillow"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
records=100000000
report="$(mktemp)"
work="$(mktemp -d)"
trap 'rm -f "$report"; rm -rf "$work"' EXIT
# Runs the command, its output to $out, and sets peak (kB) and seconds.
measure() {
  local out="$1"
  shift
  /usr/bin/time -v -o "$report" "$@" >"$out"
  peak=$(awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$report")
  seconds=$(awk '/Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$report")
}
measure /dev/null "$program" field --records "$records"
field_peak=$peak field_seconds=$seconds
"$program" heightmap --size 2000 2000 --noise fbm --seed 7 -o "$work/map.png"
measure /dev/null "$program" map --heightmap "$work/map.png" --objects "$records" --multiplier 1
map_peak=$peak map_seconds=$seconds
measure /dev/null "$program" terrain --heightmap "$work/map.png" --multiplier 5 -o "$work/ground.obj"
obj_peak=$peak obj_seconds=$seconds
obj_bytes=$(stat -c %s "$work/ground.obj")
# A fine map holds a byte and a 16-bit level a cell.
grid_kb=$((2001 * 2001 * 3 / 1024))
if [ "${2:-}" = --json ]; then
  printf '{"records": %s, "peak_kb": %s, "seconds": %s, "map_peak_kb": %s, "map_seconds": %s, ' \
    "$records" "$field_peak" "$field_seconds" "$map_peak" "$map_seconds"
  printf '"obj_peak_kb": %s, "obj_seconds": %s, "obj_bytes": %s, "grid_kb": %s}\n' \
    "$obj_peak" "$obj_seconds" "$obj_bytes" "$grid_kb"
else
  echo "quillow field --records $records > /dev/null: $field_seconds s, peak $field_peak kB (target: under 100 MB)"
  echo "quillow map --objects $records > /dev/null: $map_seconds s, peak $map_peak kB (target: under 100 MB)"
  echo "quillow terrain, 2001 x 2001 at step 1, $obj_bytes bytes: $obj_seconds s, peak $obj_peak kB (grid $grid_kb kB; target: grid + 64 MB)"
fi
