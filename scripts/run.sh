#!/usr/bin/env bash
# Sets up, builds, installs Brivolan.vst3 into ~/.vst3, checks it as a host would, and runs a
# full trace of the fixture target through the headless runner, with the fixture set up so that
# the trace type has something to measure (a pass-through would read as if nothing were measured).
set -euo pipefail
cd "$(dirname "$0")/.."

trace_type="${1:-comp}"

# The fixture's model for each trace type, and its settings: what the trace should find.
case "$trace_type" in
    comp|multiband_comp) settings=("Model=Compressor" "Comp Threshold=-30" "Comp Ratio=4" "Comp Attack=10" "Comp Release=100") ;;
    eq) settings=("Model=EQ" "EQ Frequency=1000" "EQ Gain=6" "EQ Q=1.4") ;;
    dynamic_eq) settings=("Model=Dynamic EQ" "EQ Frequency=1000" "EQ Gain=6" "EQ Q=1.4" "EQ Threshold=-24") ;;
    limiter) settings=("Model=Limiter" "Limiter Ceiling=-1") ;;
    saturation) settings=("Model=Tanh") ;;
    reverb) settings=("Model=Reverb" "Reverb RT60=1200" "Reverb Pre-delay=0") ;;
    *) settings=() ;; # the runner names the trace types it knows
esac

scripts/setup.sh
scripts/build.sh

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
bundle="$build_dir/source/Brivolan_artefacts/Release/VST3/Brivolan.vst3"
fixture="$build_dir/tests/fixtures/FixtureTarget_artefacts/Release/VST3/Fixture Target.vst3"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Brivolan.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "run: installed $HOME/.vst3/Brivolan.vst3"

"$build_dir/tools/brivolan_run" check "$HOME/.vst3/Brivolan.vst3"

set_arguments=()
for setting in "${settings[@]}"; do set_arguments+=(--set "$setting"); done

if [ ${#settings[@]} -gt 0 ]; then
    (IFS=','; echo "run: $trace_type trace of the fixture target set to ${settings[*]}" | sed 's/,/, /g')
fi
"$build_dir/tools/brivolan_run" trace "$fixture" "$trace_type" "${set_arguments[@]}"
