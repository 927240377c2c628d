# The setting the screenshot scripts share (sourced with the script's arguments, never run): checks
# the build and the tools, copies the program into a private work folder with its own settings, data
# and temporary folders, and removes all of it on exit, stopping the program ($app) and the X server.
# Sets root, out and work; start_x_server WIDTHxHEIGHT starts a virtual X server and sets DISPLAY;
# start_program CLASS_FILE starts the program on it (app) and places its main window (window).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/resources/help}
program=$root/build/bin/vellmora
[ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
for tool in Xvfb xwd xwdtopnm pnmtopng xdotool javac; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/program" "$work/config" "$work/data" "$work/tmp" "$work/classes" "$out"
cp "$program" "$root/build/bin/jvmspec.dat" "$root"/build/bin/libPyVEL*.so "$work/program/"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

start_x_server() {  # WIDTHxHEIGHT
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xserver=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
}

# The main window's title names the word size of the program, built for this system.
word_size=$([ "$(getconf LONG_BIT)" = 64 ] && echo "(x64)" || echo "(x86)")

start_program() {  # CLASS_FILE
  "$work/program/vellmora" "$1" &
  app=$!
  window=$(python3 "$root/tools/x11_window.py" find "Vellmora - v1.6 (c472) $word_size - $1" 30)
  sleep 1
  # No window manager: the window goes to the origin at the size the pictures are taken at.
  xdotool windowmove "$window" 0 0 windowsize "$window" 900 620
  sleep 0.5
}
