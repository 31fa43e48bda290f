#!/usr/bin/env bash
# Formats every tracked .cpp and .h with the repository's .clang-format.
# --check changes nothing and fails, naming the files, when one is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null ||
  { echo "clang-format is missing: run scripts/install-deps.sh" >&2; exit 1; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
case "${1:-}" in
  "")
    clang-format -i -- "${files[@]}"
    ;;
  --check)
    unformatted=()
    for f in "${files[@]}"; do
      clang-format --dry-run --Werror -- "$f" >/dev/null 2>&1 || unformatted+=("$f")
    done
    if [ ${#unformatted[@]} -gt 0 ]; then
      echo "Not formatted (run scripts/format.sh):" >&2
      printf '  %s\n' "${unformatted[@]}" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
