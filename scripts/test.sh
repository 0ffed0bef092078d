#!/usr/bin/env bash
# Sets up, builds and runs every test; window tests run under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
jobs="${BRIVOLAN_JOBS:-$(nproc)}"
ctest_args=(--test-dir "$build_dir" --output-on-failure --no-tests=error --parallel "$jobs")

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${ctest_args[@]}" "$@"
else
    ctest "${ctest_args[@]}" "$@"
fi
