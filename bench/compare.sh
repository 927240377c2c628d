#!/usr/bin/env bash
# Sets classtool against two programs a user could pick instead, in one run on the same classes:
# every class of the running JDK's java.base, extracted with jimage into a temporary folder.
#
#   round trip   `classtool roundtrip` against a small Java program over the ObjectWeb ASM library
#                (bench/AsmRoundTrip.java: ClassReader into a new ClassWriter), each as a whole
#                process; then the in-memory throughput of both: core_bench's BM_RoundTrip_Jdk
#                against the same Java program timed after its warm-up inside the JVM
#   dump         `classtool dump` against `javap -c -v -p`, their output thrown away
#   memory       the peak resident size of the whole-corpus round trip (one file at a time)
#
#   bench/compare.sh [BUILD_DIR]       BUILD_DIR: a Release build (default: build-bench)
#   REPEAT=N      whole-process runs of each program; the fastest counts (default 3)
#   WARM_SECONDS  the JVM's warm-up before the timed passes (default 10)
#   CPU=N         the one CPU every measured program runs on (default: the last one); CPU=all lets
#                 them use every CPU. classtool uses one thread; the JVM compiles and collects
#                 garbage on other threads, so with more CPUs free (and a quiet machine) the peers'
#                 times drop while ours stays.
#
# Needs the JDK, python3, /usr/bin/time and the Debian package libasm-java (which this script
# installs when it runs as root and the package is missing; the tests do not need it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
repeat=${REPEAT:-3}
warm_seconds=${WARM_SECONDS:-10}
asm_jar=/usr/share/java/asm.jar
cpu=${CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != all ]; then pin=(taskset -c "$cpu"); fi

for program in classtool core_bench corpus_list; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "compare.sh: $build/bin/$program is missing; build with -DCMAKE_BUILD_TYPE=Release first" >&2
    exit 1
  fi
done
for tool in java javac javap jimage python3 taskset; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "compare.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }
if [ ! -r "$asm_jar" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing the ASM library (libasm-java) for the comparison"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libasm-java >/dev/null
  else
    echo "compare.sh: the ASM library is missing; run: sudo apt-get install libasm-java" >&2
    exit 1
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vellmora-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- the classes

modules="$(dirname "$(dirname "$(readlink -f "$(command -v java)")")")/lib/modules"
jimage extract --include 'regex:/java.base/.*' --dir "$work/classes" "$modules"
"$build/bin/corpus_list" "$work/classes" >"$work/list"
mapfile -t files <"$work/list"
all_files=$(find "$work/classes" -name '*.class' | wc -l)
corpus_bytes=$(cat "${files[@]}" | wc -c)  # also puts every file in the page cache

javac -d "$work/harness" -cp "$asm_jar" "$root/bench/AsmRoundTrip.java"
asm=(java -cp "$asm_jar:$work/harness" AsmRoundTrip)

# ---- measuring

# Runs a command REPEAT times with its standard output going to $output (/dev/null unless set);
# sets `seconds` to the fastest wall-clock time and `peak_kib` to the largest peak resident size.
output=/dev/null
measure() {
  seconds="" peak_kib=0
  for ((run = 0; run < repeat; ++run)); do
    local start end
    start=$(date +%s%N)
    if ! "${pin[@]}" /usr/bin/time -f %M -o "$work/rss" "$@" >"$output" 2>"$work/err"; then
      echo "compare.sh: failed: $*" | cut -c1-200 >&2
      tail -5 "$work/err" >&2
      exit 1
    fi
    end=$(date +%s%N)
    seconds=$(awk -v s="$start" -v e="$end" -v best="$seconds" \
      'BEGIN { t = (e - s) / 1e9; if (best == "" || t < best) best = t; printf "%.3f", best }')
    local kib
    kib=$(tail -1 "$work/rss")
    if [ "$kib" -gt "$peak_kib" ]; then peak_kib=$kib; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
verdict() { awk -v r="$1" -v goal="$2" 'BEGIN { print (r >= goal ? "met" : "MISSED") }'; }

echo "Measuring the whole-process round trips..."
output="$work/out" measure "$build/bin/classtool" roundtrip "${files[@]}"
grep -q "^${#files[@]} passed, 0 failed" "$work/out" || { cat "$work/out" >&2; exit 1; }
ours_roundtrip=$seconds
ours_peak_kib=$peak_kib
measure "${asm[@]}" process "$work/list"
asm_roundtrip=$seconds
asm_peak_kib=$peak_kib

echo "Measuring the in-memory throughputs (the JVM warms up for ${warm_seconds} s)..."
VELLMORA_BENCH_CLASSES="$work/classes" "${pin[@]}" "$build/bin/core_bench" --benchmark_filter='^BM_RoundTrip_Jdk/' \
  --benchmark_min_time=2 --benchmark_format=json >"$work/core.json" 2>/dev/null
ours_mbps=$(python3 -c '
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
print("%.1f" % (run["bytes_per_second"] / 1e6))' "$work/core.json")
"${pin[@]}" "${asm[@]}" throughput "$work/list" "$warm_seconds" 10 >"$work/asm.txt"
asm_mbps=$(awk '$1 == "asm_mb_per_s" { print $2 }' "$work/asm.txt")

echo "Measuring the dumps..."
measure "$build/bin/classtool" dump "${files[@]}"
ours_dump=$seconds
measure javap -c -v -p "${files[@]}"
javap_dump=$seconds

roundtrip_ratio=$(ratio "$asm_roundtrip" "$ours_roundtrip")
throughput_ratio=$(ratio "$ours_mbps" "$asm_mbps")
dump_ratio=$(ratio "$javap_dump" "$ours_dump")
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
peak_mib=$(mib "$ours_peak_kib")
asm_peak_mib=$(mib "$asm_peak_kib")

row() { printf '%-31s %15s %18s %8s   %-9s %s\n' "$@"; }
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs, Linux $(uname -r);"
echo "$(java -version 2>&1 | head -1); ASM $(basename "$(readlink -f "$asm_jar")" .jar | sed 's/^asm-//')."
echo "Classes: ${#files[@]} of the $all_files class files of java.base, $corpus_bytes bytes."
echo "Whole processes: best of $repeat runs."
if [ "$cpu" = all ]; then echo "Every program may use every CPU."; else echo "Every program runs on CPU $cpu alone."; fi
echo
row "" "classtool" "peer" "ratio" "goal" ""
row "round trip, whole process" "$ours_roundtrip s" "ASM $asm_roundtrip s" "${roundtrip_ratio}x" ">= 10x" \
  "$(verdict "$roundtrip_ratio" 10)"
row "parse + write, in memory" "$ours_mbps MB/s" "ASM $asm_mbps MB/s" "${throughput_ratio}x" ">= 5x" \
  "$(verdict "$throughput_ratio" 5)"
row "dump" "$ours_dump s" "javap $javap_dump s" "${dump_ratio}x" ">= 30x" "$(verdict "$dump_ratio" 30)"
row "peak memory, round trip" "$peak_mib MiB" "ASM $asm_peak_mib MiB" "" "< 64 MiB" \
  "$(awk -v m="$peak_mib" 'BEGIN { print (m < 64 ? "met" : "MISSED") }')"
