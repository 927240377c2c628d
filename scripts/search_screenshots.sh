#!/usr/bin/env bash
# The manual's picture of Search Workspace: a copy of commons-lang3 opened from the command line,
# the window opened with its shortcut and the callers of StringUtils.isEmpty searched for. The
# program runs on Qt's VNC platform (tools/vnc_drive.py), which composes both windows into one frame.
# Usage: bash scripts/search_screenshots.sh [OUTPUT_DIR]   (default resources/help; build first)
set -euo pipefail
source "$(dirname "$0")/screenshot_session.sh" "$@"

jar=$work/classes/commons-lang3.jar
cp /usr/share/java/commons-lang3.jar "$jar"

port=$((5900 + 10 + RANDOM % 80))
QT_QPA_PLATFORM=vnc:size=1280x900:port=$port QT_STYLE_OVERRIDE=Fusion "$work/program/vellmora" "$jar" &
app=$!
vnc() { python3 "$root/tools/vnc_drive.py" "$port" "$@"; }
# The search window opens with the kind box focused: four steps down is "Calls of a method", then
# Tab leads through the text field and the options to the class, name and descriptor fields.
vnc sleep 1.5 key ctrl+shift+f sleep 0.8 \
    key Down key Down key Down key Down sleep 0.3 \
    key Tab type org/apache/commons/lang3/StringUtils key Tab type isEmpty \
    key Tab type "(Ljava/lang/CharSequence;)Z" key Return sleep 2 \
    shot "$work/search.ppm" 0 0 1280 700
pnmtopng "$work/search.ppm" > "$out/screenshot-search.png"
echo "$out/screenshot-search.png"
