#!/usr/bin/env bash
# Installs what is missing, builds Quillow (Release) and starts the main window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# What the set-up and the build print goes to standard error, so that a command line run
# (`bash scripts/run.sh field --trees 5 > forest.txt`) writes only its records.
{
  bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF
  cmake --build "$root/build/release" --target quillow
} >&2
exec "$root/build/release/ui/quillow" "$@"
