#!/usr/bin/env bash
# Sets up, builds and runs every test. Fails when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${VELLMORA_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
