#!/usr/bin/env bash
# Builds everything in Release (build/) and runs every test, then builds the unit
# tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/) and
# runs them there, runs the threaded unit tests and the network tests under
# ThreadSanitizer (build-tsan/), and fuzzes every entry point of outside input
# for a minute each, all at once (build-fuzz/, tools/run-fuzz.sh). Exits non-zero
# when anything fails.
# Usage: tools/run-tests.sh   (HALVORN_BUILD_DIR, HALVORN_SANITIZE_DIR, HALVORN_TSAN_DIR
#        and HALVORN_FUZZ_DIR pick other folders)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORN_BUILD_DIR:-$root/build}"
sanitize="${HALVORN_SANITIZE_DIR:-$root/build-sanitize}"
tsan="${HALVORN_TSAN_DIR:-$root/build-tsan}"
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

echo "== Threaded unit tests and network tests under ThreadSanitizer ($tsan)"
cmake -C "$root/cmake/DevSettings.cmake" -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DHALVORN_SANITIZERS=thread -DHALVORN_BUILD_BENCHMARKS=OFF
cmake --build "$tsan" --parallel "$jobs" --target HalvornUnitTests HalvornNetworkTests

# The tests whose code runs on more than one thread: the processor (host threads
# restoring state), A/B compare, undo, MIDI learn (audio thread against the
# window), the update jobs, the checker and the launcher (worker threads against
# the window), and the network tests (the same over real HTTPS, with cancels
# while curl works). JUCE's own reports that are not ours to fix are suppressed,
# each with its reason, in tools/tsan-suppressions.txt.
TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$root/tools/tsan-suppressions.txt halt_on_error=1 second_deadlock_stack=1}" \
ctest --test-dir "$tsan" --parallel "$jobs" --output-on-failure \
      --tests-regex '^((ProcessorSpine|CompareSlots|UndoHistory|MidiLearn|UpdateJobsFixture|UpdateCheckerFixture|UpdateLauncherFixture|FakeOpenerFixture|EditorLaunches|FuzzRegressions)\.|UpdateServiceNetworkTests$)' || status=1

echo "== Fuzzing every entry point of outside input (tools/run-fuzz.sh)"
HALVORN_FUZZ_DIR="${HALVORN_FUZZ_DIR:-$root/build-fuzz}" HALVORN_JOBS="$jobs" "$root/tools/run-fuzz.sh" || status=1

echo "== Finished in $((SECONDS - started)) s: $([ "$status" -eq 0 ] && echo 'all tests passed' || echo 'FAILURES above')"
exit "$status"
