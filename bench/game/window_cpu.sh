#!/usr/bin/env bash
# The game's processor time in a real window, beside the same play headless.
#
# Plays the sample stage (wyntower rjtt stage01, driven by the tests' replay) for SECONDS of
# real time (default 30) twice: once in a window under a virtual display (xvfb-run), once with
# the headless backend, both on the process clock. After that time the game is stopped and its
# processor time (user + system, all threads) and peak resident memory are printed, with the
# window's cost over the headless one. Run it from anywhere after a build:
#   bash bench/game/window_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDS_OF_PLAY=${1:-30}
BUILD_DIR=$(cat .last-build-dir 2>/dev/null || echo build)
BIN=$(realpath "$BUILD_DIR/bin")
REPLAY=$(realpath tests/game/frame/stages/rjtt/stage01.replay)
[ -x "$BIN/wyntower" ] || { echo "no $BIN/wyntower: build first (bash scripts/setup.sh)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/wyn-window-cpu.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# One run: prints "<user+system seconds> <peak resident MB> <threads>" of the game at its stop.
measure() {
    local runtime=$WORK/rt-$1
    shift
    # The programs meet only in a runtime folder closed to other users.
    mkdir -p -m 700 "$runtime"
    (
        cd "$BIN"
        export WYN_RUNTIME_DIR=$runtime WYN_REPLAY=$REPLAY WYN_GAME_FRAME_MS=99
        "$@" ./wyntower rjtt stage01 >"$runtime/out.log" 2>&1 &
        echo $! >"$runtime/pid"
        wait
    ) &
    local runner=$!
    # The game's own process (under the display's launcher it is a grandchild): the wyntower
    # whose runtime folder is this run's.
    local pid=
    for _ in $(seq 200); do
        for p in $(pgrep -x wyntower || true); do
            if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WYN_RUNTIME_DIR=$runtime"; then
                pid=$p
            fi
        done
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "the game did not start; see $runtime/out.log" >&2; exit 1; }
    sleep "$SECONDS_OF_PLAY"
    local tick stat hwm threads
    tick=$(getconf CLK_TCK)
    stat=$(cut -d')' -f2 "/proc/$pid/stat")
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
    # A window quits on SIGTERM by asking the player first; nothing is kept, so it is killed.
    kill -9 "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    # Fields 14 and 15 of /proc/PID/stat (12 and 13 after the name): user and system ticks.
    awk -v t="$tick" -v m="$hwm" -v n="$threads" \
        '{ printf "%.2f %.0f %d\n", ($12 + $13) / t, m / 1024, n }' <<<"$stat"
}

read -r win_cpu win_mb win_threads < <(measure window xvfb-run -a -s "-screen 0 1280x1024x24" \
    env WYN_BACKEND=sdl)
read -r head_cpu head_mb head_threads < <(measure headless env WYN_HEADLESS=1)
awk -v s="$SECONDS_OF_PLAY" -v wc="$win_cpu" -v wm="$win_mb" -v wt="$win_threads" \
    -v hc="$head_cpu" -v hm="$head_mb" -v ht="$head_threads" 'BEGIN {
    printf "%d s of play of rjtt stage01 on the process clock:\n", s
    printf "  window (virtual display): %6.2f s processor = %5.1f%% of a core, %4d MB peak, %d threads\n", wc, 100 * wc / s, wm, wt
    printf "  headless:                 %6.2f s processor = %5.1f%% of a core, %4d MB peak, %d threads\n", hc, 100 * hc / s, hm, ht
    if (hc > 0) printf "  the window costs %.2fx the headless processor time\n", wc / hc
}'
