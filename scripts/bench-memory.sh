#!/usr/bin/env bash
# The peak memory of a 1,000,000-record "Generate Field" run answered No, without a window,
# above the same program's idle size, as a multiple of the text it made (target: 2.5 at most).
# Both sizes are /usr/bin/time -v's "Maximum resident set size".
# Usage: bench-memory.sh [build dir with bench/field_memory] [--json]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
program="$build/bench/field_memory"
[ -x "$program" ] || { echo "no $program: build the benchmarks first" >&2; exit 1; }

peak_kb() {  # the maximum resident size of one run, in kB; the program's output on fd 3
  /usr/bin/time -v "$program" "$1" 2>&1 >&3 | awk -F: '/Maximum resident set size/ { print $2 + 0 }'
}
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
idle=$(peak_kb 0 3>/dev/null)
run=$(peak_kb 1000000 3>"$out")
text=$(awk '/^text_bytes/ { print $2 }' "$out")
ratio=$(awk -v r="$run" -v i="$idle" -v t="$text" 'BEGIN { printf "%.2f", (r - i) * 1024 / t }')
if [ "${2:-}" = --json ]; then
  printf '{"idle_kb": %s, "peak_kb": %s, "text_bytes": %s, "ratio": %s}\n' \
    "$idle" "$run" "$text" "$ratio"
else
  echo "idle: $idle kB, 1,000,000-record run: $run kB, text: $text bytes"
  echo "peak above idle / text: $ratio (target: at most 2.5)"
fi
