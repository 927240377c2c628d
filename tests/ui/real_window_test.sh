#!/usr/bin/env bash
# The program in a real X server (Xvfb): started on a javac-built class, its main window found by
# its title, closed by the window manager's close request; the exit code must be 0 and the class
# and its folder must be left as they were.
# Usage: real_window_test.sh PROGRAM_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/real_window_session.sh" "$@"
before=$(cd "$work/classes" && ls -la --time-style=full-iso && sha256sum Sample.class)

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1/program/vellmora" "$2" &
    pid=$!
    window=$(python3 "$3/tools/x11_window.py" find "Vellmora - v1.6 (c472) $word_size - $2" 30) || { kill $pid; exit 3; }
    python3 "$3/tools/x11_window.py" close "$window"
    wait $pid
' _ "$work" "$class_file" "$source_dir" && status=0 || status=$?

after=$(cd "$work/classes" && ls -la --time-style=full-iso && sha256sum Sample.class)
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with $status (3: no window with the expected title)" >&2
    exit 1
fi
if [ "$before" != "$after" ]; then
    printf 'FAIL: the class folder changed\nbefore:\n%s\nafter:\n%s\n' "$before" "$after" >&2
    exit 1
fi
echo "PASS: window found by its title, closed by the close request, exit code 0, nothing written"
