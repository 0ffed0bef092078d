#!/usr/bin/env bash
# Builds everything, JUCE included, with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (with --thread: ThreadSanitizer into ./build-tsan) and runs the tests there under a
# virtual display. It takes far longer than scripts/test.sh and is not part of CI. Any further
# arguments go to ctest, e.g. scripts/sanitize.sh --thread -R '^(processor|host)\.'
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizers="address,undefined"
build_dir="build-asan"

if [ "${1:-}" = "--thread" ]; then
    sanitizers="thread"
    build_dir="build-tsan"
    shift
fi

export BRIVOLAN_BUILD_DIR="$build_dir"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"

# The option stays in the build folder's cache; the test script's own build then keeps it.
scripts/build.sh -DBRIVOLAN_SANITIZERS="$sanitizers"
scripts/test.sh "$@"
