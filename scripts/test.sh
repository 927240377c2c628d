#!/usr/bin/env bash
# Sets up, builds and runs every test. Fails when any test fails or does not run. Prints the time
# of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/phase.sh"
phase setup bash "$root/scripts/setup.sh"
phase build bash "$root/scripts/build.sh"
phase suite bash "$root/scripts/run-suite.sh" "${VELLMORA_BUILD_DIR:-$root/build}"
