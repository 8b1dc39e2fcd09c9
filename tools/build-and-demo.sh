#!/usr/bin/env bash
# Builds the Halvorn VST3 and the offline host in Release, installs the plug-in
# into ~/.vst3 and renders a short demo through it with the offline host.
# Usage: tools/build-and-demo.sh   (HALVORN_BUILD_DIR picks another build folder)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORN_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/tools/install-dependencies.sh"

cmake -C "$root/cmake/DevSettings.cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs" --target Halvorn_VST3 halvorn-host

bundle="$build/plugin/Halvorn_artefacts/Release/VST3/Halvorn.vst3"
host="$build/tools/halvorn-host"
if [ ! -d "$bundle" ] || [ ! -x "$host" ]; then
    echo "error: the build did not produce $bundle and $host" >&2
    exit 1
fi

installed="$HOME/.vst3/Halvorn.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed the VST3 plug-in: $installed"

# A sung phrase through the "Space / Ambient Pad" program, with its tail; the
# output is lowered so that the dry voice and the full tail together stay clear
# of 0 dBFS in a 24-bit file.
demo="$build/demo/halvorn-demo.wav"
mkdir -p "$(dirname "$demo")"
"$host" --plugin "$installed" --program 1 --set-text "Mix=50" --set-text "Output=-6" \
        --signal voice --seconds 9.6 --tail 6 --rate 48000 --channels 2 --bits 24 \
        --output "$demo"

echo
echo "Demo written to: $demo"
