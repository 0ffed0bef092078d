#!/usr/bin/env bash
# Makes the dashboard tests' reports of third-party plug-ins: each run traces one target with
# the headless runner and keeps its report as <target>_<trace type>_<settings>.json here.
#
#   tests/dashboard/data/make-real-reports.sh <brivolan_run> <targets folder> [only-this-name]
#
# The targets folder holds the VST3 bundles (never committed); "Fixture Target" is the fixture
# target built beside the runner. Each run gets a HOME of its own, so the user's trace folder is
# left alone. Rerun it whenever the reports' figures change.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <brivolan_run> <targets folder> [only-this-name]" >&2
    exit 2
fi

runner=$(realpath "$1")
targets=$(realpath "$2")
fixture="$(dirname "$runner")/../tests/fixtures/FixtureTarget_artefacts/Release/VST3/Fixture Target.vst3"
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | bundle | trace type | settings ("Name=text", separated by ";") | the runner's other options
runs="
ZamChild670_comp_default|ZamChild670|comp|
ZamChild670_comp_ac-threshold-1|ZamChild670|comp|AC Threshold=1
ZamChild670_comp_output-6dB|ZamChild670|comp|Output level=6
ZamChild670_comp_limiter-input-0dB-ac-threshold-1-time-1|ZamChild670|comp|Input level=0;AC Threshold=1;Time constant select=1
ZamGateX2_comp_threshold-60|ZamGateX2|comp|
ZamGateX2_comp_threshold-30|ZamGateX2|comp|Threshold=-30
ZamGateX2_comp_threshold-20-makeup-2|ZamGateX2|comp|Threshold=-20;Makeup=2
ZamChild670_limiter_input-0dB-time-1|ZamChild670|limiter|Input level=0;Time constant select=1
ZamChild670_limiter_input-0dB-ac-threshold-1-time-1|ZamChild670|limiter|Input level=0;AC Threshold=1;Time constant select=1
ZamChild670_multiband_comp_default|ZamChild670|multiband_comp|
ZamChild670_multiband_comp_time-6|ZamChild670|multiband_comp|Time constant select=6
ZamGateX2_multiband_comp_threshold-30|ZamGateX2|multiband_comp|Threshold=-30
ZamChild670_dynamic_eq_default|ZamChild670|dynamic_eq|
ZamChild670_dynamic_eq_ac-threshold-1|ZamChild670|dynamic_eq|AC Threshold=1
ZamGEQ31_dynamic_eq_flat|ZamGEQ31|dynamic_eq|
ZamGEQ31_eq_1257Hz-12dB|ZamGEQ31|eq|1257Hz=12
3BandEQ_dynamic_eq_master-0.001dB|3BandEQ|dynamic_eq|Master=0.001
3BandEQ_dynamic_eq_flat|3BandEQ|dynamic_eq|
ZamPhono_eq_riaa-playback|ZamPhono|eq|
ZamPhono_eq_riaa-recording|ZamPhono|eq|Reproduction/Production=1
3BandEQ_eq_low6dB-high-6dB|3BandEQ|eq|Low=6;High=-6
3BandEQ_eq_low-6dB-mid3dB-high6dB|3BandEQ|eq|Low=-6;Mid=3;High=6
ZamAutoSat_saturation_default|ZamAutoSat|saturation|
SoulForce_saturation_shape-0.5|SoulForce|saturation|
SoulForce_saturation_shape-0.9|SoulForce|saturation|Shape=0.9
SoulForce_saturation_shape-0.2|SoulForce|saturation|Shape=0.2
MaBitcrush_saturation_resolution-6|MaBitcrush|saturation|
MaBitcrush_saturation_resolution-12|MaBitcrush|saturation|resolution=12
MaBitcrush_saturation_resolution-1|MaBitcrush|saturation|resolution=1
MVerb_reverb_decay-50|MVerb|reverb|
MVerb_reverb_decay-80-size-100|MVerb|reverb|Decay=80;Size=100
DragonflyEarlyReflections_reverb_size-20|DragonflyEarlyReflections|reverb|
DragonflyEarlyReflections_reverb_size-40|DragonflyEarlyReflections|reverb|Size=40
DragonflyEarlyReflections_reverb_dry-100-wet-50|DragonflyEarlyReflections|reverb|Dry Level=100;Wet Level=50
ZamDelay_reverb_time-160|ZamDelay|reverb|
ZamDelay_reverb_time-300-feedback-0.5|ZamDelay|reverb|Time=300;Feedback=0.5
ZamDelay_reverb_time-300-feedback-0.8|ZamDelay|reverb|Time=300;Feedback=0.8
ZamDelay_reverb_time-500-feedback-0.3|ZamDelay|reverb|Time=500;Feedback=0.3
FixtureTarget_comp_makeup-6dB-release-80ms|Fixture Target|comp|Model=Compressor;Comp Makeup=6;Comp Release=80
FixtureTarget_comp_huge-output|Fixture Target|comp|Model=Huge
FixtureTarget_eq_huge-output|Fixture Target|eq|Model=Huge
FixtureTarget_reverb_ignore-reset-rt60-10s-not-quiet|Fixture Target|reverb|Model=Reverb;Ignore Reset=On;Reverb RT60=10000|--play-before 5
"

while IFS='|' read -r name bundle type settings options; do
    [ -n "$name" ] || continue
    [ -z "$only" ] || [ "$only" = "$name" ] || continue

    arguments=()
    IFS=';' read -ra pairs <<< "$settings"
    for pair in "${pairs[@]}"; do
        arguments+=(--set "$pair")
    done

    read -ra more <<< "${options:-}"
    arguments+=("${more[@]}")

    home="$work/$name"
    mkdir -p "$home"
    echo "$name: $type trace of $bundle ${settings:+($settings)}"

    path="$targets/$bundle.vst3"
    [ "$bundle" != "Fixture Target" ] || path="$fixture"

    if ! HOME="$home" "$runner" trace "$path" "$type" "${arguments[@]}" > "$home/run.log" 2>&1; then
        cat "$home/run.log" >&2
        echo "$name: the run failed" >&2
        exit 1
    fi

    cp "$home/.config/Application Support/Brivolan/last_trace_report.json" "$here/$name.json"
done <<< "$runs"
