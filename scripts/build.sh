#!/usr/bin/env bash
# Configures and builds everything into ./build (or $BRIVOLAN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
jobs="${BRIVOLAN_JOBS:-$(nproc)}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$jobs"
