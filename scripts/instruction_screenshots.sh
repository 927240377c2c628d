#!/usr/bin/env bash
# Starts the program in a virtual X server (Xvfb) on a sample class built with javac, opens a
# method's Code editor, inserts an instruction the JVM's verifier refuses and saves, as a person
# would: a PNG of the question before saving; then, on Qt's VNC platform, one of the instruction
# editor as instructions are typed into it. For the manual.
# Usage: bash scripts/instruction_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Grades.java" <<'JAVA'
/** The sample class of the manual's pictures of instruction editing. */
public class Grades {
    static String grade(int score) {
        String result;
        switch (score / 10) {
            case 10: case 9: result = "A"; break;
            case 8: result = "B"; break;
            default: result = "F";
        }
        return result;
    }
    public static void main(String[] args) { System.out.println(grade(Integer.parseInt(args[0]))); }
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
# The listing's first row.
row_y=$((code_y + 208))

# A pop on the empty stack before the first instruction: the JVM would refuse the method.
xdotool mousemove $((code_x + 400)) $row_y click 1
sleep 0.5
keys Insert
insert=$(python3 "$root/tools/x11_window.py" find "Insert instruction before" 10)
xdotool type --delay 30 'pop'
keys Tab Return
python3 "$root/tools/x11_window.py" close "$code"
sleep 0.5
keys ctrl+s
question=$(python3 "$root/tools/x11_window.py" find "Vellmora - Save ?" 20)
xdotool windowmove "$question" 200 200
sleep 0.7
shoot_window "$question" save-check
keys Escape
sleep 0.5

# Nothing was saved: Undo, and the program ends without a question.
keys ctrl+z
python3 "$root/tools/x11_window.py" close "$window"
timeout 10 tail --pid="$app" -f /dev/null || echo "the program did not end" >&2

# The instruction editor, opened with Ins on the listing's first row, as the user types into it. A
# dialog opened from the Code editor is not drawn on an X server without a window manager; Qt's VNC
# platform composes it into its frame (tools/vnc_drive.py).
app=
port=$((5900 + 10 + RANDOM % 80))
QT_QPA_PLATFORM=vnc:size=1280x900:port=$port QT_STYLE_OVERRIDE=Fusion "$work/program/vellmora" "$class_file" &
app=$!
vnc() { python3 "$root/tools/vnc_drive.py" "$port" "$@"; }
tab_methods_x=351 tab_methods_y=40 grade_row_y=80 first_row_y=234
vnc sleep 1 click $tab_methods_x $tab_methods_y sleep 0.5 dclick 25 $grade_row_y sleep 1 \
    click 400 $first_row_y sleep 0.3 key Insert sleep 1 \
    type 'getstatic java/lang/System.out Ljava/io/PrintStream;' key Return \
    type 'ldc "grading"' key Return \
    type 'invokevirtual java/io/PrintStream.println(Ljava/lang/String;)V' sleep 1 \
    shot "$work/insert.ppm" 0 0 900 620
pnmtopng "$work/insert.ppm" > "$out/screenshot-insert-instruction.png"
echo "$out/screenshot-insert-instruction.png"
kill "$app"
