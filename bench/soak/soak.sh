#!/usr/bin/env bash
# A long run of the real program, as a person would leave it running: Korvax on the simulated rig
# in a private X server with a tray host, its secondary windows opened and closed, hidden to the
# tray and brought back, and a driver fault injected now and then. Every minute it samples the
# process's resident memory, open descriptors and CPU time; it fails when memory or descriptors
# keep growing after the warm-up. Not part of the test suite (it runs for hours).
#
#   KORVAX_BIN_DIR=build/bin bench/soak/soak.sh [MINUTES]      # default 120
#
# SOAK_WARMUP_MINUTES (default 10) and SOAK_SAMPLE_SECONDS (default 60) change the warm-up and the
# sampling period; SOAK_CSV=FILE keeps the samples. The figures go to standard output.
MINUTES=${1:-120}
WARMUP=${SOAK_WARMUP_MINUTES:-10}
PERIOD=${SOAK_SAMPLE_SECONDS:-60}
KORVAX_BIN_DIR=$(cd "${KORVAX_BIN_DIR:?KORVAX_BIN_DIR names the program folder of the build}" && pwd)
export KORVAX_BIN_DIR
source "$(dirname "$0")/../../tests/x11/xharness.sh"

x_start tray
export KORVAX_SIM_SCENARIO=rig
korvax_start
sleep 2

CLK_TCK=$(getconf CLK_TCK)
CSV=${SOAK_CSV:-$X_WORK/soak.csv}
echo "minute,rss_kb,fds,cpu_s" >"$CSV"

sample() {
    local minute=$1 rss fds ticks
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$KPID/status")
    fds=$(find "/proc/$KPID/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    ticks=$(awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$KPID/stat")
    local cpu
    cpu=$(awk -v t="$ticks" -v hz="$CLK_TCK" 'BEGIN {printf "%.2f", t / hz}')
    echo "$minute,$rss,$fds,$cpu" >>"$CSV"
    printf 'minute %4s  rss %7s kB  fds %4s  cpu %8s s\n' "$minute" "$rss" "$fds" "$cpu"
}

# One round of what a person does: each secondary window opened and closed by its X, the panel
# switched to Advance and back, hidden to the tray and restored by a double-click on the icon.
# A step that does not happen is counted, not fatal: the figures are what this run is for.
MISSED=0
ROUNDS=0
round() {
    local w icon
    x_click "$KWIN" 85 92 # Info
    if x_until 5 'w=$(x_window_of_size 305 238)'; then x_click "$w" 282 20; else MISSED=$((MISSED + 1)); fi
    x_click "$KWIN" 85 122 # Set
    if x_until 5 'w=$(x_window_of_size 224 139)'; then x_click "$w" 200 20; else MISSED=$((MISSED + 1)); fi
    x_click "$KWIN" 189 324 # Update Bios
    if x_until 5 'w=$(x_window_of_size 178 132)'; then x_click "$w" 158 20; else MISSED=$((MISSED + 1)); fi
    x_click "$KWIN" 236 242 # Advance
    x_click "$KWIN" 236 200 # Easy Mode
    x_click "$KWIN" 600 53  # Min
    if x_until 5 'icon=$(tray_icon)'; then
        xdotool mousemove --window "$icon" 4 4 sleep 0.1 click --repeat 2 --delay 100 1
    fi
    if ! x_until 5 'KWIN=$(x_window_of_size 649 413)'; then
        MISSED=$((MISSED + 1))
        return 1
    fi
    ROUNDS=$((ROUNDS + 1))
}

FAULTS=("GetThermalSettings next 3" "GetCoolerSettings next 2" "GetAllClockFrequencies next 2"
    "GetPstates20 next 2" "SetCoolerLevels next 1")
NFAULT=0
END=$((SECONDS + MINUTES * 60))
NEXT_SAMPLE=$SECONDS
MINUTE=0
while [ "$SECONDS" -lt "$END" ]; do
    if [ "$SECONDS" -ge "$NEXT_SAMPLE" ]; then
        korvax_running || fail "korvax ended during the run (minute $MINUTE)"
        sample "$MINUTE"
        MINUTE=$((MINUTE + PERIOD / 60))
        NEXT_SAMPLE=$((NEXT_SAMPLE + PERIOD))
        simctl fault ${FAULTS[$((NFAULT % ${#FAULTS[@]}))]} >/dev/null 2>&1 || true
        simctl load all $((RANDOM % 101)) >/dev/null 2>&1 || true
        NFAULT=$((NFAULT + 1))
    fi
    round || { korvax_running || fail "korvax ended during the run (minute $MINUTE)"; }
    sleep 2
done
korvax_running || fail "korvax ended during the run"
sample "$MINUTE"
echo "rounds $ROUNDS, missed steps $MISSED, faults injected $NFAULT"

# The verdict on the samples after the warm-up. Memory keeps growing when its least-squares slope
# is above 8 kB a minute (half a megabyte an hour) and the last third's median is above the first
# third's; descriptors keep growing when the last third's fewest are more than the first third's most.
awk -F, -v warm="$WARMUP" '
    BEGIN { n = 0 }
    NR > 1 && $1 >= warm { t[n] = $1; rss[n] = $2; fds[n] = $3; n++ }
    function median(a, from, to,   i, j, x, m, b) {
        m = 0; for (i = from; i < to; i++) b[m++] = a[i]
        for (i = 0; i < m; i++) for (j = i + 1; j < m; j++) if (b[j] < b[i]) { x = b[i]; b[i] = b[j]; b[j] = x }
        return b[int(m / 2)]
    }
    END {
        if (n < 6) { printf "too short after the %d-minute warm-up for a verdict (%d samples)\n", warm, n; exit 0 }
        st = 0; sr = 0; for (i = 0; i < n; i++) { st += t[i]; sr += rss[i] }
        mt = st / n; mr = sr / n; num = 0; den = 0
        for (i = 0; i < n; i++) { num += (t[i] - mt) * (rss[i] - mr); den += (t[i] - mt) ^ 2 }
        slope = den > 0 ? num / den : 0
        k = int(n / 3)
        r1 = median(rss, 0, k); r3 = median(rss, n - k, n)
        f1max = 0; for (i = 0; i < k; i++) if (fds[i] > f1max) f1max = fds[i]
        f3min = 1e9; for (i = n - k; i < n; i++) if (fds[i] < f3min) f3min = fds[i]
        printf "after warm-up: rss %d kB -> %d kB (medians of first and last thirds), slope %.1f kB/min; fds first-third max %d, last-third min %d\n", r1, r3, slope, f1max, f3min
        bad = 0
        if (slope > 8 && r3 > r1) { print "FAIL: resident memory keeps growing"; bad = 1 }
        if (f3min > f1max) { print "FAIL: open descriptors keep growing"; bad = 1 }
        if (!bad) print "PASS: no growth of memory or descriptors"
        exit bad
    }' "$CSV"
