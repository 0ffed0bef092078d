#!/usr/bin/env bash
# Configures and builds everything into ./build (or $BRIVOLAN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
jobs="${BRIVOLAN_JOBS:-$(nproc)}"

# The compiler cache keys paths inside the checkout relative to it, so another clone on the same
# machine (CI's fresh one) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$jobs"
