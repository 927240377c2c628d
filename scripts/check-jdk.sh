#!/usr/bin/env bash
# Fails with the list of missing tools when a JDK tool that the tests drive is not on PATH (or in
# $JAVA_HOME/bin): the interop tests compare against javac, javap, java and jdb and extract real
# classes with jimage, and a suite without them proves little.
set -euo pipefail
missing=()
for tool in javac javap java jdb jimage; do
  if ! command -v "$tool" > /dev/null && ! [ -x "${JAVA_HOME:-/nonexistent}/bin/$tool" ]; then
    missing+=("$tool")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "The tests need the JDK tools javac, javap, java, jdb and jimage; missing: ${missing[*]}." >&2
  echo "Install the JDK (Debian package openjdk-17-jdk-headless, see scripts/setup.sh) or put its bin/ on PATH." >&2
  exit 1
fi
