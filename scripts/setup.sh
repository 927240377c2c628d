#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vellmora needs, only those missing.
# Idempotent and non-interactive. As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  clang libclang-rt-dev
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmimalloc-dev
  libpython3-dev
  libutfcpp-dev
  zlib1g-dev
  libcurl4-openssl-dev
  openjdk-17-jdk-headless
  libasm-java
  libcommons-lang3-java
  libguava-java
  xvfb xauth
  x11-apps xdotool netpbm
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
