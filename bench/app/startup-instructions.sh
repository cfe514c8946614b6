#!/usr/bin/env bash
# Start-up in instructions (callgrind counts them the same on a busy machine): a headless korvax
# --screenshot run on the simulated offset card that renders its window without writing the PNG,
# against a bare Qt Widgets program that opens a window of the same size and draws three lines of
# text in the skin's face. Usage: startup-instructions.sh KORVAX BARE [MAX_RATIO]; fails when the
# ratio exceeds MAX_RATIO (default 1.5). KORVAX_CALLGRIND_OUT=DIR keeps the profiles for
# callgrind_annotate. KORVAX_COMPARE=FILE also counts the korvax of another build (say, before a
# change) in the same run, from a folder of its own.
set -euo pipefail
korvax=$(realpath "${1:?path of korvax}")
bare=$(realpath "${2:?path of the bare program}")
max_ratio=${3:-1.5}
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 77; }

tmp=$(mktemp -d /tmp/korvax-startup-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# A private program folder (the run writes its configuration beside the executable), home and
# runtime folder, so nothing of the build's or the user's is touched.
mkdir -p "$tmp/app" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
bin=$(dirname "$korvax")
cp -r "$korvax" "$bin/libkorvax-simgpu.so" "$bin/Resource" "$tmp/app/"
if [ -n "${KORVAX_COMPARE:-}" ]; then
    compare=$(realpath "$KORVAX_COMPARE")
    mkdir -p "$tmp/compare"
    cp -r "$compare" "$(dirname "$compare")/libkorvax-simgpu.so" "$(dirname "$compare")/Resource" "$tmp/compare/"
fi
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
export QT_QPA_PLATFORM=offscreen KORVAX_SIM_SCENARIO=offset KORVAX_SCREENSHOT_NO_FILE=1
unset DISPLAY WAYLAND_DISPLAY KORVAX_NVAPI

# Instructions of one run of the command; the profile is kept under the name given.
instructions() {
    local name=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$tmp/$name.callgrind" "$@" 2>"$tmp/$name.log" >/dev/null ||
        { cat "$tmp/$name.log" >&2; echo "$name failed" >&2; exit 1; }
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$tmp/$name.log"
}

"$tmp/app/korvax" --screenshot "$tmp/shot.png" 2>/dev/null # first start: creates the configuration
k=$(instructions korvax "$tmp/app/korvax" --screenshot "$tmp/shot.png")
b=$(instructions bare "$bare")
if [ -n "${KORVAX_COMPARE:-}" ]; then
    "$tmp/compare/korvax" --screenshot "$tmp/shot.png" 2>/dev/null
    c=$(instructions compare "$tmp/compare/korvax" --screenshot "$tmp/shot.png")
    printf 'compared korvax (no file):     %d instructions, ratio %s\n' "$c" \
        "$(awk -v c="$c" -v b="$b" 'BEGIN { printf "%.2f", c / b }')"
fi
if [ -n "${KORVAX_CALLGRIND_OUT:-}" ]; then
    mkdir -p "$KORVAX_CALLGRIND_OUT"
    cp "$tmp"/*.callgrind "$KORVAX_CALLGRIND_OUT/"
fi
ratio=$(awk -v k="$k" -v b="$b" 'BEGIN { printf "%.2f", k / b }')
printf 'korvax --screenshot (no file): %d instructions\n' "$k"
printf 'bare Qt window, three lines:   %d instructions\n' "$b"
printf 'ratio: %s (target: at most %s)\n' "$ratio" "$max_ratio"
awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r <= m) }'
