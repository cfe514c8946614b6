#!/usr/bin/env bash
# `korvax status` on one simulated card against the bare Qt start-up floor, measured side by side:
# the runs alternate, so a busy machine slows all alike, and the medians are compared. With valgrind
# installed the instructions of one run of each are counted too (callgrind counts them the same on
# a busy machine) and decide; otherwise the medians do. A script calls status every second, so it
# must never wait for the fan self-test or a window.
# Usage: status-time.sh KORVAX BARE_SAME_QT BARE_CORE [RUNS] [MAX_RATIO]
#   BARE_SAME_QT  a bare QCoreApplication linked with the Qt modules korvax links: the floor every
#                 start of the korvax executable pays; the run fails when korvax status takes more
#                 than MAX_RATIO (default 1.2) times its median
#   BARE_CORE     the same against Qt Core alone, reported for comparison
set -euo pipefail
korvax=$(realpath "${1:?path of korvax}")
bare=$(realpath "${2:?path of the bare program with the Qt modules korvax links}")
core=$(realpath "${3:?path of the bare Qt Core program}")
runs=${4:-31}
max_ratio=${5:-1.2}

tmp=$(mktemp -d /tmp/korvax-cli-bench-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run" KORVAX_SIM_SCENARIO=offset
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM KORVAX_NVAPI

# Wall time of one run in microseconds.
elapsed_us() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "$* failed" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { sort -n "$1" | head -n1; }

"$korvax" status >/dev/null # the session's card state exists from here on, as in a script's loop
: >"$tmp/k"
: >"$tmp/b"
: >"$tmp/c"
for _ in $(seq "$runs"); do
    elapsed_us "$korvax" status >>"$tmp/k"
    elapsed_us "$bare" >>"$tmp/b"
    elapsed_us "$core" >>"$tmp/c"
done
k=$(median "$tmp/k")
b=$(median "$tmp/b")
c=$(median "$tmp/c")
printf 'korvax status (one simulated card):         median %6d us, least %6d us\n' "$k" "$(least "$tmp/k")"
printf 'bare QCoreApplication, the same Qt modules: median %6d us, least %6d us\n' "$b" "$(least "$tmp/b")"
printf 'bare QCoreApplication, Qt Core alone:       median %6d us, least %6d us\n' "$c" "$(least "$tmp/c")"
printf 'time ratio to the same modules: %s, to Qt Core alone: %s\n' \
    "$(awk -v k="$k" -v b="$b" 'BEGIN { printf "%.2f", k / b }')" "$(awk -v k="$k" -v c="$c" 'BEGIN { printf "%.2f", k / c }')"

if command -v valgrind >/dev/null; then
    instructions() {
        valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>"$tmp/cg.log" >/dev/null ||
            { cat "$tmp/cg.log" >&2; exit 1; }
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$tmp/cg.log"
    }
    k=$(instructions "$korvax" status)
    b=$(instructions "$bare")
    c=$(instructions "$core")
    printf 'instructions: korvax status %d, the same modules %d, Qt Core alone %d\n' "$k" "$b" "$c"
    printf 'instruction ratio to Qt Core alone: %s\n' "$(awk -v k="$k" -v c="$c" 'BEGIN { printf "%.2f", k / c }')"
fi
ratio=$(awk -v k="$k" -v b="$b" 'BEGIN { printf "%.2f", k / b }')
printf 'ratio to the same modules: %s (target: at most %s)\n' "$ratio" "$max_ratio"
awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r <= m) }'
