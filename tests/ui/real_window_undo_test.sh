#!/usr/bin/env bash
# Undo in the program as a person uses it, in a real X server (Xvfb): on a javac-built class a field
# is deleted through the Fields page's context menu, the class saved (Ctrl+S), the delete undone
# (Ctrl+Z) and the class saved again: the file must then hold the original bytes. The window's
# title (" - *modified") tells when each step has been done.
# Usage: real_window_undo_test.sh PROGRAM_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/real_window_session.sh" "$@"
cp "$work/classes/Sample.class" "$work/original.class"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -e
    class_file=$1/classes/Sample.class
    title="Vellmora - v1.6 (c472) $word_size - $class_file"
    find_title() { python3 "$2/tools/x11_window.py" find "$1" 20 > /dev/null || { echo "no window titled: $1" >&2; exit 3; }; }
    "$1/program/vellmora" "$class_file" &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    window=$(python3 "$2/tools/x11_window.py" find "$title" 30) || exit 3
    # No window manager: the window goes to the origin at a known size, and gets the keyboard.
    xdotool windowmove "$window" 0 0 windowsize "$window" 900 620 windowfocus --sync "$window"
    sleep 0.5
    # The Fields tab, its first row, its context menu: "Delete field" (the second item).
    xdotool mousemove --window "$window" 216 32 click 1 sleep 0.5
    xdotool mousemove --window "$window" 50 53 click 1 sleep 0.3 click 3 sleep 0.5 key Down Down Return
    find_title "$title - *modified" "$2"
    cmp -s "$class_file" "$1/original.class" || { echo "the delete changed the file before a save" >&2; exit 4; }
    xdotool key ctrl+s
    find_title "$title" "$2"
    cmp -s "$class_file" "$1/original.class" && { echo "the save did not write the delete" >&2; exit 4; }
    xdotool key ctrl+z
    find_title "$title - *modified" "$2"
    xdotool key ctrl+s
    find_title "$title" "$2"
    python3 "$2/tools/x11_window.py" close "$window"
    wait $pid
' _ "$work" "$source_dir" && status=0 || status=$?

if [ "$status" -ne 0 ]; then
    echo "FAIL: the run ended with $status (3: a title that never came, 4: a file written wrongly)" >&2
    exit 1
fi
if ! cmp "$work/classes/Sample.class" "$work/original.class"; then
    echo "FAIL: delete, save, undo, save did not give the original bytes back" >&2
    exit 1
fi
echo "PASS: delete, Ctrl+S, Ctrl+Z, Ctrl+S wrote the original bytes back"
