#!/usr/bin/env bash
# Sets up, builds, installs Brivolan.vst3 into ~/.vst3, checks it as a host would, and runs a
# Comp trace of the fixture target through the headless runner.
set -euo pipefail
cd "$(dirname "$0")/.."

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
"$build_dir/tools/brivolan_run" trace "$fixture" "${1:-comp}"
