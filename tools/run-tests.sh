#!/usr/bin/env bash
# Builds everything in Release (build/) and runs every test, then builds the unit
# tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/) and
# runs them there. Exits non-zero when anything fails.
# Usage: tools/run-tests.sh   (HALVORN_BUILD_DIR and HALVORN_SANITIZE_DIR pick other folders)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORN_BUILD_DIR:-$root/build}"
sanitize="${HALVORN_SANITIZE_DIR:-$root/build-sanitize}"
jobs="$(nproc)"

"$root/tools/install-dependencies.sh"

status=0
started=$SECONDS

echo "== Release build and all tests ($build)"
cmake -C "$root/cmake/DevSettings.cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --parallel "$jobs" --output-on-failure || status=1

echo "== Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer ($sanitize)"
cmake -C "$root/cmake/DevSettings.cmake" -S "$root" -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DHALVORN_SANITIZERS=address,undefined -DHALVORN_BUILD_BENCHMARKS=OFF
cmake --build "$sanitize" --parallel "$jobs" --target HalvornUnitTests

# Only the unit tests are built there: the other binaries' tests show up as
# *_NOT_BUILT, and the hosting and network tests carry labels of their own.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir "$sanitize" --parallel "$jobs" --output-on-failure \
      --exclude-regex '_NOT_BUILT$' --label-exclude 'hosting|network' || status=1

echo "== Finished in $((SECONDS - started)) s: $([ "$status" -eq 0 ] && echo 'all tests passed' || echo 'FAILURES above')"
exit "$status"
