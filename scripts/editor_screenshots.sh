#!/usr/bin/env bash
# Starts the program in a virtual X server (Xvfb) on a sample class built with javac, opens each
# attribute editor from the pages as a person would (double clicks and the attributes menu) and saves
# a PNG of each, for the manual.
# Usage: bash scripts/editor_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Shapes.java" <<'JAVA'
import java.io.IOException;

/** The sample class of the manual's pictures of the attribute editors. */
public class Shapes {
    public static final int SIDES = 4;
    private final String name;

    public Shapes(String name) { this.name = name; }

    public String read() throws IOException, InterruptedException { return name; }

    public int area(int width, int height) {
        int area = width * height;
        return area;
    }

    static class Corner { int x, y; }

    public static void main(String[] args) throws Exception {
        System.out.println(new Shapes("square").read());
    }
}
JAVA
javac -g --release 8 -d "$work/classes" "$work/classes/Shapes.java"
class_file=$work/classes/Shapes.class

start_x_server 1024x768

start_program "$class_file"

click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; sleep 0.5; }
double_click() { xdotool mousemove --window "$window" "$1" "$2" click --repeat 2 --delay 80 1; }
# Waits for the dialog titled $1, saves it as screenshot-$2.png and leaves its id in $dialog.
shoot() {
  dialog=$(python3 "$root/tools/x11_window.py" find "$1" 10)
  sleep 0.7
  xwd -silent -id "$dialog" | xwdtopnm 2>/dev/null | pnmtopng > "$out/screenshot-$2.png"
  echo "$out/screenshot-$2.png"
}
close_dialog() { python3 "$root/tools/x11_window.py" close "$dialog"; sleep 0.5; }
keys() { xdotool key --delay 120 "$@"; sleep 0.4; }

# The tabs, the first rows of the member list and of the attribute lists (pixels in the window).
tab_overview=40 tab_fields=217 tab_methods=284 tab_y=32
member_row0=53 row_height=16
class_attributes_x=600 class_attribute_row0=383
member_attributes_x=600 member_attribute_row0=283

# Overview: the class's InnerClasses attribute.
click $tab_overview $tab_y
double_click $class_attributes_x $((class_attribute_row0 + row_height))
shoot "Edit InnerClasses" edit-innerclasses
close_dialog

# Fields: SIDES and its ConstantValue.
click $tab_fields $tab_y
click 60 $member_row0
double_click $member_attributes_x $member_attribute_row0
shoot "Edit ConstantValue attribute" edit-constantvalue
close_dialog

# Methods: read() and its Exceptions (after its Code).
click $tab_methods $tab_y
click 60 $((member_row0 + row_height))
double_click $member_attributes_x $((member_attribute_row0 + row_height))
shoot "Edit Exceptions" edit-exceptions
close_dialog

# Add Attribute from the attributes menu, cancelled.
click $member_attributes_x $member_attribute_row0 3
keys Down Down Down Return
shoot "Add Attribute" add-attribute
keys Escape

# Methods: area()'s Code editor, and there its LocalVariableTable with the variable "area" selected.
double_click 60 $((member_row0 + 2 * row_height))
code=$(python3 "$root/tools/x11_window.py" find "Code editor - area" 10)
sleep 0.5
read -r code_x code_y < <(xdotool getwindowgeometry "$code" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((code_x + 340)) $((code_y + 50)) click --repeat 2 --delay 80 1
lvt=$(python3 "$root/tools/x11_window.py" find "Edit LocalVariableTable" 10)
sleep 0.5
read -r lvt_x lvt_y < <(xdotool getwindowgeometry "$lvt" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((lvt_x + 60)) $((lvt_y + 60)) click 1
shoot "Edit LocalVariableTable" edit-localvariabletable
close_dialog
python3 "$root/tools/x11_window.py" close "$code"
sleep 0.5

python3 "$root/tools/x11_window.py" close "$window"
sleep 1
wait "$app"
