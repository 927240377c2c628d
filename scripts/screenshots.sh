#!/usr/bin/env bash
# Starts the program in a virtual X server (Xvfb) on a sample class built with javac and saves a PNG
# of each of its four pages and of the editor dialogs they open, for the manual and for review.
# Usage: bash scripts/screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Greeter.java" <<'JAVA'
import java.util.ArrayList;
import java.util.List;

/** The sample class of the manual's pictures. */
public class Greeter implements Comparable<Greeter>, java.io.Serializable {
    private static final long serialVersionUID = 1L;
    public static final String GREETING = "Hello, ";
    private final String name;
    private final List<String> seen = new ArrayList<>();

    public Greeter(String name) { this.name = name; }

    public String greet(String other) {
        seen.add(other);
        return GREETING + other + " from " + name;
    }

    public int timesGreeted() { return seen.size(); }

    @Override
    public int compareTo(Greeter o) { return name.compareTo(o.name); }

    public static void main(String[] args) {
        System.out.println(new Greeter("Vellmora").greet(args.length > 0 ? args[0] : "world"));
    }
}
JAVA
javac -g --release 8 -d "$work/classes" "$work/classes/Greeter.java"
class_file=$work/classes/Greeter.class
# A lambda and string concatenation for Java 17: the method handle and invokedynamic editors.
mkdir -p "$work/modern"
cat > "$work/modern/Counter.java" <<'JAVA'
import java.util.function.IntUnaryOperator;

public class Counter {
    public static void main(String[] args) {
        IntUnaryOperator twice = x -> x * 2;
        System.out.println("twice: " + twice.applyAsInt(args.length));
    }
}
JAVA
javac -g --release 17 -d "$work/modern" "$work/modern/Counter.java"

start_x_server 1024x768

start_program "$class_file"
# Each tab in turn.
pages=(overview constant-pool fields methods)
tab_x=(40 135 217 284)  # the middle of each tab label, below the menu bar
for i in "${!pages[@]}"; do
  xdotool mousemove --window "$window" "${tab_x[$i]}" 32 click 1
  sleep 0.7
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng > "$out/screenshot-${pages[$i]}.png"
  echo "$out/screenshot-${pages[$i]}.png"
done

# Opens a dialog by a click (or a double click) at x y of the main window, saves its picture as
# NAME and closes it as a window manager would.
shoot_dialog() {  # NAME TITLE X Y CLICKS
  xdotool mousemove --window "$window" "$3" "$4" click --repeat "$5" --delay 80 1
  local dialog
  dialog=$(python3 "$root/tools/x11_window.py" find "$2" 10)
  xdotool windowmove "$dialog" 40 60
  sleep 0.7
  xwd -silent -id "$dialog" | xwdtopnm 2>/dev/null | pnmtopng > "$out/screenshot-$1.png"
  echo "$out/screenshot-$1.png"
  python3 "$root/tools/x11_window.py" close "$dialog"
  sleep 0.4
}
# Narrows the Constant Pool page to the rows holding TEXT, so that its first row is one of them.
search_pool() {
  xdotool mousemove --window "$window" 624 72 click 1 key ctrl+a type --delay 20 "$1"
  sleep 0.5
}

xdotool mousemove --window "$window" 40 32 click 1
sleep 0.5
shoot_dialog flags "Edit flags" 515 245 1
shoot_dialog class-chooser "Edit" 515 292 1
xdotool mousemove --window "$window" 135 32 click 1
sleep 0.5
shoot_dialog add-constant "Add Constant Pool Item" 125 54 1
for shot in "edit-utf8|Edit CONSTANT_Utf8|CONSTANT_Utf8 : Hello" "edit-long|Edit CONSTANT_Long|CONSTANT_Long" \
            "edit-string|Edit CONSTANT_String|CONSTANT_String" "edit-methodref|Edit CONSTANT_Methodref|CONSTANT_Methodref"; do
  IFS='|' read -r name title text <<<"$shot"
  search_pool "$text"
  shoot_dialog "$name" "$title" 200 93 2
done
python3 "$root/tools/x11_window.py" close "$window"
wait "$app"
app=

start_program "$work/modern/Counter.class"
xdotool mousemove --window "$window" 135 32 click 1
sleep 0.5
for shot in "edit-method-handle|Edit CONSTANT_MethodHandle|CONSTANT_MethodHandle" \
            "edit-invokedynamic|Edit CONSTANT_InvokeDynamic|CONSTANT_InvokeDynamic"; do
  IFS='|' read -r name title text <<<"$shot"
  search_pool "$text"
  shoot_dialog "$name" "$title" 200 93 2
done
python3 "$root/tools/x11_window.py" close "$window"
wait "$app"
app=
