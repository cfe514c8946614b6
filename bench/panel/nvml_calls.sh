#!/usr/bin/env bash
# NVML calls a second for one card at idle: korvax under Xvfb, its main window shown, on the real
# cards' driver running over the NVML test double, which appends each call to a file
# ($KORVAX_NVML_CALLS). Prints the calls a second and the functions called, over the interval.
# Usage: KORVAX_BIN_DIR=build/bin bench/panel/nvml_calls.sh [SECONDS=20] [MAX_PER_SECOND]
# KORVAX_BENCH_NVAPI=FILE runs another build of the NVML driver (say, before a change) instead.
source "$(dirname "$0")/../../tests/x11/xharness.sh"
INTERVAL=${1:-20}
MAX=${2:-}
DOUBLE=$KORVAX_BIN_DIR/tests/nvml-r555/libnvidia-ml.so.1
[ -f "$DOUBLE" ] || { echo "SKIP: the NVML test double is not built (target korvax-test-nvml-555)"; exit 77; }

x_start
cat >"$X_WORK/nvml.scenario" <<'SCENARIO'
card
fans 2 30 30 100
SCENARIO
export KORVAX_NVML=$DOUBLE KORVAX_NVML_SCENARIO=$X_WORK/nvml.scenario KORVAX_NVML_CALLS=$X_WORK/calls
unset KORVAX_SIM_SCENARIO
export KORVAX_NVAPI=${KORVAX_BENCH_NVAPI:-$APP/libkorvax-nvml.so}
korvax_start
sleep 3 # past the start-up and its fan self-test

n0=$(wc -l <"$X_WORK/calls")
sleep "$INTERVAL"
n1=$(wc -l <"$X_WORK/calls")
tail -n "+$((n0 + 1))" "$X_WORK/calls" | head -n "$((n1 - n0))" | sort | uniq -c | sort -rn |
    awk -v s="$INTERVAL" '{ printf "  %6.1f/s  %s\n", $1 / s, $2 }'
awk -v n="$((n1 - n0))" -v s="$INTERVAL" -v max="$MAX" 'BEGIN {
    printf "NVML calls over %d s: %.1f a second\n", s, n / s
    exit (max != "" && n / s > max)
}'
