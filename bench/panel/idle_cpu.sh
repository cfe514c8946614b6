#!/usr/bin/env bash
# Idle CPU of the running program under Xvfb (simulated offset card) against bench_bare_monitor doing
# the same visible work, measured side by side over the same interval.
#   shown:  the main window shown, graphs moving; the floor shows its window.
#   hidden: the program hidden in the tray (Min, a tray host running); the floor shows no window.
# Usage: KORVAX_BIN_DIR=build/bin bench/panel/idle_cpu.sh [SECONDS=60] [MAX_RATIO=1.5] [shown|hidden]
# KORVAX_COMPARE_BIN_DIR=DIR also runs the korvax of another build (say, before a change) in the
# same interval, with its own runtime folder, and prints its figure beside the others.
# IDLE_LOAD (default 5, the simulated card's own idle load) holds every simulated card at that load
# from before the start, as on an idle desktop: clocks, temperature and fan stay put, and what moves
# is the graphs, the floor's visible work. IDLE_LOAD=pattern leaves the cards on their built-in
# 30-second cycle (idle, ramp, full load, ramp), whose changing numbers and temperature dial add
# repaints that the floor does not do.
# IDLE_SETTLE_SECONDS (default 3) is the wait between the starts and the interval.
# Prints the CPU times and ratios; exits 1 when korvax's ratio is above MAX_RATIO.
source "$(dirname "$0")/../../tests/x11/xharness.sh"
INTERVAL=${1:-60}
MAX_RATIO=${2:-1.5}
MODE=${3:-shown}
case "$MODE" in shown | hidden) ;; *) fail "the mode is shown or hidden, not $MODE" ;; esac

BARE_ARGS=()
if [ "$MODE" = hidden ]; then
    x_start tray
    BARE_ARGS=(--hidden)
else
    x_start
fi

# hide_to_tray PID WINDOW: Min, then waits until the window has gone.
hide_to_tray() {
    HIDING=$1
    x_click "$2" 600 53
    x_until 10 '! x_window_of_size 649 413 "$HIDING" >/dev/null' || fail "Min did not hide the window of $1"
}

# hold_load RUNTIME_DIR PROGRAM_DIR: the simulated session of that runtime folder keeps its cards at
# IDLE_LOAD (the cards start settled at it).
LOAD=${IDLE_LOAD:-5}
hold_load() {
    [ "$LOAD" = pattern ] && return 0
    XDG_RUNTIME_DIR=$1 KORVAX_SIM_SCENARIO=offset "$2/korvax-simctl" load all "$LOAD" >/dev/null ||
        fail "korvax-simctl could not hold the load at $LOAD"
}

hold_load "$XDG_RUNTIME_DIR" "$APP"
korvax_start
[ "$MODE" = hidden ] && hide_to_tray "$KPID" "$KWIN"

CPID=
if [ -n "${KORVAX_COMPARE_BIN_DIR:-}" ]; then
    # The other build, from a copy of its own folder, with its own lock and simulated session.
    CAPP=$X_WORK/compare
    mkdir -p "$CAPP" "$X_WORK/run-compare"
    chmod 700 "$X_WORK/run-compare"
    for item in "$KORVAX_COMPARE_BIN_DIR"/*; do
        case "$(basename "$item")" in tests | bench) ;; *) cp -r "$item" "$CAPP/" ;; esac
    done
    hold_load "$X_WORK/run-compare" "$CAPP"
    XDG_RUNTIME_DIR=$X_WORK/run-compare "$CAPP/korvax" >/dev/null 2>&1 &
    CPID=$!
    X_PIDS+=("$CPID")
    x_until 15 'CWIN=$(x_window_of_size 649 413 "$CPID")' || fail "the compared korvax showed no window"
    [ "$MODE" = hidden ] && hide_to_tray "$CPID" "$CWIN"
fi

"$KORVAX_BIN_DIR/bench/bench_bare_monitor" "${BARE_ARGS[@]}" >/dev/null 2>&1 &
BARE=$!
X_PIDS+=("$BARE")
sleep "${IDLE_SETTLE_SECONDS:-3}" # every process past its start-up

# CPU time of a process in nanoseconds, all its threads (the scheduler's own count, finer than ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
k0=$(cpu_ns "$KPID") b0=$(cpu_ns "$BARE")
[ -n "$CPID" ] && c0=$(cpu_ns "$CPID")
sleep "$INTERVAL"
k1=$(cpu_ns "$KPID") b1=$(cpu_ns "$BARE")
[ -n "$CPID" ] && c1=$(cpu_ns "$CPID")
kx=$((k1 - k0)) bx=$((b1 - b0))
[ "$bx" -gt 0 ] || bx=1
if [ -n "$CPID" ]; then
    awk -v c="$((c1 - c0))" -v b="$bx" -v s="$INTERVAL" 'BEGIN {
        printf "over %d s: compared korvax %.1f ms CPU a minute, ratio %.2f\n", s, c / 1e6 * 60 / s, c / b }'
fi
awk -v k="$kx" -v b="$bx" -v s="$INTERVAL" -v max="$MAX_RATIO" -v mode="$MODE, load $LOAD" 'BEGIN {
    printf "over %d s (%s): korvax %.1f ms CPU a minute, bare Qt program %.1f ms a minute, ratio %.2f (limit %.2f)\n",
        s, mode, k / 1e6 * 60 / s, b / 1e6 * 60 / s, k / b, max
    exit (k / b > max)
}'
