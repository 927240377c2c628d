#!/usr/bin/env bash
# Sets up, builds and starts vellmora with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" >&2
exec "${VELLMORA_BUILD_DIR:-$root/build}/bin/vellmora" "$@"
