#!/usr/bin/env bash
# The processes the tests of this build left running: processes.sh <run folder> <since file>
# Every test runs with its runtime folder (WYN_RUNTIME_DIR) inside the build's run folder, and
# what it starts inherits it. A process that still has such a folder after the last test, that
# started after <since file> was written (the start of this run of the tests) and that no
# running ctest is above (a run of the tests beside this one), was left behind: the check names
# each (with its folder and command line), ends it, and fails.
set -uo pipefail
run=$1 since=$2

ticks=$(getconf CLK_TCK)
boot=$(awk '/^btime/ {print $2}' /proc/stat)
start_of_run=$(stat -c %Y "$since" 2>/dev/null || echo 0)

# The runtime folder in the environment of process $1 (none: the process is not readable).
runtime_folder() {
  { tr '\0' '\n' < "/proc/$1/environ"; } 2>/dev/null | sed -n 's/^WYN_RUNTIME_DIR=//p' | head -n1
}

# Whether a running ctest is above process $1.
under_ctest() {
  local p=$1 stat
  while [ "$p" -gt 1 ]; do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = ctest ] && return 0
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    p=$(echo "$stat" | cut -d' ' -f2)
  done
  return 1
}

left=()
# The environments that name a runtime folder in the run folder, read in one go.
for file in $(grep -lzsE "^WYN_RUNTIME_DIR=$(printf '%s' "$run" | sed 's/[][\\.*^$+?(){}|]/\\&/g')(/|$)" \
                /proc/[0-9]*/environ); do
  pid=${file#/proc/}
  pid=${pid%/environ}
  [ "$pid" = $$ ] && continue
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
  stat=${stat##*) }
  # Field 22 of the whole line: the start in clock ticks after boot.
  started=$((boot + $(echo "$stat" | cut -d' ' -f20) / ticks))
  [ "$started" -ge "$start_of_run" ] || continue
  under_ctest "$pid" && continue
  left+=("$pid")
done

if ((${#left[@]} == 0)); then
  echo "no process of the tests of $run is left"
  exit 0
fi
echo "processes the tests left running (ended now):"
for pid in "${left[@]}"; do
  echo "  $pid in $(readlink "/proc/$pid/cwd" 2>/dev/null), runtime folder" \
       "$(runtime_folder "$pid"): $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)"
done
kill -TERM "${left[@]}" 2>/dev/null
sleep 2
kill -KILL "${left[@]}" 2>/dev/null
exit 1
