#!/usr/bin/env bash
# The manual's picture of the workspace: a copy of commons-lang3 opened from the command line with
# one of its classes shown, a field of it deleted through the Fields page's context menu, so that
# the tree marks the class and its package as changed. The program runs on Qt's VNC platform
# (tools/vnc_drive.py), which composes the pop-up menu into its frame like every other window.
# Usage: bash scripts/workspace_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

jar=$work/classes/commons-lang3.jar
cp /usr/share/java/commons-lang3.jar "$jar"

port=$((5900 + 10 + RANDOM % 80))
QT_QPA_PLATFORM=vnc:size=1280x900:port=$port QT_STYLE_OVERRIDE=Fusion \
    "$work/program/vellmora" "$jar" org/apache/commons/lang3/CharUtils.class &
app=$!
vnc() { python3 "$root/tools/vnc_drive.py" "$port" "$@"; }
# The window's places at its size with the workspace (1040 by 560) at the frame's origin.
tab_y=${TAB_Y:-40} tab_fields_x=${TAB_FIELDS_X:-509} first_row_y=${FIRST_ROW_Y:-66} row_x=${ROW_X:-300}
delete_item_dy=${DELETE_DY:-40}
vnc sleep 1.5 \
    click "$tab_fields_x" "$tab_y" sleep 0.5 click "$row_x" "$first_row_y" rclick "$row_x" "$first_row_y" sleep 0.5 \
    click $((row_x + 60)) $((first_row_y + delete_item_dy)) sleep 0.8 \
    shot "$work/workspace.ppm" 0 0 1040 560
pnmtopng "$work/workspace.ppm" > "$out/screenshot-workspace.png"
echo "$out/screenshot-workspace.png"
