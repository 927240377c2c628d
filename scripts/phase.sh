# Sourced by the build and test scripts. `phase NAME COMMAND...` runs COMMAND and then prints how
# long it took: the wall-clock time and the CPU time of the command and all its children (on a
# shared machine the CPU time is the figure that compares from run to run).
phase() {
  local name=$1
  shift
  local TIMEFORMAT="== $name: %0R s (CPU: user %0U s, system %0S s)"
  time "$@"
}
