#!/usr/bin/env bash
# The peak memory of a 1,000,000-record "Generate Field" run answered No, without a window,
# above the same program's idle size, as a multiple of the text it made (target: 2.5 at most).
# Both sizes are /usr/bin/time -v's "Maximum resident set size". Then, where the window
# programs are built, the main window's resident size while Text1 shows such a run and after
# select all and copy, above the window's idle size, as multiples of the text (target: 1.5),
# on the offscreen platform (bench/text1_memory); and the real program's windows
# (bench/window_memory) showing such a run and after Ctrl+A, Ctrl+C, by their peak, on the
# platform QT_QPA_PLATFORM and DISPLAY give (scripts/bench.sh starts Xvfb), else offscreen.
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
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

window="$build/bench/text1_memory"
shown_json=""
if [ -x "$window" ]; then
  QT_QPA_PLATFORM=offscreen "$window" 0 >"$out" 2>/dev/null
  t_idle=$(field shown_kb "$out")
  QT_QPA_PLATFORM=offscreen "$window" 1000000 >"$out" 2>/dev/null
  t_text=$(field text_bytes "$out")
  t_shown=$(field shown_kb "$out")
  t_copied=$(field copied_kb "$out")
  t_shown_ratio=$(awk -v r="$t_shown" -v i="$t_idle" -v t="$t_text" 'BEGIN { printf "%.2f", (r - i) * 1024 / t }')
  t_copied_ratio=$(awk -v r="$t_copied" -v i="$t_idle" -v t="$t_text" 'BEGIN { printf "%.2f", (r - i) * 1024 / t }')
  shown_json=$(printf ', "text1_idle_kb": %s, "text1_shown_kb": %s, "text1_copied_kb": %s, "text1_text_bytes": %s, "text1_shown_ratio": %s, "text1_copied_ratio": %s' \
    "$t_idle" "$t_shown" "$t_copied" "$t_text" "$t_shown_ratio" "$t_copied_ratio")
fi

windows_json=""
if [ -x "$build/bench/window_memory" ] &&
  "$build/bench/window_memory" 1000000 >"$windows" 2>/dev/null; then
  w_platform="$(field platform "$windows")" w_idle=$(field idle_kb "$windows")
  w_shown=$(field shown_kb "$windows") w_copied=$(field copied_kb "$windows")
  w_chars=$(field text_chars "$windows")
  w_shown_ratio=$(awk -v p="$w_shown" -v i="$w_idle" -v t="$w_chars" \
    'BEGIN { printf "%.2f", (p - i) * 1024 / t }')
  w_copied_ratio=$(awk -v p="$w_copied" -v i="$w_idle" -v t="$w_chars" \
    'BEGIN { printf "%.2f", (p - i) * 1024 / t }')
  windows_json=$(printf ', "window_platform": "%s", "window_idle_kb": %s, "window_shown_kb": %s, "window_copied_kb": %s, "window_text_chars": %s, "window_shown_ratio": %s, "window_copied_ratio": %s' \
    "$w_platform" "$w_idle" "$w_shown" "$w_copied" "$w_chars" "$w_shown_ratio" "$w_copied_ratio")
fi

if [ "${2:-}" = --json ]; then
  printf '{"idle_kb": %s, "peak_kb": %s, "text_bytes": %s, "ratio": %s%s%s}\n' \
    "$idle" "$run" "$text" "$ratio" "$shown_json" "$windows_json"
else
  echo "idle: $idle kB, 1,000,000-record run: $run kB, text: $text bytes"
  echo "peak above idle / text: $ratio (target: at most 2.5)"
  if [ -n "$shown_json" ]; then
    echo "Text1 idle: $t_idle kB, showing the run: $t_shown kB, after select all + copy: $t_copied kB, text: $t_text bytes"
    echo "showing above idle / text: $t_shown_ratio, after copy: $t_copied_ratio (target: at most 1.5)"
  fi
  if [ -n "$windows_json" ]; then
    echo "windows ($w_platform): idle $w_idle kB, peak shown $w_shown kB, after Ctrl+A, Ctrl+C" \
      "$w_copied kB, text $w_chars characters"
    echo "peak above idle / text: shown $w_shown_ratio, copied $w_copied_ratio (target: at most 1.5)"
  fi
fi
