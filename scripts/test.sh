#!/usr/bin/env bash
# Sets up, builds and runs every test. Fails when any test fails or does not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/run-suite.sh" "${VELLMORA_BUILD_DIR:-$root/build}"
