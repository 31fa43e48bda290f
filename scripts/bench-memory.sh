#!/usr/bin/env bash
# The peak memory of a 1,000,000-record "Generate Field" run answered No, without a window,
# above the same program's idle size, as a multiple of the text it made (target: 2.5 at most).
# Both sizes are /usr/bin/time -v's "Maximum resident set size".
# Then the real windows (bench/window_memory) showing such a run in Text1, and after Ctrl+A
# and Ctrl+C there: their peak above the idle windows as a multiple of the text (target: 1.5
# at most), on the platform QT_QPA_PLATFORM and DISPLAY give (scripts/bench.sh starts Xvfb),
# else offscreen.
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
windows="$(mktemp)"
trap 'rm -f "$out" "$windows"' EXIT
idle=$(peak_kb 0 3>/dev/null)
run=$(peak_kb 1000000 3>"$out")
text=$(awk '/^text_bytes/ { print $2 }' "$out")
ratio=$(awk -v r="$run" -v i="$idle" -v t="$text" 'BEGIN { printf "%.2f", (r - i) * 1024 / t }')

# The windows' figures, or nulls when the program is not built or fails.
w_platform=null w_idle=null w_shown=null w_copied=null w_chars=null w_shown_ratio=null
w_copied_ratio=null
if [ -x "$build/bench/window_memory" ] &&
  "$build/bench/window_memory" 1000000 >"$windows" 2>/dev/null; then
  field() { awk -v k="$1" '$1 == k { print $2 }' "$windows"; }
  w_platform="\"$(field platform)\"" w_idle=$(field idle_kb) w_shown=$(field shown_kb)
  w_copied=$(field copied_kb) w_chars=$(field text_chars)
  w_shown_ratio=$(awk -v p="$w_shown" -v i="$w_idle" -v t="$w_chars" \
    'BEGIN { printf "%.2f", (p - i) * 1024 / t }')
  w_copied_ratio=$(awk -v p="$w_copied" -v i="$w_idle" -v t="$w_chars" \
    'BEGIN { printf "%.2f", (p - i) * 1024 / t }')
fi

if [ "${2:-}" = --json ]; then
  printf '{"idle_kb": %s, "peak_kb": %s, "text_bytes": %s, "ratio": %s' \
    "$idle" "$run" "$text" "$ratio"
  printf ', "window_platform": %s, "window_idle_kb": %s, "window_shown_kb": %s' \
    "$w_platform" "$w_idle" "$w_shown"
  printf ', "window_copied_kb": %s, "window_text_chars": %s' "$w_copied" "$w_chars"
  printf ', "window_shown_ratio": %s, "window_copied_ratio": %s}\n' \
    "$w_shown_ratio" "$w_copied_ratio"
else
  echo "idle: $idle kB, 1,000,000-record run: $run kB, text: $text bytes"
  echo "peak above idle / text: $ratio (target: at most 2.5)"
  echo "windows ($w_platform): idle $w_idle kB, shown $w_shown kB, after Ctrl+A, Ctrl+C" \
    "$w_copied kB, text $w_chars characters"
  echo "peak above idle / text: shown $w_shown_ratio, copied $w_copied_ratio (target: at most 1.5)"
fi
