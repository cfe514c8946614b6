#!/usr/bin/env bash
# Idle CPU of the running program under Xvfb (window shown, graphs moving, simulated offset card)
# against bench_bare_monitor doing the same visible work, measured side by side over the same
# interval. Usage: KORVAX_BIN_DIR=build/bin bench/panel/idle_cpu.sh [SECONDS=60] [MAX_RATIO=1.5]
# Prints both CPU times and their ratio; exits 1 when the ratio is above MAX_RATIO.
source "$(dirname "$0")/../../tests/x11/xharness.sh"
INTERVAL=${1:-60}
MAX_RATIO=${2:-1.5}

x_start
korvax_start
"$KORVAX_BIN_DIR/bench/bench_bare_monitor" >/dev/null 2>&1 &
BARE=$!
X_PIDS+=("$BARE")
sleep 3 # both past their start-up

# CPU time of a process in nanoseconds, all its threads (the scheduler's own count, finer than ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
k0=$(cpu_ns "$KPID") b0=$(cpu_ns "$BARE")
sleep "$INTERVAL"
k1=$(cpu_ns "$KPID") b1=$(cpu_ns "$BARE")
hz=1000000000
kx=$((k1 - k0)) bx=$((b1 - b0))
[ "$bx" -gt 0 ] || bx=1
awk -v k="$kx" -v b="$bx" -v hz="$hz" -v s="$INTERVAL" -v max="$MAX_RATIO" 'BEGIN {
    printf "over %d s: korvax %.2f s CPU (%.2f %%), bare Qt program %.2f s CPU (%.2f %%), ratio %.2f (limit %.2f)\n",
        s, k / hz, 100 * k / hz / s, b / hz, 100 * b / hz / s, k / b, max
    exit (k / b > max)
}'
