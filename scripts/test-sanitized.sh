#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (or
# $VELLMORA_ASAN_DIR) and runs the whole test suite there. Fails on any test failure or report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLMORA_ASAN_DIR:-$root/build-asan}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMORA_SANITIZE=ON \
  -DVELLMORA_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
