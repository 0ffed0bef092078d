#!/usr/bin/env bash
# Times the audio callback of two builds against each other (ProcessBlockBench, each configured with
# -DBRIVOLAN_BUILD_BENCHMARKS=ON) and prints a table of medians and 99th percentiles.
#
#   scripts/compare-callback.sh <base build dir> <new build dir> [rounds (40)] [out dir]
#
# Each configuration runs in its own pair of processes, one per build, at once on the last two
# cores at SCHED_FIFO 50, the cores swapped every round: the two timed stretches meet the same
# machine. One process's median moves by tens of percent with where its memory lands, so only many
# rounds tell two builds apart; the table gives each configuration's median of the per-round
# ratios with a bootstrap 95 % interval. Run it on an otherwise idle machine. The hosted
# configurations load each build's own fixture target as plug-in A: to time the plug-in alone,
# copy one build's tests/fixtures/FixtureTarget_artefacts bundle over the other's.
set -euo pipefail

base="$(realpath "$1")"
new="$(realpath "$2")"
rounds="${3:-40}"
out="${4:-$(mktemp -d /tmp/compare-callback.XXXXXX)}"
mkdir -p "$out"

cores=$(nproc)
first=$((cores - 2))
second=$((cores - 1))

# One X server per core, each on a display number nothing else holds.
freeDisplay() {
    local number=$1
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    echo "$number"
}

firstNumber=$(freeDisplay 90)
Xvfb ":$firstNumber" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
firstServer=$!
sleep 1
secondNumber=$(freeDisplay $((firstNumber + 1)))
Xvfb ":$secondNumber" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
secondServer=$!
trap 'kill $firstServer $secondServer 2> /dev/null' EXIT
sleep 2

mapfile -t configs < <("$new/bench/ProcessBlockBench" --benchmark_list_tests | sed 's|/iterations:1$||' | grep -v copyBlockBaseline)

for round in $(seq 1 "$rounds"); do
    if ((round % 2 == 0)); then
        baseCore=$first newCore=$second baseDisplay=":$firstNumber" newDisplay=":$secondNumber"
    else
        baseCore=$second newCore=$first baseDisplay=":$secondNumber" newDisplay=":$firstNumber"
    fi

    for config in "${configs[@]}"; do
        tag="${config//\//_}"
        DISPLAY=$baseDisplay taskset -c $baseCore chrt -f 50 "$base/bench/ProcessBlockBench" --benchmark_filter="^$config/" \
            --benchmark_format=json > "$out/base-$round-$tag.json" 2> "$out/base-$round-$tag.err" &
        baseRun=$!
        DISPLAY=$newDisplay taskset -c $newCore chrt -f 50 "$new/bench/ProcessBlockBench" --benchmark_filter="^$config/" \
            --benchmark_format=json > "$out/new-$round-$tag.json" 2> "$out/new-$round-$tag.err" &
        newRun=$!
        wait $baseRun $newRun || true
    done

    echo "round $round of $rounds done" >&2
done

python3 "$(dirname "$0")/callback-table.py" "$out"
echo "runs kept in $out" >&2
