#!/usr/bin/env bash
# Whether `vellmora /rdi` keeps real classes loadable. Each corpus is loaded, verified
# (-Xverify:all) and initialised class by class by the JVM twice: as shipped, and after /rdi has
# restored every class of a copy. Prints, per corpus, how many classes there are, how many load
# before, how many of those still load after, and each class that loads before but not after with
# the JVM's reason. The lists of every run are kept in OUT_DIR.
#
# Usage: tools/rdi-corpus/measure.sh BUILD_DIR [OUT_DIR]
# Corpus: the jars of JARS (default: a few Debian Java library packages, see below; empty: none)
# and the classes of the running JDK whose module image paths match JDK_INCLUDE (jimage's
# --include). The JDK's classes are patched into their modules (--patch-module), so a class that
# the JVM refuses while it starts stops the whole run: such a class (named by the JVM, or found by
# halving the restored classes when the JVM crashes) is reported ("the JVM cannot start with it"),
# put back as shipped, and the run repeated.
set -euo pipefail

build=$(realpath "${1:?usage: measure.sh BUILD_DIR [OUT_DIR]}")
out=$(realpath -m "${2:-$build/rdi-corpus}")
vellmora=$build/bin/vellmora
[[ -x $vellmora ]] || { echo "no $vellmora: build the vellmora target first" >&2; exit 1; }
here=$(dirname "$(realpath "$0")")

JARS=${JARS-"/usr/share/java/commons-lang3.jar /usr/share/java/guava.jar /usr/share/java/asm.jar
  /usr/share/java/asm-tree.jar /usr/share/java/asm-util.jar /usr/share/java/commons-io.jar"}
JDK_INCLUDE=${JDK_INCLUDE:-"regex:/java.base/java/util/.*,/java.xml/javax/xml/.*,/java.logging/.*,/java.sql/.*"}

rm -rf "$out"
mkdir -p "$out/harness"
javac -d "$out/harness" "$here/LoadAll.java"
# Every library jar of the machine, for the dependencies of the corpus jars. The classes under test
# come first on the loader's path, so a jar that also holds them does not hide them.
deps=$(find /usr/share/java -maxdepth 1 -name '*.jar' | sort | paste -sd:)

# Restores every class below a folder in place; prints how many ended with each exit code.
restore_all() {
    local ok=0 partial=0 failed=0 code
    while IFS= read -r -d '' file; do
        code=0
        "$vellmora" /rdi "$file" >/dev/null 2>&1 || code=$?
        case $code in 0) ok=$((ok + 1)) ;; 2) partial=$((partial + 1)) ;; *) failed=$((failed + 1)) ;; esac
    done < <(find "$1" -name '*.class' ! -name module-info.class -print0)
    echo "/rdi: $ok restored, $partial partly restored, $failed failed"
}

# The binary names of the classes below a folder (module-info and versioned copies left out).
class_names() {
    (cd "$1" && find . -name '*.class' ! -name module-info.class ! -path './META-INF/*' | sed 's|^\./||; s|\.class$||; s|/|.|g' | sort)
}

# Compares two runs of LoadAll; prints the counts and the classes lost.
compare() {
    local name=$1 list=$2 before=$3 after=$4
    local total loaded_before kept
    total=$(wc -l < "$list")
    loaded_before=$(grep -c '^OK ' "$before" || true)
    kept=$(comm -12 <(grep '^OK ' "$before" | sort) <(grep '^OK ' "$after" | sort) | wc -l)
    echo "$name: $total classes; $loaded_before load and verify before /rdi; $kept of them after"
    comm -23 <(grep '^OK ' "$before" | cut -c4- | sort) <(grep '^OK ' "$after" | cut -c4- | sort) | while read -r cls; do
        echo "  lost: $(grep -m1 "^FAIL $cls: " "$after" || echo "$cls (no result)")"
    done
}

for jar in $JARS; do
    name=$(basename "$jar" .jar)
    dir=$out/$name
    mkdir -p "$dir/before"
    (cd "$dir/before" && unzip -qo "$(realpath "$jar")" '*.class')
    cp -a "$dir/before" "$dir/after"
    class_names "$dir/before" > "$dir/classes.txt"
    echo "$name: $(restore_all "$dir/after")"
    for side in before after; do
        (cd "$out" && java -Xverify:all -XX:ErrorFile="$out/hs_err_%p.log" -cp "$out/harness" LoadAll \
            "$dir/classes.txt" "$dir/$side:$deps" > "$dir/$side.txt" 2>/dev/null) || true
        grep -q '^DONE$' "$dir/$side.txt" || echo "$name: the $side run did not finish" >&2
    done
    compare "$name" "$dir/classes.txt" "$dir/before.txt" "$dir/after.txt"
done

# The JDK sample, one folder per module.
dir=$out/jdk
mkdir -p "$dir/before"
modules_image=$(dirname "$(dirname "$(realpath "$(command -v java)")")")/lib/modules
jimage extract --include "$JDK_INCLUDE" --dir "$dir/before" "$modules_image"
cp -a "$dir/before" "$dir/after"
: > "$dir/classes.txt"
for module in "$dir/before"/*/; do class_names "$module" >> "$dir/classes.txt"; done
echo "jdk: $(restore_all "$dir/after")"
# Runs LoadAll on LIST with the modules patched from folder PATCH; the JVM's crash reports, if
# any, go to the output folder.
run_patched() {
    local patch=$1 list=$2 patches=()
    for module in "$patch"/*/; do patches+=(--patch-module "$(basename "$module")=$module"); done
    (cd "$out" && java -Xverify:all -XX:ErrorFile="$out/hs_err_%p.log" "${patches[@]}" -cp "$out/harness" LoadAll "$list" 2>&1) || true
}
# Whether the JVM starts with the classes of `after` named in FILES (relative paths) patched in
# over the shipped ones.
starts_with() {
    rm -rf "$dir/trial" && cp -a "$dir/before" "$dir/trial"
    (cd "$dir/after" && xargs -a "$1" cp --parents -t "$dir/trial")
    run_patched "$dir/trial" /dev/null | grep -q '^DONE$'
}
# One restored class the JVM cannot start with, found by halving when the JVM names none (a crash).
find_culprit() {
    (cd "$dir/after" && find . -name '*.class' | sort) > "$dir/suspects.txt"
    while (( $(wc -l < "$dir/suspects.txt") > 1 )); do
        local half=$(( $(wc -l < "$dir/suspects.txt") / 2 ))
        head -n "$half" "$dir/suspects.txt" > "$dir/half.txt"
        if starts_with "$dir/half.txt"; then
            tail -n "+$((half + 1))" "$dir/suspects.txt" > "$dir/half.txt"
        fi
        mv "$dir/half.txt" "$dir/suspects.txt"
    done
    sed 's|^\./[^/]*/||; s|\.class$||' "$dir/suspects.txt"
}
run_patched "$dir/before" "$dir/classes.txt" > "$dir/before.txt"
grep -q '^DONE$' "$dir/before.txt" || echo "jdk: the run before /rdi did not finish" >&2
: > "$dir/cannot-start.txt"
for attempt in $(seq 1 50); do
    run_patched "$dir/after" "$dir/classes.txt" > "$dir/after.txt"
    grep -q '^DONE$' "$dir/after.txt" && break
    # "... in class file java/util/Foo": the class the JVM stopped on; after a crash, searched for.
    culprit=$(grep -oE 'class file [A-Za-z0-9_/$]+' "$dir/after.txt" | head -1 | cut -d' ' -f3 || true)
    reason=$(grep -m1 -E 'FormatError|VerifyError|LinkageError|SIGSEGV' "$dir/after.txt" ||
        grep -m1 -E 'Error|Exception' "$dir/after.txt" || true)
    [[ -n $culprit ]] || culprit=$(find_culprit)
    echo "$culprit: $reason" >> "$dir/cannot-start.txt"
    original=$(cd "$dir/before" && find . -path "*/$culprit.class" | head -1)
    cp "$dir/before/$original" "$dir/after/$original"
done
rm -rf "$dir/trial"
# A class put back as shipped loads only because it was put back: it counts as lost.
while IFS= read -r line; do
    cls=${line%%: *}
    cls=${cls//\//.}
    grep -v -x -F "OK $cls" "$dir/after.txt" > "$dir/after.tmp" || true
    echo "FAIL $cls: the JVM cannot start with it: ${line#*: }" >> "$dir/after.tmp"
    mv "$dir/after.tmp" "$dir/after.txt"
done < "$dir/cannot-start.txt"
compare jdk "$dir/classes.txt" "$dir/before.txt" "$dir/after.txt"
