#!/usr/bin/env bash
# Runs every test of a build folder with CTest. Fails when any test fails, and also when any test
# was skipped, disabled or not run: a test that did not run proves nothing, and a missing tool
# (the JDK, a Python package) must not leave the suite green. The JUnit report stays in
# BUILD_DIR/test-report.xml. Usage: scripts/run-suite.sh BUILD_DIR [CTEST_ARGUMENT...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: scripts/run-suite.sh BUILD_DIR [CTEST_ARGUMENT...]}" && pwd)
shift
bash "$root/scripts/check-jdk.sh"

export QT_QPA_PLATFORM=offscreen
report=$build/test-report.xml
rm -f "$report"
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --output-junit "$report" "$@" || status=$?

if [ ! -s "$report" ]; then
  echo "CTest wrote no report ($report)." >&2
  exit 1
fi
# CTest marks a skipped test (GTEST_SKIP) "notrun" and a DISABLED_ test "disabled".
not_run=$(grep -oE '<testcase name="[^"]*"[^>]* status="(notrun|disabled)"' "$report" \
  | sed -E 's/<testcase name="([^"]*)".* status="([a-z]*)"/  \1 (\2)/' || true)
if [ -n "$not_run" ]; then
  echo "These tests did not run; every test must run:" >&2
  echo "$not_run" >&2
  echo "(the reason of each: ctest --test-dir $build -V -R NAME)" >&2
  status=1
fi
exit $status
