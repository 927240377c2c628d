# What the real-window tests share (sourced with PROGRAM_DIR SOURCE_DIR, never run): a private work
# folder removed on exit, the program run from a copy of its folder with the test's own settings and
# desktop folders, a javac-built Sample.class (class_file), and the word size its title names.
set -euo pipefail
program_dir=$1
source_dir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/config" "$work/data" "$work/tmp" "$work/classes"
cp "$program_dir/vellmora" "$program_dir/jvmspec.dat" "$work/program/"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

cat > "$work/classes/Sample.java" <<'JAVA'
public class Sample {
    private int count;
    public int twice(int value) { return value * 2; }
}
JAVA
javac -d "$work/classes" "$work/classes/Sample.java"
class_file=$work/classes/Sample.class

export word_size=$([ "$(getconf LONG_BIT)" = 64 ] && echo "(x64)" || echo "(x86)")
