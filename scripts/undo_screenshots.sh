#!/usr/bin/env bash
# The manual's pictures of undo: a sample class built with javac, a field and a method deleted
# through the pages' context menus and the second delete undone (Ctrl+Z), then the Edit menu open
# and the undo history shown. The program runs on Qt's VNC platform (tools/vnc_drive.py), which
# composes pop-up menus into its frame like every other window.
# Usage: bash scripts/undo_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

cat > "$work/classes/Sample.java" <<'JAVA'
public class Sample {
    private int count;
    public int twice(int value) { return value * 2; }
}
JAVA
javac -d "$work/classes" "$work/classes/Sample.java"
class_file=$work/classes/Sample.class

port=$((5900 + 10 + RANDOM % 80))
QT_QPA_PLATFORM=vnc:size=1280x900:port=$port QT_STYLE_OVERRIDE=Fusion "$work/program/vellmora" "$class_file" &
app=$!
vnc() { python3 "$root/tools/vnc_drive.py" "$port" "$@"; }
# The window's places at its first size (800 by 560) at the frame's origin.
edit_menu_x=66 menu_y=11 tab_y=40 tab_fields_x=269 tab_methods_x=351 first_row_y=66 second_row_y=84
delete_item_dy=40
vnc sleep 1 \
    click $tab_fields_x $tab_y sleep 0.5 click 60 $first_row_y rclick 60 $first_row_y sleep 0.5 \
    click 120 $((first_row_y + delete_item_dy)) sleep 0.5 \
    click $tab_methods_x $tab_y sleep 0.5 click 60 $second_row_y rclick 60 $second_row_y sleep 0.5 \
    click 120 $((second_row_y + delete_item_dy)) sleep 0.5 \
    key ctrl+z sleep 0.5 \
    click $edit_menu_x $menu_y sleep 0.7 shot "$work/edit-menu.ppm" 0 0 560 120 key Escape sleep 0.3 \
    click $edit_menu_x $menu_y sleep 0.5 key Up key Return sleep 1 shot "$work/history.ppm" 0 0 800 560
pnmtopng "$work/edit-menu.ppm" > "$out/screenshot-edit-menu.png"
pnmtopng "$work/history.ppm" > "$out/screenshot-undo-history.png"
echo "$out/screenshot-edit-menu.png" "$out/screenshot-undo-history.png"
