#!/usr/bin/env bash
# Sets up, builds, installs Brivolan.vst3 into ~/.vst3 and runs the headless runner on it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

build_dir="${BRIVOLAN_BUILD_DIR:-build}"
bundle="$build_dir/source/Brivolan_artefacts/Release/VST3/Brivolan.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Brivolan.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "run: installed $HOME/.vst3/Brivolan.vst3"

"$build_dir/tools/brivolan_run" "$HOME/.vst3/Brivolan.vst3" "$@"
