#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan (build/fuzz) and runs each for
# FUZZ_SECONDS seconds (default 30). Fuzzes a working copy of the seed corpus in the build
# directory, so fuzz/corpus/ is never written. Exits non-zero when any fuzzer finds a crash,
# a leak, a timeout or a sanitizer report; the input is kept under build/fuzz/run/<name>/.
# Arguments, if any, name the fuzzers to run (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-30}"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] ||
  { echo "FUZZ_SECONDS must be a positive whole number, not '$seconds'." >&2; exit 2; }
compiler="$(command -v clang++-14 || command -v clang++ || true)"
[ -n "$compiler" ] || { echo "clang++ not found; run scripts/install-deps.sh." >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" -DQUILLOW_FUZZ=ON \
  -DQUILLOW_BUILD_UI=OFF -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF
cmake --build "$build"

list="$build/fuzz/fuzzers.txt"
for wanted in "$@"; do
  cut -f1 "$list" | grep -qx -- "$wanted" ||
    { echo "No fuzzer named '$wanted'; there are: $(cut -f1 "$list" | xargs)" >&2; exit 2; }
done
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
summary=()
failed=0
ran=0
while IFS=$'\t' read -r name exe seeds max_len dict; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  ran=$((ran + 1))
  work="$build/run/$name"
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  # The grown corpus of earlier runs stays; the seeds are refreshed from the repository.
  cp -f "$seeds"/* "$work/corpus/"
  echo "== $name: ${seconds}s, max_len $max_len"
  options=()
  [ -z "$dict" ] || options+=(-dict="$dict")
  status=0
  "$exe" "${options[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)"
  corpus="$(find "$work/corpus" -type f | wc -l)"
  grep -e '^Done ' -e '^stat::' "$work/log" || true
  verdict=ok
  # A sanitizer report that did not stop the run still counts as a finding.
  if [ $status -ne 0 ] || grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' \
    -e 'ERROR: LeakSanitizer' "$work/log"; then
    verdict="FAILED (exit $status; log $work/log)"
    # The report from its first line on: the check or sanitizer message and the stack.
    first="$(grep -n -m 1 -e 'Fuzz check failed' -e 'ERROR: ' -e 'runtime error:' "$work/log" |
      cut -d: -f1 || true)"
    sed -n "${first:-1},/^Base64:/p" "$work/log" | head -n 60
    for artifact in "$work"/artifacts/*; do
      [ -e "$artifact" ] && verdict+=$'\n'"    reproduce: $exe $artifact"
    done
    failed=1
  fi
  summary+=("$(printf '%-24s %12s execs %8s/s %6s inputs  %s' \
    "$name" "${execs:-?}" "${speed:-?}" "$corpus" "$verdict")")
done <"$list"

[ $ran -gt 0 ] || { echo "No fuzzer is registered in $list." >&2; exit 2; }
echo "== Fuzzing summary (${seconds}s each)"
printf '%s\n' "${summary[@]}"
exit $failed
