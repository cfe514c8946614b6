# On a bare X server (no window manager to place anything), Korvax's main window opens in the middle
# of the screen; moved to the left edge, the information window opens on its right instead of off
# the screen; moved to the right edge, the settings and BIOS windows open on its left. Every window
# lies wholly on the 1280 x 800 screen.
source "$(dirname "$0")/xharness.sh"
x_start

x_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}
# open_all: opens the three windows; INFO, SET and BIOS hold their ids.
open_all() {
    x_click "$KWIN" 85 92 # Info
    x_until 5 'INFO=$(x_window_of_size 305 238)' || fail "no information window"
    x_click "$KWIN" 85 122 # Set
    x_until 5 'SET=$(x_window_of_size 224 139)' || fail "no settings window"
    x_click "$KWIN" 189 324 # Update Bios
    x_until 5 'BIOS=$(x_window_of_size 178 132)' || fail "no BIOS window"
    sleep 0.5
}
# expect WINDOW NAME "X Y W H": the window's place, and wholly on the screen.
expect() {
    local at
    at=$(x_geometry "$1")
    [ "$at" = "$3" ] || fail "the $2 window is at $at, not $3"
    read -r x y w h <<<"$at"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] ||
        fail "the $2 window is off the screen: $at"
}
restart() {
    kill "$KPID"
    wait "$KPID" 2>/dev/null || true
    KPID=
    korvax_start
    sleep 1
}

korvax_start
sleep 1
expect "$KWIN" main "315 193 649 413" # (1280 - 649) / 2, (800 - 413) / 2
x_shot "$X_WORK/centred.png"

# At the left edge: information on the right (it would stand at x = -305).
xdotool windowmove "$KWIN" 0 150
sleep 0.5
expect "$KWIN" main "0 150 649 413"
open_all
x_shot "$X_WORK/left-edge.png"
expect "$INFO" information "649 186 305 238"
expect "$SET" settings "649 186 224 139"
expect "$BIOS" BIOS "649 431 178 132"

# At the right edge: settings and BIOS on the left (they would stand past x = 1280).
restart
xdotool windowmove "$KWIN" 631 387
sleep 0.5
expect "$KWIN" main "631 387 649 413"
open_all
x_shot "$X_WORK/right-edge.png"
expect "$INFO" information "326 423 305 238"
expect "$SET" settings "407 423 224 139"
expect "$BIOS" BIOS "453 668 178 132"
for w in info:"$INFO" set:"$SET" bios:"$BIOS"; do
    x_shot "$X_WORK/${w%%:*}.png" "${w#*:}"
    [ "$(x_colours "$X_WORK/${w%%:*}.png")" -gt 20 ] || fail "the ${w%%:*} window looks blank"
done
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: windows_stay_on_screen"
