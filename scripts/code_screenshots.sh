#!/usr/bin/env bash
# Starts the program in a virtual X server (Xvfb) on a sample class built with javac, opens a
# method's Code editor from the Methods page and the Opcodes Help window on one of its instructions,
# as a person would, and saves a PNG of each for the manual. The patch editor is a pop-up, which no
# capture of a window-manager-less X server shows: its picture comes from a second run on Qt's VNC
# platform (tools/vnc_drive.py), which composes pop-ups into its frame like every other window.
# Usage: bash scripts/code_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Grades.java" <<'JAVA'
/** The sample class of the manual's pictures of the Code editor. */
public class Grades {
    static String grade(int score) {
        String result;
        try {
            switch (score / 10) {
                case 10: case 9: result = "A"; break;
                case 8: result = "B"; break;
                case 7: result = "C"; break;
                default: result = "F";
            }
        } catch (RuntimeException e) {
            result = "?";
        }
        return result;
    }
}
JAVA
javac -g --release 8 -d "$work/classes" "$work/classes/Grades.java"
class_file=$work/classes/Grades.class

start_x_server 1280x900

start_program "$class_file"

click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; sleep 0.5; }
keys() { xdotool key --delay 120 "$@"; sleep 0.5; }
shoot_window() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng > "$out/screenshot-$2.png"; echo "$out/screenshot-$2.png"; }

# Methods: grade(int), the second method; a double click opens its Code editor.
tab_methods=284 tab_y=32 member_row0=53 row_height=16
click $tab_methods $tab_y
xdotool mousemove --window "$window" 60 $((member_row0 + row_height)) click --repeat 2 --delay 80 1
code=$(python3 "$root/tools/x11_window.py" find "Code editor - grade" 10)
xdotool windowmove "$code" 20 20
sleep 0.5
read -r code_x code_y < <(xdotool getwindowgeometry "$code" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
# The listing's fourth row (the tableswitch): the Code editor, then Ctrl+H shows the help window on
# that opcode.
row_y=$((code_y + 208 + 3 * 19))
xdotool mousemove $((code_x + 400)) $row_y click 1
sleep 0.7
shoot_window "$code" code-editor
keys ctrl+h
help=$(python3 "$root/tools/x11_window.py" find "Opcodes Help" 10)
sleep 0.7
shoot_window "$help" opcodes-help
python3 "$root/tools/x11_window.py" close "$help"
sleep 0.5

python3 "$root/tools/x11_window.py" close "$code"
sleep 0.5
python3 "$root/tools/x11_window.py" close "$window"
sleep 1
# Nothing was changed: the program ends without a question.
timeout 10 tail --pid="$app" -f /dev/null || echo "the program did not end" >&2

# The patch editor on the tableswitch, opened with Ctrl+E at the mouse: the listing around it too.
app=
port=$((5900 + 10 + RANDOM % 80))
QT_QPA_PLATFORM=vnc:size=1280x900:port=$port QT_STYLE_OVERRIDE=Fusion "$work/program/vellmora" "$class_file" &
app=$!
vnc() { python3 "$root/tools/vnc_drive.py" "$port" "$@"; }
tab_methods_x=351 tab_methods_y=40 grade_row_y=80 switch_row_y=291
vnc sleep 1 click $tab_methods_x $tab_methods_y sleep 0.5 dclick 25 $grade_row_y sleep 1 \
    click 400 $switch_row_y sleep 0.3 key ctrl+e sleep 1 shot "$work/patch.ppm" 0 200 900 320
pnmtopng "$work/patch.ppm" > "$out/screenshot-patch-editor.png"
echo "$out/screenshot-patch-editor.png"
kill "$app"
