# Whole-program stories in a real X window: a private Xvfb server with a small tray host, the real
# korvax started from a private copy of the program folder, and helpers to click, type and look.
# A story script sources this file, calls x_start and korvax_start, then acts and checks; any failed
# check ends the script with a message and a non-zero exit. Set KORVAX_X_KEEP=1 to keep the work
# folder (screenshots, output) for a look afterwards.
set -euo pipefail

: "${KORVAX_BIN_DIR:?KORVAX_BIN_DIR names the program folder of the build}"
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

X_WORK=$(mktemp -d /tmp/korvax-x.XXXXXX)
export HOME=$X_WORK/home XDG_CONFIG_HOME=$X_WORK/home/.config XDG_RUNTIME_DIR=$X_WORK/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset KORVAX_NVAPI KORVAX_SIM_SCENARIO WAYLAND_DISPLAY QT_QPA_PLATFORM
export QT_ENABLE_HIGHDPI_SCALING=0

# The program folder, copied so that configuration files never land in the build; the settings a
# `make run` left in the build folder stay behind, so every story starts as a first start.
APP=$X_WORK/app
mkdir -p "$APP"
for item in "$KORVAX_BIN_DIR"/*; do
    case "$(basename "$item")" in tests | bench | Korv_DID*) ;; *) cp -r "$item" "$APP/" ;; esac
done

X_PIDS=()
KPID=
KWIN=
x_cleanup() {
    local rc=$?
    [ -n "$KPID" ] && kill "$KPID" 2>/dev/null || true
    for p in "${X_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # A fault the sanitizers found fails the story, whatever it checked (the program may have gone
    # on, or ended where the story expected an end).
    if grep -l -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$X_WORK"/*.err >/dev/null 2>&1; then
        grep -h -A12 -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$X_WORK"/*.err | head -40 >&2
        echo "FAIL: the sanitizers found a fault" >&2
        [ "$rc" != 0 ] || rc=1
    fi
    if [ "${KORVAX_X_KEEP:-0}" = 1 ] || [ "$rc" != 0 ]; then
        echo "work folder kept: $X_WORK"
    else
        rm -rf "$X_WORK"
    fi
    exit "$rc"
}
trap x_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls COMMAND (a shell string) until it succeeds or SECONDS pass.
x_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until eval "$*"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# x_start [tray]: a private X server on a free display; with "tray", also a tray host.
x_start() {
    local attempt pid n
    # A display number of our own, chosen at random and checked to be served by our server (its
    # lock file names our process): parallel tests never share or lose a server. No reset when the
    # last client leaves, so the check itself cannot make the next client find the server away.
    for attempt in 1 2 3 4 5 6 7 8; do
        n=$((100 + RANDOM % 800))
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset 2>>"$X_WORK/xvfb.log" &
        pid=$!
        if x_until 10 '! kill -0 "$pid" 2>/dev/null || DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1' &&
            kill -0 "$pid" 2>/dev/null && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
            X_PIDS+=("$pid")
            export DISPLAY=":$n"
            break
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [ "$attempt" != 8 ] || fail "no X server of our own could be started"
    done
    if [ "${1:-}" = tray ]; then
        command -v trayer >/dev/null || { echo "SKIP: trayer is not installed"; exit 77; }
        trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
            --transparent false >"$X_WORK/trayer.log" 2>&1 &
        X_PIDS+=($!)
        x_until 10 'xdotool search --class trayer >/dev/null 2>&1' || fail "trayer did not start"
    fi
}

# korvax_start [ARGS...]: starts korvax (environment as exported: KORVAX_SIM_SCENARIO, ...) and
# waits for its 649 x 413 main window; KWIN holds its window id.
korvax_start() {
    export KORVAX_SIM_SCENARIO=${KORVAX_SIM_SCENARIO:-offset}
    "$APP/korvax" "$@" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
    KPID=$!
    x_until 15 'KWIN=$(x_window_of_size 649 413)' || fail "no 649x413 window (stderr: $(cat "$X_WORK/korvax.err"))"
}

# x_window_of_size WIDTH HEIGHT [PID]: prints the id of a visible window of that size of korvax (or
# of the process PID).
x_window_of_size() {
    local w
    for w in $(xdotool search --onlyvisible --pid "${3:-$KPID}" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# Prints the id of korvax's icon in the tray: a small window of it docked inside the tray host.
tray_icon() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -lt 100 ] && [ "$HEIGHT" -lt 100 ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# x_wait_window NAME: waits for a visible window of korvax whose title matches NAME; prints its id.
x_wait_window() {
    local w= title=$1
    x_until 10 'w=$(xdotool search --onlyvisible --pid "$KPID" --name "$title" 2>/dev/null | head -n1); [ -n "$w" ]' ||
        return 1
    echo "$w"
}

# x_click WINDOW X Y [BUTTON]: a real pointer click at client coordinates of WINDOW.
x_click() {
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 click "${4:-1}"
    sleep 0.2
}

# x_key KEY...: real key presses to the window that has the keyboard focus.
x_key() {
    xdotool key --delay 50 "$@"
    sleep 0.2
}

# x_shot FILE [WINDOW]: a screenshot of WINDOW (default the whole screen) as PNG.
x_shot() {
    import -window "${2:-root}" "$1"
}

# x_pixel FILE X Y: the colour of one pixel of a PNG as "r,g,b".
x_pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# x_colours FILE: how many different colours the picture holds (a black or blank window has 1 or 2).
x_colours() {
    convert "$1" -format '%k' info:
}

korvax_running() { kill -0 "$KPID" 2>/dev/null; }

# korvax_wait_exit SECONDS: waits for the program to end; fails if it does not, or ends with a failure.
korvax_wait_exit() {
    local rc=0
    x_until "$1" '! korvax_running' || fail "korvax did not end within $1 s"
    wait "$KPID" 2>/dev/null || rc=$?
    KPID=
    [ "$rc" = 0 ] || fail "korvax ended with exit code $rc: $(tail -n 3 "$X_WORK/korvax.err")"
}

simctl() { "$APP/korvax-simctl" "$@"; }
