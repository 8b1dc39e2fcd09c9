#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz/) and runs every target at the same time
# for a bounded time, starting from its seeds (tests/fuzz/corpus) and dictionary.
# Exits non-zero when any target finds an input that fails; that input is left in
# build-fuzz/artifacts/<target>/ and belongs, once fixed, in
# tests/fuzz/regressions/<target>/, from where the unit tests replay it.
# Usage: tools/run-fuzz.sh   (HALVORN_FUZZ_DIR picks another folder,
#        HALVORN_FUZZ_SECONDS the time per target, 60 by default)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz="${HALVORN_FUZZ_DIR:-$root/build-fuzz}"
seconds="${HALVORN_FUZZ_SECONDS:-60}"
jobs="${HALVORN_JOBS:-$(nproc)}"
inputs="$root/tests/fuzz"

cmake -C "$root/cmake/DevSettings.cmake" -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DHALVORN_SANITIZERS=fuzzer-no-link,address,undefined -DHALVORN_BUILD_FUZZERS=ON \
      -DHALVORN_BUILD_BENCHMARKS=OFF
cmake --build "$fuzz" --parallel "$jobs" --target HalvornFuzzers

declare -A dictionary=(
    [session_state]=xml [preset_file]=xml [update_reply]=json [midi_learn]=midi
)
# The settings file's reader joins here: [settings_file]=xml

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT

pids=()
for target in "${!dictionary[@]}"; do
    # New finds grow a corpus of the build's own; the seeds in the tree stay as they are.
    mkdir -p "$fuzz/corpus/$target" "$fuzz/artifacts/$target"
    "$fuzz/tests/fuzz/fuzz_$target" "$fuzz/corpus/$target" "$inputs/corpus/$target" \
        -dict="$inputs/dictionaries/${dictionary[$target]}.dict" \
        -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$fuzz/artifacts/$target/" -print_final_stats=1 \
        > "$fuzz/$target.log" 2>&1 &
    pids+=("$!:$target")
done

status=0
for entry in "${pids[@]}"; do
    pid="${entry%%:*}"
    target="${entry#*:}"
    if wait "$pid"; then
        echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$fuzz/$target.log" | grep -o '[0-9]*$') inputs, nothing found"
    else
        status=1
        echo "fuzz_$target FOUND A FAILING INPUT (log: $fuzz/$target.log):"
        ls "$fuzz/artifacts/$target/"
        tail -n 40 "$fuzz/$target.log"
    fi
done

exit "$status"
