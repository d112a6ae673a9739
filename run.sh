#!/usr/bin/env bash
# Installs what is missing, builds the program folder, and starts the launcher (or WYN_MAIN) on
# the sample data. Returns when the last program of the set has ended (the launcher hands over
# to the front-end and the game through the stand-by window, each in a process of its own), with
# its exit code: for one ended by a signal 128 + the signal when it is the program run.sh started,
# else 1 (its signal cannot be known here). Headless it returns when the program it started has
# ended, with that program's code, and ends the programs it handed over to: nobody could answer
# them. SIGINT (Ctrl+C) and SIGTERM end every program of the set, then run.sh, with the shell's
# code (130, 143).
set -euo pipefail
# Paths the user names are theirs, wherever they named them from: made absolute before the
# folder changes (the programs run in the program folder).
for var in $(compgen -e); do
    case $var in
    WYN_PROGRAM_DIR | WYN_RUNTIME_DIR | WYN_WINDOWS_DIR | WYN_DRIVE_? | WYN_CDROM | \
        WYN_SOUNDFONT | WYN_SCREENSHOT | WYN_REPLAY | WYN_PROCESS_LOG | WYN_AUDIO_CAPTURE | \
        WYN_GAME_TRACE | WYN_DEMO_TRACE | WYN_MSGBOX_LOG | WYN_DIALOG_LOG)
        case ${!var} in
        "" | /*) ;;
        *) export "$var=$PWD/${!var}" ;;
        esac
        ;;
    esac
done
cd "$(dirname "$0")"
# The build's own tools link the platform layer too: their runs are not the set's.
env -u WYN_PROCESS_LOG bash scripts/setup.sh program_folder
BUILD_DIR=$(cat .last-build-dir)
# The launcher, the program the user starts; WYN_MAIN names another program of the folder.
MAIN=${WYN_MAIN:-wynopen}
cd "$BUILD_DIR/bin"
# The game on its own plays the sample stage unless its airport and stage are given.
if [ "$MAIN" = wyntower ] && (($# == 0)); then set -- rjtt stage01; fi
# Headless as the programs decide it: forced, or no display to show them on.
headless=0
if [ -n "${WYN_HEADLESS:-}" ] && [ "$WYN_HEADLESS" != 0 ]; then headless=1; fi
if [ "${WYN_BACKEND:-}" = headless ]; then headless=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=1; fi

# The process log tells which programs the set started and when each ended: the user's, read
# from its end as it is now, or one of this run's own.
OWN_LOG=
if [ -z "${WYN_PROCESS_LOG:-}" ]; then
    OWN_LOG=$(mktemp "${TMPDIR:-/tmp}/wyn-run.XXXXXX")
    trap 'rm -f "$OWN_LOG"' EXIT
    export WYN_PROCESS_LOG=$OWN_LOG
fi
SKIP=$(stat -c %s "$WYN_PROCESS_LOG" 2>/dev/null || echo 0)
this_run() { tail -c +$((SKIP + 1)) "$WYN_PROCESS_LOG" 2>/dev/null || true; }
# The programs of the set share run.sh's process group: a number in the log that another
# process has taken since is left alone.
GROUP=$(awk '{ sub(/.*\) /, ""); print $3 }' /proc/$$/stat)
alive() {
    [ -r "/proc/$1/stat" ] &&
        awk -v g="$GROUP" '{ sub(/.*\) /, ""); exit !($1 != "Z" && $3 == g) }' "/proc/$1/stat" 2>/dev/null
}
# "<date> <time> start <name> <pid> -> <new pid> <line>": the programs the set started that
# still run (and have not logged their end).
started_running() {
    local log
    log=$(this_run)
    while read -r _ _ kind _ _ _ child _; do
        if [ "$kind" = start ] && alive "$child" &&
            ! grep -q " end [^ ]* $child exit " <<<"$log"; then
            echo "$child"
        fi
    done <<<"$log"
}
# Sends signal $1 to the program run.sh started and every program of the set still running,
# until none is left (one may start another meanwhile); one that is still there after 5 s (it
# was started with the signal ignored) is killed.
end_set() {
    local pids signal=$1 until=$((SECONDS + 5))
    while :; do
        pids=$(
            alive "$main" && echo "$main"
            started_running
        )
        [ -n "$pids" ] || return 0
        if ((SECONDS >= until)); then signal=KILL; fi
        # shellcheck disable=SC2086
        kill -s "$signal" $pids 2>/dev/null || true
        sleep 0.1
    done
}
on_signal() {
    trap '' INT TERM
    end_set "$1"
    wait "$main" 2>/dev/null || true
    exit "$2"
}

# In the background, so that a signal to run.sh is passed on at once; with SIGINT and SIGQUIT
# as the user gave them (a command in the background would otherwise ignore them).
(
    trap - INT QUIT
    exec "./$MAIN" "$@"
) &
main=$!
trap 'on_signal INT 130' INT
trap 'on_signal TERM 143' TERM
code=0
wait "$main" || code=$?
if ((headless)); then
    end_set TERM
    exit "$code"
fi
# Programs gone without logging their end were ended by a signal: each is placed after the lines
# the log held when run.sh saw it gone, with its code (128 + the signal for the program run.sh
# started, which it waited for; 1 for the others, whose parent it is not).
gone=" " gone_at=-1 gone_code=1
lines_now() { this_run | wc -l; }
note_gone() {
    local log pid
    log=$(this_run)
    while read -r _ _ kind _ _ _ pid _; do
        if [ "$kind" = start ] && [[ $gone != *" $pid "* ]] && ! alive "$pid" &&
            ! grep -q " end [^ ]* $pid exit " <<<"$log"; then
            gone+="$pid "
            gone_at=$(lines_now) gone_code=1
        fi
    done <<<"$log"
}
if ! this_run | grep -q " end [^ ]* $main exit "; then
    gone+="$main " gone_at=$(lines_now) gone_code=$code
    ((gone_code)) || gone_code=1
fi
note_gone
# Wait until every started program has ended (logged its end, or is gone).
while [ -n "$(started_running)" ]; do
    sleep 0.5
    note_gone
done
note_gone
# "<date> <time> end <name> <pid> exit <code>": the last program to end gives the exit code.
read -r last_at last < <(this_run | awk '$3 == "end" { n = NR; c = $NF } END { print n + 0, c }')
if ((gone_at >= 0 && last_at <= gone_at)); then exit "$gone_code"; fi
exit "${last:-$code}"
