#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for SECONDS seconds, seeded
# from tests/fuzz/corpus/<target>/ plus real classes compiled with javac. New findings are left in
# build-fuzz/findings/<target>/. With SECONDS 0 each target only runs its seeds once, without
# fuzzing: CI does that so the targets keep building and starting. Usage: scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/phase.sh"
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
build=${VELLMORA_FUZZ_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMORA_FUZZ=ON > /dev/null
phase "fuzz build" cmake --build "$build"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd "$build/fuzz" && ls fuzz_*))
fi

# Real classes as seeds for the class-file target.
seeds=$build/seeds
if [ ! -d "$seeds/classes" ] && command -v javac > /dev/null; then
  mkdir -p "$seeds/src" "$seeds/classes"
  cp "$root"/tests/fuzz/java/*.java "$seeds/src/"
  javac --release 17 -g -parameters -d "$seeds/classes" "$seeds"/src/*.java
fi

# Small zips of every kind the archive tests write (zip64, data descriptors, leading data...)
# as seeds for the archive target.
if [ ! -d "$seeds/archives" ] && command -v python3 > /dev/null; then
  mkdir -p "$seeds/archives"
  for kind in parent_name encrypted crc_mismatch bzip2 zip64 descriptors zip64_descriptors duplicate_names empty \
              commented script_before_zip script_before_zip_offsets_from_file; do
    python3 -W ignore "$root/tests/archive/hostile_zips.py" "$kind" "$seeds/archives/$kind.zip" /usr/share/java/asm.jar
  done
fi

status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  extra=()
  [ -d "$root/tests/fuzz/corpus/$name" ] && extra+=("$root/tests/fuzz/corpus/$name")
  [ "$name" = class_file ] && [ -d "$seeds/classes" ] && extra+=("$seeds/classes")
  [ "$name" = archive ] && [ -d "$seeds/archives" ] && extra+=("$seeds/archives")
  [ "$name" = opcode_reference ] && [ -f "$root/build/bin/jvmspec.dat" ] && cp "$root/build/bin/jvmspec.dat" "$corpus/"
  # libFuzzer reads -max_total_time=0 as "no limit"; -runs=0 runs the seeds and stops.
  if [ "$seconds" -eq 0 ]; then
    limit=(-runs=0)
    echo "== $target: the seeds only"
  else
    limit=(-max_total_time="$seconds")
    echo "== $target: $seconds s"
  fi
  if ! "$build/fuzz/$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${extra[@]}" > "$build/$name.log" 2>&1; then
    echo "   FINDING: see $build/$name.log and $findings/"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$name.log" | sed 's/^/   /'
  fi
done
exit $status
