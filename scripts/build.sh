#!/usr/bin/env bash
# Configures and builds everything into ./build (or $BRIVOLAN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
jobs="${BRIVOLAN_JOBS:-$(nproc)}"

# The compiler cache keys paths inside the checkout relative to it, so another clone on the same
# machine (CI's fresh one) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# With a precompiled header the cache finds a source's result directly only with these: no source
# of ours reads the compile time, and the header comes first, before any definition of its own.
# The inode cache hashes the large precompiled header once, not for every source that uses it.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$jobs"
