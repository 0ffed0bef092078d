#!/usr/bin/env bash
# Builds everything, JUCE included, with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (with --thread: ThreadSanitizer into ./build-tsan) and runs the tests there under a
# virtual display. It takes far longer than scripts/test.sh and is not part of CI. Any further
# arguments go to ctest, e.g. scripts/sanitize.sh --thread -R '^(processor|host)\.'
# The sanitizers' options go into <build folder>/sanitizer-options.sh: source it before running
# a sanitized program by hand, e.g. build-asan/tools/brivolan_run on a third-party plug-in.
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
mkdir -p "$build_dir"

# UndefinedBehaviorSanitizer's vptr check reads the type information of every object a member is
# called on. A third-party VST3 plug-in is built without it (or with its own copy of the
# interfaces), so every call JUCE's VST3 hosting makes into such a plug-in's objects reads as a
# call on an object of the wrong type. The check stays on everywhere else, our own code included.
ubsan_suppressions="$PWD/$build_dir/ubsan-suppressions.txt"
cat > "$ubsan_suppressions" <<'SUPPRESSIONS'
vptr:juce_VST3PluginFormat.cpp
vptr:juce_VST3Common.h
SUPPRESSIONS

# ThreadSanitizer reads a race through any frame of either access. A target plug-in built with
# JUCE runs its own message thread beside the host's until the host's run loop reaches it, and its
# editor is sized from the host's thread meanwhile: a race wholly inside the target's copy of JUCE,
# which no host can prevent. Only the test targets' modules are named, so every race of our own
# code, Brivolan.vst3 hosted included, still stops its test.
tsan_suppressions="$PWD/$build_dir/tsan-suppressions.txt"
cat > "$tsan_suppressions" <<'SUPPRESSIONS'
race:Fixture Target
SUPPRESSIONS

cat > "$build_dir/sanitizer-options.sh" <<OPTIONS
export ASAN_OPTIONS="\${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="\${UBSAN_OPTIONS:-print_stacktrace=1:suppressions=$ubsan_suppressions}"
export TSAN_OPTIONS="\${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$tsan_suppressions}"
OPTIONS
source "$build_dir/sanitizer-options.sh"

# The option stays in the build folder's cache; the test script's own build then keeps it.
scripts/build.sh -DBRIVOLAN_SANITIZERS="$sanitizers"
status=0
scripts/test.sh "$@" || status=$?

# A target's copy of JUCE asks /usr/bin/gsettings for the desktop's theme by fork and exec when the
# display names none, and waits 200 ms for it. Under the sanitizers the forked child can stop for
# good in the sanitizer's allocator before its exec, whose lock another thread held at the fork,
# and outlives the test that passed: what is left of the run's test programs goes with it.
pkill -KILL -f "^$PWD/$build_dir/tests/" || true
exit "$status"
