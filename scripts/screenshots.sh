#!/usr/bin/env bash
# Remakes the README's pictures (docs/main-window.png, docs/map-window.png,
# docs/scene-file.png) from the real windows, drawn on Qt's offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/screenshots"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF
cmake --build "$build" --target quillow_screenshots
QT_QPA_PLATFORM=offscreen "$build/tools/quillow_screenshots" "$root/docs"
echo "Wrote $root/docs/main-window.png, map-window.png and scene-file.png"
