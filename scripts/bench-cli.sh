#!/usr/bin/env bash
# The peak memory and time of `quillow field --records 100000000 > /dev/null`, the program
# itself, from /usr/bin/time -v (target: well under 100 MB, whatever the count).
# Usage: bench-cli.sh [build dir with ui/quillow] [--json]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
program="$build/ui/quillow"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
records=100000000
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
/usr/bin/time -v -o "$report" "$program" field --records "$records" >/dev/null
peak=$(awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$report")
seconds=$(awk '/Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = 0;
  for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$report")
if [ "${2:-}" = --json ]; then
  printf '{"records": %s, "peak_kb": %s, "seconds": %s}\n' "$records" "$peak" "$seconds"
else
  echo "quillow field --records $records > /dev/null: $seconds s, peak $peak kB (target: under 100 MB)"
fi
