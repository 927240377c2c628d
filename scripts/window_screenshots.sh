#!/usr/bin/env bash
# Starts the program in a virtual X server (Xvfb) on a sample class built with javac and opens, as a
# person would (the menus, the Constant Pool page's context menu), the Restore Debug Info
# window (after a run), the Settings and About windows and both Python decrypters (the single one
# after a decryption), and saves a PNG of each for the manual.
# Usage: bash scripts/window_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Greeter.java" <<'JAVA'
/** The sample class of the manual's pictures of the tools windows. */
public class Greeter {
    static final String GREETING = "Hello, ";

    static int sum(int count) {
        int total = 0;
        for (int i = 1; i <= count; i++) total += i;
        return total;
    }

    public static void main(String[] args) {
        System.out.println(GREETING + "world " + sum(3));
    }
}
JAVA
javac -g:none --release 8 -d "$work/classes" "$work/classes/Greeter.java"  # restore makes the debug info
class_file=$work/classes/Greeter.class

start_x_server 1024x768

start_program "$class_file"

keys() { xdotool key --delay 150 "$@"; sleep 0.5; }
# Waits for the window TITLE, moves it into view, saves its picture as NAME and prints its id.
shoot() {  # NAME TITLE
  local dialog
  dialog=$(python3 "$root/tools/x11_window.py" find "$2" 10)
  xdotool windowmove "$dialog" 40 60
  sleep 0.8
  xwd -silent -id "$dialog" | xwdtopnm 2>/dev/null | pnmtopng > "$out/screenshot-$1.png"
  echo "$out/screenshot-$1.png" >&2
  echo "$dialog"
}
close() { python3 "$root/tools/x11_window.py" close "$1"; sleep 0.5; }
# Opens the menu of the menu bar whose title is at X, then the keys choose an item.
menu() {  # X KEY...
  xdotool mousemove --window "$window" "$1" 8 click 1
  sleep 0.5
  shift
  keys "$@"
}

# Tools > Restore Debug Info, on the open class, and a run of it (its Restore button).
menu 59 Down Return
restore=$(shoot restore "Restore Debug Info")
xdotool mousemove --window "$restore" 508 337 click 1
sleep 3
close "$(shoot restore "Restore Debug Info")"

# Options > Settings (the last item): the embedded Python chosen (the first version found), which
# the decrypters need, then Save. Help > About (the last item).
menu 111 Up Return
settings=$(python3 "$root/tools/x11_window.py" find "Settings" 10)
xdotool windowmove "$settings" 40 60
sleep 0.5
xdotool mousemove --window "$settings" 150 144 click 1
sleep 0.5
keys Down Return
shoot settings "Settings" > /dev/null
xdotool mousemove --window "$settings" 279 170 click 1
sleep 0.5
menu 163 Up Return
close "$(shoot about "About Vellmora")"

# The Constant Pool page: the String "Hello, " and its context menu, "Run Python Script" (the one
# above the last item), then a script that moves each small letter on by one (leaving out the
# terminating zero that scripts are given), and Decrypt.
xdotool mousemove --window "$window" 135 32 click 1
sleep 0.5
xdotool mousemove --window "$window" 624 72 click 1 key ctrl+a type --delay 20 "CONSTANT_String"
sleep 0.5
xdotool mousemove --window "$window" 200 93 click 1 click 3
sleep 0.5
keys Up Up Return
single=$(python3 "$root/tools/x11_window.py" find "Python string decrypter" 10)
xdotool mousemove --window "$single" 200 150 click 1
keys ctrl+End Return
xdotool type --delay 30 "    return [b + 1 if 97 <= b <= 121 else b for b in inBuf[:-1]]"
sleep 0.3
xdotool mousemove --window "$single" 600 84 click 1
sleep 1
shoot string-decrypter "Python string decrypter" > /dev/null
# A script that never ends, run: the progress line with its Cancel, then Esc stops the script.
xdotool mousemove --window "$single" 200 150 click 1
keys ctrl+a
xdotool type --delay 20 "def vm_decryptUTF8(inBuf):"
keys Return
xdotool type --delay 20 "    while True: pass"
xdotool mousemove --window "$single" 600 84 click 1
sleep 1.5
shoot string-decrypter-running "Python string decrypter" > /dev/null
keys Escape
sleep 1
close "$single"

# The multi decrypter: the filter on "e" and Select all tick the rows it shows.
xdotool mousemove --window "$window" 200 93 click 3
sleep 0.5
keys Up Return
multi=$(python3 "$root/tools/x11_window.py" find "Python multi-string decrypter" 10)
xdotool windowmove "$multi" 40 60
sleep 0.5
xdotool mousemove --window "$multi" 200 16 click 1
xdotool type --delay 30 "e"
sleep 0.3
xdotool mousemove --window "$multi" 675 90 click 1
sleep 0.5
close "$(shoot multi-decrypter "Python multi-string decrypter")"

# The restoration changed the open class; the session ends without saving it (the cleanup stops the
# program).
