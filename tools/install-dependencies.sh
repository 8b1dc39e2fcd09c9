#!/usr/bin/env bash
# Installs the Debian packages that building and testing Halvorn need, when any
# are missing: with apt-get as root, or through sudo when that is available.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source libpng-dev libjpeg-dev zlib1g-dev libx11-dev libxtst-dev
    libsodium-dev libexpat1-dev rapidjson-dev
    clang-14 libclang-rt-14-dev libfuzzer-14-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb openssl python3 util-linux xxd iproute2 mount ca-certificates patch
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"

if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "error: these packages are missing and this user cannot install them (not root, no sudo):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
fi

"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
