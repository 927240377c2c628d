#!/usr/bin/env bash
# Builds everything but the benchmarks with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (or $VELLMORA_ASAN_DIR) and runs the whole test suite there. Fails on any test failure
# or report, and on any test that does not run. Prints the time of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/phase.sh"
build=${VELLMORA_ASAN_DIR:-$root/build-asan}
bash "$root/scripts/setup.sh"
# -O1 with line tables only: half the compile time of -O2 -g under the sanitizers, and reports still
# name the function, file and line of every frame.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMORA_SANITIZE=ON \
  -DVELLMORA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" > /dev/null
phase "sanitized build" cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks that Qt's own libraries and the font libraries beneath them keep for the life of the process.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0}
phase "sanitized suite" bash "$root/scripts/run-suite.sh" "$build"
